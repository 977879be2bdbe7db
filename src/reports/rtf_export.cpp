// RTF output of rendered pages. No library of the stack (nor of Debian, for
// C or C++) writes RTF, and what the pages need of it is small: lines as
// paragraphs, tables as table rows (\trowd … \cellx … \cell … \row) with
// their merged cells, the footer and the barcodes as frames at their place
// on the page, and a page break between pages. Heights are minimums, never
// exact, so a reader that puts another font in lets the text grow instead of
// cutting it.

#include "reports/rendered_report.h"
#include "reports/text_measure.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cmath>

namespace kmt3::reports {

namespace {

int twips(double points) { return static_cast<int>(std::lround(points * 20)); }
QByteArray number(double points) { return QByteArray::number(twips(points)); }

// The windows-1251 byte a reader without Unicode shows for a character
// ("?" for one the code page lacks).
char fallbackByte(char16_t u) {
    static QHash<char16_t, char> cache;
    if (const auto it = cache.constFind(u); it != cache.cend()) return *it;
    char byte = '?';
    QStringEncoder encoder("windows-1251");
    QStringDecoder decoder("windows-1251");
    if (encoder.isValid() && decoder.isValid()) {
        const QString ch(QChar{u});
        const QByteArray b = encoder.encode(ch);
        // Only a byte that reads back as the same character.
        if (b.size() == 1 && !encoder.hasError() && QString(decoder.decode(b)) == ch) byte = b.front();
    }
    cache.insert(u, byte);
    return byte;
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
    QImage image((symbol.size * kPixelsPerUnit).toSize(), QImage::Format_Grayscale8);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.scale(kPixelsPerUnit, kPixelsPerUnit);
        for (const auto& bar : symbol.bars) p.fillRect(bar, Qt::black);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const double scale = std::min(item.rect.width() / symbol.size.width(), item.rect.height() / symbol.size.height());
    return "{\\pict\\pngblip\\picw" + QByteArray::number(image.width()) + "\\pich" +
           QByteArray::number(image.height()) + "\\picwgoal" + number(symbol.size.width() * scale) + "\\pichgoal" +
           number(symbol.size.height() * scale) + "\n" + png.toHex() + "}";
}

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
        out_ += "\\sectd\\pgwsxn" + w + "\\pghsxn" + h + "\\marglsxn" + m + "\\margrsxn" + m + "\\margtsxn" + m +
                "\\margbsxn" + m + (report_.landscape ? "\\lndscpsxn" : "") + "\n";
        for (std::size_t p = 0; p < report_.pages.size(); ++p) {
            if (p > 0) out_ += "{\\pard\\plain\\sl-20\\slmult0\\fs2\\page\\par}\n";
            page(report_.pages[p]);
        }
        out_ += "}\n";
        return out_;
    }

private:
    // The flow of a page from its top margin down; what stands at the foot
    // of the page, and the barcodes, in frames at their place.
    void page(const RenderedPage& page) {
        for (const auto& item : page.items)
            if (item.isBarcode()) out_ += frame(item.rect) + "\\qc " + barcodePicture(item) + "\\par}\n";
        double y = report_.margin;
        bool afterTable = false;
        for (const PageBlock* block : page.readingOrder()) {
            if (block->footer) {
                footer(page, *block);
                continue;
            }
            if (block->line) {
                const PageItem& item = page.items[*block->line];
                // An empty line is room, given to what follows.
                if (item.text.trimmed().isEmpty()) continue;
                space(item.rect.top() - y, false);
                out_ += "{\\pard\\plain" + textFormat(item) + escaped(item.text) + "\\par}\n";
                y = item.rect.bottom();
                afterTable = false;
            } else {
                // Two tables in a row are kept apart by a paragraph, or a
                // reader joins them into one.
                space(block->table.rowEdges.front() - y, afterTable);
                table(page, block->table);
                y = block->table.rowEdges.back();
                afterTable = true;
            }
        }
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

    void footer(const RenderedPage& page, const PageBlock& block) {
        std::vector<std::size_t> items;
        if (block.line) items.push_back(*block.line);
        for (const auto& cell : block.table.cells) items.push_back(cell.item);
        for (const std::size_t i : items) {
            const PageItem& item = page.items[i];
            if (item.text.trimmed().isEmpty()) continue;
            out_ += frame(item.rect) + textFormat(item) + escaped(item.text) + "\\par}\n";
        }
    }

    static QByteArray borders(const PageItem& item) {
        if (!item.frame) return {};
        return "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
    }

    void table(const RenderedPage& page, const PageTable& t) {
        const int rows = t.rowCount();
        const int columns = t.columnCount();
        // Which cell covers each place of the grid (-1: none).
        std::vector<std::vector<int>> owner(static_cast<std::size_t>(rows), std::vector<int>(static_cast<std::size_t>(columns), -1));
        for (std::size_t i = 0; i < t.cells.size(); ++i) {
            const auto& c = t.cells[i];
            for (int r = c.row; r < c.row + c.rowSpan && r < rows; ++r)
                for (int k = c.column; k < c.column + c.columnSpan && k < columns; ++k)
                    owner[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] = static_cast<int>(i);
        }
        const double left = t.columnEdges.front();
        const auto x = [&](int column) { return number(t.columnEdges[static_cast<std::size_t>(column)] - report_.margin); };
        for (int r = 0; r < rows; ++r) {
            const double height = t.rowEdges[static_cast<std::size_t>(r) + 1] - t.rowEdges[static_cast<std::size_t>(r)];
            QByteArray definition = "\\trowd\\trgaph" + number(kPadH) + "\\trleft" + number(left - report_.margin) +
                                    "\\trrh" + number(height) + "\\trpaddl" + number(kPadH) + "\\trpaddr" +
                                    number(kPadH) + "\\trpaddt" + number(kPadV) + "\\trpaddb" + number(kPadV) +
                                    "\\trpaddfl3\\trpaddfr3\\trpaddft3\\trpaddfb3";
            QByteArray contents;
            double smallest = 0;
            for (const auto& c : t.cells)
                if (c.row == r && (smallest == 0 || page.items[c.item].fontSize < smallest))
                    smallest = page.items[c.item].fontSize;
            const QByteArray emptyCell = "\\pard\\plain\\intbl" + fontSize(smallest > 0 ? smallest : 7) + "\\cell\n";
            for (int k = 0; k < columns;) {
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
