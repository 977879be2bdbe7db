// RTF output of rendered pages. No library of the stack (nor of Debian, for
// C or C++) writes RTF, and what the pages need of it is small: lines as
// paragraphs, tables as table rows (\trowd … \cellx … \cell … \row) with
// their merged cells, each page a section with what stands at its foot as
// the section's footer, a barcode in the empty cells under it. Heights are minimums, never
// exact, so a reader that puts another font in lets the text grow instead of
// cutting it.

#include "reports/rendered_report.h"
#include "reports/text_measure.h"
#include "reports/windows_1251.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kmt3::reports {

namespace {

int twips(double points) { return static_cast<int>(std::lround(points * 20)); }
QByteArray number(double points) { return QByteArray::number(twips(points)); }

// The windows-1251 byte a reader without Unicode shows for a character
// ("?" for one the code page lacks).
char fallbackByte(char16_t u) {
    const auto byte = windows1251Byte(u);
    return byte ? static_cast<char>(*byte) : '?';
}

// Text in RTF: the control characters escaped, anything beyond ASCII as
// \uN followed by its windows-1251 byte as \'xx (\uc1).
QByteArray escaped(const QString& text) {
    QByteArray out;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == '\n' || u == QChar::LineSeparator) {
            out += "\\line ";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == 0x00AD) {
            out += "\\-";
        } else if (u == 0x00A0) {
            out += "\\~";
        } else if (u >= 0x20 && u < 0x7F) {
            out += static_cast<char>(u);
        } else if (u >= 0x80) {
            out += "\\u" + QByteArray::number(static_cast<int>(static_cast<std::int16_t>(u))) + "\\'" +
                   QByteArray::number(static_cast<unsigned char>(fallbackByte(u)), 16).rightJustified(2, '0');
        }
    }
    return out;
}

QByteArray fontSize(double points) { return "\\fs" + QByteArray::number(static_cast<int>(std::lround(points * 2))); }

// The character and paragraph look of an item's text.
QByteArray textFormat(const PageItem& item) {
    QByteArray out = item.align == Align::Center ? "\\qc" : item.align == Align::Right ? "\\qr" : "\\ql";
    out += "\\f0" + fontSize(item.fontSize);
    if (item.bold) out += "\\b";
    return out + ' ';
}

QByteArray barcodePicture(const PageItem& item) {
    const BarcodeSymbol& symbol = *item.barcode;
    constexpr int kPixelsPerUnit = 4;
    const QByteArray png = barcodePng(symbol, kPixelsPerUnit);
    const QSize pixels = (symbol.size * kPixelsPerUnit).toSize();
    const double scale = std::min(item.rect.width() / symbol.size.width(), item.rect.height() / symbol.size.height());
    return "{\\pict\\pngblip\\picw" + QByteArray::number(pixels.width()) + "\\pich" +
           QByteArray::number(pixels.height()) + "\\picwgoal" + number(symbol.size.width() * scale) + "\\pichgoal" +
           number(symbol.size.height() * scale) + "\n" + png.toHex() + "}";
}

// Which cells of a table a barcode stands in: the empty cells under it, in
// one column, so that the picture takes their place in the flow.
struct BarcodePlace {
    const PageTable* table = nullptr;
    int column = 0;
    int firstRow = 0;
    int lastRow = 0;
    std::size_t barcode = 0;
};

// The height of the paragraph a section opens with.
constexpr double kOpening = 1;

class RtfWriter {
public:
    explicit RtfWriter(const RenderedReport& report) : report_(report) {}

    QByteArray run() {
        out_ += "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\n";
        out_ += "{\\fonttbl{\\f0\\fswiss\\fcharset204 " + escaped(report_.fontFamily) + ";}}\n";
        out_ += "{\\info{\\title " + escaped(report_.title) + "}}\n";
        const QByteArray w = number(report_.pageSize.width());
        const QByteArray h = number(report_.pageSize.height());
        const QByteArray m = number(report_.margin);
        out_ += "\\paperw" + w + "\\paperh" + h + "\\margl" + m + "\\margr" + m + "\\margt" + m + "\\margb" + m +
                (report_.landscape ? "\\landscape" : "") + "\n";
        for (std::size_t p = 0; p < report_.pages.size(); ++p) {
            // A section ends with a paragraph of its own: a reader takes no
            // section break straight after a table row.
            if (p > 0) out_ += "\\pard\\plain\\sl-20\\slmult0\\fs2\\sect\n";
            page(report_.pages[p]);
        }
        out_ += "}\n";
        return out_;
    }

private:
    // A page is a section of its own: its size and margins, and what stands
    // at its foot as the section's footer (in the bottom margin, so that the
    // flow ends where it ends on paper and a reader never lays rows under
    // it); then the flow from the top margin down. A barcode takes the
    // empty cells of a table under it, or else a frame at its place.
    void page(const RenderedPage& page) {
        double footerTop = report_.pageSize.height() - report_.margin;
        for (const PageBlock* block : page.readingOrder())
            if (block->footer) footerTop = std::min(footerTop, blockTop(page, *block));
        const QByteArray w = number(report_.pageSize.width());
        const QByteArray h = number(report_.pageSize.height());
        const QByteArray m = number(report_.margin);
        out_ += "\\sectd\\sbkpage\\pgwsxn" + w + "\\pghsxn" + h + "\\marglsxn" + m + "\\margrsxn" + m + "\\margtsxn" +
                number(report_.margin - kOpening) + "\\margbsxn" + number(report_.pageSize.height() - footerTop) +
                "\\footery" + m + (report_.landscape ? "\\lndscpsxn" : "") + "\n";
        // Every section says its footer, an empty one too: a section without
        // one would show the footer of the section before.
        out_ += "{\\footer ";
        bool anyFooter = false;
        for (const PageBlock* block : page.readingOrder())
            if (block->footer) {
                flowBlock(page, *block, nullptr);
                anyFooter = true;
            }
        if (!anyFooter) out_ += "\\pard\\plain\\sl-20\\slmult0\\fs2\\par";
        out_ += "}\n";
        // A section that starts with a table is joined to the one before by
        // some readers: it opens with a paragraph of a point, taken from its
        // top margin.
        out_ += "{\\pard\\plain\\sl-" + number(kOpening) + "\\slmult0\\fs2\\par}\n";

        std::vector<BarcodePlace> places;
        for (std::size_t i = 0; i < page.items.size(); ++i) {
            if (!page.items[i].isBarcode()) continue;
            if (const auto place = placeOf(page, i))
                places.push_back(*place);
            else
                out_ += frame(page.items[i].rect) + "\\qc " + barcodePicture(page.items[i]) + "\\par}\n";
        }
        double y = report_.margin;
        bool afterTable = false;
        for (const PageBlock* block : page.readingOrder()) {
            if (block->footer) continue;
            if (block->line) {
                const PageItem& item = page.items[*block->line];
                // An empty line is room, given to what follows.
                if (item.text.trimmed().isEmpty()) continue;
                space(item.rect.top() - y, false);
                flowBlock(page, *block, nullptr);
                y = item.rect.bottom();
                afterTable = false;
            } else {
                // Two tables in a row are kept apart by a paragraph, or a
                // reader joins them into one.
                space(block->table.rowEdges.front() - y, afterTable);
                flowBlock(page, *block, &places);
                y = block->table.rowEdges.back();
                afterTable = true;
            }
        }
    }

    static double blockTop(const RenderedPage& page, const PageBlock& block) {
        if (block.line) return page.items[*block.line].rect.top();
        return block.table.rowEdges.empty() ? 0 : block.table.rowEdges.front();
    }

    void flowBlock(const RenderedPage& page, const PageBlock& block, const std::vector<BarcodePlace>* places) {
        if (block.line) {
            const PageItem& item = page.items[*block.line];
            out_ += "{\\pard\\plain" + textFormat(item) + escaped(item.text) + "\\par}\n";
        } else {
            table(page, block.table, places);
        }
    }

    // The cells of a flow table a barcode stands over, when they are all
    // empty and in one column.
    static std::optional<BarcodePlace> placeOf(const RenderedPage& page, std::size_t barcode) {
        constexpr double kSlack = 0.5;
        const QRectF r = page.items[barcode].rect;
        for (const PageBlock& block : page.blocks) {
            const PageTable& t = block.table;
            if (block.line || block.footer || t.rowCount() == 0) continue;
            int column = -1;
            for (int k = 0; k < t.columnCount(); ++k)
                if (t.columnEdges[static_cast<std::size_t>(k)] <= r.left() + kSlack &&
                    r.right() <= t.columnEdges[static_cast<std::size_t>(k) + 1] + kSlack)
                    column = k;
            int first = -1;
            int last = -1;
            for (int row = 0; row < t.rowCount(); ++row) {
                const double top = t.rowEdges[static_cast<std::size_t>(row)];
                const double bottom = t.rowEdges[static_cast<std::size_t>(row) + 1];
                if (bottom <= r.top() + kSlack || top >= r.bottom() - kSlack) continue;
                if (first < 0) first = row;
                last = row;
            }
            if (column < 0 || first < 0 || r.bottom() > t.rowEdges.back() + kSlack) continue;
            bool empty = true;
            for (const auto& c : t.cells)
                if (c.column <= column && column < c.column + c.columnSpan && c.row <= last &&
                    first < c.row + c.rowSpan)
                    empty = empty && c.columnSpan == 1 && page.items[c.item].text.trimmed().isEmpty();
            if (empty) return BarcodePlace{&t, column, first, last, barcode};
        }
        return std::nullopt;
    }

    // An empty paragraph as tall as the room between two blocks.
    void space(double height, bool always) {
        if (height < 0.5 && !always) return;
        out_ += "{\\pard\\plain\\sl-" + QByteArray::number(std::max(20, twips(height))) + "\\slmult0\\fs2\\par}\n";
    }

    // A frame at its place on the page, at least as tall as the rectangle.
    static QByteArray frame(const QRectF& r) {
        return "{\\pard\\plain\\pvpg\\phpg\\posx" + number(r.left()) + "\\posy" + number(r.top()) + "\\absw" +
               number(r.width()) + "\\absh" + number(r.height());
    }

    static QByteArray borders(const PageItem& item) {
        if (!item.frame) return {};
        return "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
    }

    // Table rows: heights are minimums, a row never breaks across pages, and
    // the rows that title the columns are repeated when a reader breaks the
    // table onto another page.
    void table(const RenderedPage& page, const PageTable& t, const std::vector<BarcodePlace>* places) {
        const int rows = t.rowCount();
        const int columns = t.columnCount();
        const BarcodePlace* place = nullptr;
        if (places != nullptr)
            for (const auto& p : *places)
                if (p.table == &t) place = &p;
        // Which cell covers each place of the grid (-1: none).
        std::vector<std::vector<int>> owner(static_cast<std::size_t>(rows),
                                            std::vector<int>(static_cast<std::size_t>(columns), -1));
        for (std::size_t i = 0; i < t.cells.size(); ++i) {
            const auto& c = t.cells[i];
            for (int r = c.row; r < c.row + c.rowSpan && r < rows; ++r)
                for (int k = c.column; k < c.column + c.columnSpan && k < columns; ++k)
                    owner[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] = static_cast<int>(i);
        }
        const double left = t.columnEdges.front();
        const auto x = [&](int column) {
            return number(t.columnEdges[static_cast<std::size_t>(column)] - report_.margin);
        };
        for (int r = 0; r < rows; ++r) {
            const double height = t.rowEdges[static_cast<std::size_t>(r) + 1] - t.rowEdges[static_cast<std::size_t>(r)];
            QByteArray definition = "\\trowd\\trgaph" + number(kPadH) + "\\trleft" + number(left - report_.margin) +
                                    "\\trrh" + number(height) + "\\trkeep" + (r < t.headingRows ? "\\trhdr" : "") +
                                    "\\trpaddl" + number(kPadH) + "\\trpaddr" + number(kPadH) + "\\trpaddt" +
                                    number(kPadV) + "\\trpaddb" + number(kPadV) +
                                    "\\trpaddfl3\\trpaddfr3\\trpaddft3\\trpaddfb3";
            QByteArray contents;
            double smallest = 0;
            for (const auto& c : t.cells)
                if (c.row == r && (smallest == 0 || page.items[c.item].fontSize < smallest))
                    smallest = page.items[c.item].fontSize;
            const QByteArray emptyCell = "\\pard\\plain\\intbl" + fontSize(smallest > 0 ? smallest : 7) + "\\cell\n";
            for (int k = 0; k < columns;) {
                if (place != nullptr && k == place->column && place->firstRow <= r && r <= place->lastRow) {
                    // The barcode's cells: merged down, without padding, the
                    // picture in the first.
                    const bool first = r == place->firstRow;
                    definition +=
                        QByteArray(first ? "\\clvmgf" : "\\clvmrg") +
                        "\\clvertalt\\clpadl0\\clpadt0\\clpadr0\\clpadb0\\clpadfl3\\clpadft3\\clpadfr3\\clpadfb3"
                        "\\cellx" +
                        x(k + 1);
                    if (first) {
                        const PageItem& code = page.items[place->barcode];
                        const double cellLeft = t.columnEdges[static_cast<std::size_t>(k)];
                        const double cellRight = t.columnEdges[static_cast<std::size_t>(k) + 1];
                        const QByteArray align = std::abs(code.rect.right() - cellRight) <
                                                         std::abs(code.rect.left() - cellLeft)
                                                     ? "\\qr"
                                                     : "\\ql";
                        contents += "\\pard\\plain\\intbl" + align + "\\sl0\\fs2 " + barcodePicture(code) + "\\cell\n";
                    } else {
                        contents += emptyCell;
                    }
                    ++k;
                    continue;
                }
                const int o = owner[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)];
                if (o < 0) {
                    definition += "\\cellx" + x(k + 1);
                    contents += emptyCell;
                    ++k;
                    continue;
                }
                const auto& c = t.cells[static_cast<std::size_t>(o)];
                const PageItem& item = page.items[c.item];
                const int end = std::min(columns, c.column + c.columnSpan);
                definition += "\\clvertalc" + QByteArray(c.rowSpan > 1 ? (c.row == r ? "\\clvmgf" : "\\clvmrg") : "") +
                              borders(item) + "\\cellx" + x(end);
                if (c.row == r)
                    contents += "\\pard\\plain\\intbl" + textFormat(item) + escaped(item.text) + "\\cell\n";
                else
                    contents += emptyCell;
                k = end;
            }
            out_ += definition + "\n" + contents + "\\row\n";
        }
    }

    const RenderedReport& report_;
    QByteArray out_;
};

}  // namespace

QByteArray RenderedReport::toRtf() const { return RtfWriter(*this).run(); }

}  // namespace kmt3::reports
