// Layout of paged templates: designed pages whose objects flow from top to
// bottom over as many sheets as they need.

#include "reports/barcode.h"
#include "reports/hyphenation.h"
#include "reports/report_renderer.h"
#include "reports/text_measure.h"
#include "reports/title_levels.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>

namespace kmt3::reports {

namespace {

// A row of a table as drawn: the texts of its cells.
struct TableLine {
    QString caption;
    QString code;
    std::map<int, QString> values;  // by the value column's number
    std::map<int, double> exact;    // the values behind figures, to every digit
};

// Lays out one template into a RenderedReport. run() walks the shown pages, opening a sheet for
// each and placing its objects at y_, which need() and newSheet() carry over onto new sheets;
// finish() then fills in page numbers. run() moves report_ out, so an instance serves a single
// run.
class PagedLayout {
public:
    // All sizes are in points: the margin is converted once from millimetres, and contentWidth_ is
    // the page's width between the two margins.
    PagedLayout(const ReportTemplate& tpl, const ReportData& data) : tpl_(tpl), data_(data) {
        report_ = emptyReportFor(tpl);
        margin_ = tpl.marginMm * kPointsPerMm;
        contentWidth_ = report_.pageSize.width() - 2 * margin_;
    }

    RenderedReport run() {
        for (int p = 0; p < static_cast<int>(tpl_.pages.size()); ++p) {
            const TemplatePage& page = tpl_.pages[static_cast<std::size_t>(p)];
            // A data page is never drawn; a page's visibility comes from the data by its index and
            // falls back to the template's own flag.
            if (page.data || !data_.pageVisibility.value(p, page.visible)) continue;
            page_ = &page;
            newSheet();
            for (const auto& o : page.objects) place(o);
        }
        // Page numbers are known only once every sheet exists, so they are filled in after all
        // pages have been laid out.
        finish();
        return std::move(report_);
    }

private:
    // The sheet being filled: newSheet appends, so once a page has begun there is always at least
    // one.
    RenderedPage& page() { return report_.pages.back(); }

    // A size of 0 or less means unset. Example: size(0, 9) gives 9, and size(0) gives the
    // template's font size.
    double size(double own, double fallback = 0) const {
        if (own > 0) return own;
        return fallback > 0 ? fallback : tpl_.fontSize;
    }

    QFont font(double pointSize, bool bold) const { return reportFont(tpl_.fontFamily, pointSize, bold); }

    // Wrapped height for the width less the horizontal padding, plus the vertical padding; the
    // width is kept at 1 point at least, so a very narrow cell still measures.
    double cellHeight(const QString& text, double width, double pointSize, bool bold, bool breakWords = false) const {
        return wrappedHeight(text, font(pointSize, bold), std::max(1.0, width - 2 * kPadH), breakWords) + 2 * kPadV;
    }

    PageItem textItem(const QRectF& rect, const QString& text, Align align, bool bold, double pointSize, bool frame) {
        PageItem item;
        item.rect = rect;
        item.text = text;
        item.align = align;
        item.bold = bold;
        item.fontSize = pointSize;
        item.frame = frame;
        item.wrap = true;
        return item;
    }

    // Fills the template's variables into a text without any dataset row.
    QString text(const QString& t) const { return substitute(t, nullptr, 0, data_.variables); }

    // ---- sheets ----

    void newSheet() {
        report_.pages.emplace_back();
        // Header objects go down from the top margin and push y_ below themselves.
        y_ = margin_;
        for (const auto& o : page_->header) placeFixed(o, y_);
        double footer = 0;
        // The footer's total height is measured first, so its objects can be stacked from bottom_
        // down to the bottom margin; bottom_ is where the flow must stop.
        for (const auto& o : page_->footer) footer += fixedHeight(o);
        bottom_ = report_.pageSize.height() - margin_ - footer;
        double fy = bottom_;
        placingFooter_ = true;
        for (const auto& o : page_->footer) placeFixed(o, fy);
        placingFooter_ = false;
        // The flow's first y on this sheet, just below the header.
        sheetTop_ = y_;
    }

    // The 0.01 tolerance keeps rounding from counting an untouched sheet as used.
    bool atSheetTop() const { return y_ <= sheetTop_ + 0.01; }

    // Makes room for `height`: a new sheet when the rest of this one is too
    // small (unless the sheet is still empty).
    void need(double height) {
        // Something taller than a whole sheet is still placed on an empty sheet, rather than
        // opening new sheets without end.
        if (y_ + height > bottom_ && !atSheetTop()) newSheet();
    }

    // ---- objects ----

    void place(const TemplateObject& o) {
        switch (o.kind) {
        case TemplateObject::Kind::Line: {
            if (!shown(o.line)) return;
            const double h = lineHeight(o.line);
            need(h);
            placeLine(o.line, y_);
            y_ += h;
            return;
        }
        case TemplateObject::Kind::Grid: placeGrid(o.grid, true, y_); return;
        // Tables break across sheets on their own, row by row.
        case TemplateObject::Kind::Table: placeTable(o.table); return;
        // Barcodes sit at a fixed spot and do not move y_.
        case TemplateObject::Kind::Barcode: placeBarcode(o.barcode); return;
        }
    }

    // Header and footer objects: no new sheets; y moves past them.
    void placeFixed(const TemplateObject& o, double& y) {
        switch (o.kind) {
        case TemplateObject::Kind::Line:
            if (!shown(o.line)) return;
            placeLine(o.line, y);
            y += lineHeight(o.line);
            return;
        case TemplateObject::Kind::Grid: placeGrid(o.grid, false, y); return;
        case TemplateObject::Kind::Barcode: placeBarcode(o.barcode); return;
        // Form tables are not placed in headers or footers.
        case TemplateObject::Kind::Table: return;
        }
    }

    double fixedHeight(const TemplateObject& o) const {
        // Barcodes and tables add no height, since neither moves y in placeFixed.
        if (o.kind == TemplateObject::Kind::Line) return shown(o.line) ? lineHeight(o.line) : 0;
        if (o.kind == TemplateObject::Kind::Grid) {
            double h = 0;
            for (const auto& row : o.grid.rows) h += gridRowHeight(o.grid, row);
            return h;
        }
        return 0;
    }

    bool shown(const TemplateLine& l) const {
        // A variable counts as filled when its value is not empty; a missing variable counts as
        // empty.
        const auto filled = [this](const QString& name) { return !data_.variables.value(name).isEmpty(); };
        if (!l.ifField.isEmpty() && !filled(l.ifField)) return false;
        if (!l.unlessField.isEmpty() && filled(l.unlessField)) return false;
        return true;
    }

    double lineHeight(const TemplateLine& l) const {
        // A line is its set height at least, and taller when its wrapped text needs more.
        return std::max(l.heightMm * kPointsPerMm, cellHeight(text(l.text), contentWidth_, size(l.fontSize), l.bold));
    }

    void placeLine(const TemplateLine& l, double y) {
        page().addLine(textItem(QRectF(margin_, y, contentWidth_, lineHeight(l)), text(l.text), l.align, l.bold,
                                size(l.fontSize), false),
                       placingFooter_);
    }

    double linesHeight(const std::vector<TemplateLine>& lines) const {
        double h = 0;
        for (const auto& l : lines)
            if (shown(l)) h += lineHeight(l);
        return h;
    }

    // Lines in the flow, on this sheet.
    void placeLines(const std::vector<TemplateLine>& lines) {
        for (const auto& l : lines) {
            if (!shown(l)) continue;
            placeLine(l, y_);
            y_ += lineHeight(l);
        }
    }

    // ---- grids ----

    double gridColumnsWidth(const TemplateGrid& g, std::size_t first, int span) const {
        double w = 0;
        // Columns beyond widthsMm add nothing, so a span that runs past the grid is as wide as its
        // existing columns only.
        for (std::size_t c = first; c < first + static_cast<std::size_t>(span) && c < g.widthsMm.size(); ++c)
            w += g.widthsMm[c] * kPointsPerMm;
        return w;
    }

    double gridRowHeight(const TemplateGrid& g, const TemplateGridRow& row) const {
        double h = row.heightMm * kPointsPerMm;
        std::size_t c = 0;
        for (const auto& cell : row.cells) {
            h = std::max(h, cellHeight(text(cell.text), gridColumnsWidth(g, c, cell.span), size(cell.fontSize, g.fontSize),
                                       cell.bold));
            // The column index advances by the span, so every cell after a spanned one is measured
            // against its own columns.
            c += static_cast<std::size_t>(cell.span);
        }
        return h;
    }

    // `flowing`: a grid of the page's objects (y is the flow's y_), whose
    // rows go on to a new sheet; else one of the header or the footer.
    void placeGrid(const TemplateGrid& g, bool flowing, double& y) {
        const double total = std::accumulate(g.widthsMm.begin(), g.widthsMm.end(), 0.0) * kPointsPerMm;
        double left = margin_;
        // Example: a centred grid 100 points wide in 500 points of content starts 200 points past
        // the margin.
        if (g.align == Align::Center) left += (contentWidth_ - total) / 2;
        if (g.align == Align::Right) left += contentWidth_ - total;
        std::vector<double> edges{left};
        for (const double w : g.widthsMm) edges.push_back(edges.back() + w * kPointsPerMm);
        std::size_t sheet = 0;  // the sheet the grid's table is on: a new sheet starts it again
        for (const auto& row : g.rows) {
            const double h = gridRowHeight(g, row);
            // Only a flowing grid may move on to a new sheet.
            if (flowing) need(h);
            // When need() has opened a new sheet, the page count changes and the grid's table is
            // started again there with the same edges.
            if (sheet != report_.pages.size()) {
                page().startTable(edges, placingFooter_);
                sheet = report_.pages.size();
            }
            // The row's index on the current table, used to address its cells.
            const int r = page().addRow(y, y + h);
            double x = left;
            int c = 0;
            for (const auto& cell : row.cells) {
                const double w = gridColumnsWidth(g, static_cast<std::size_t>(c), cell.span);
                page().addCell(textItem(QRectF(x, y, w, h), text(cell.text), cell.align, cell.bold,
                                        size(cell.fontSize, g.fontSize), cell.frame),
                               c, r, cell.span);
                x += w;
                c += cell.span;
            }
            y += h;
        }
    }

    // ---- barcodes ----

    void placeBarcode(const TemplateBarcode& b) {
        // The data may supply the barcode's text under the object's name, otherwise the template's
        // text is used; an empty text draws nothing.
        const QString content = data_.objectTexts.value(b.name, b.text);
        if (content.isEmpty()) return;
        // Symbols are cached by text and type, so a barcode repeated on every sheet is encoded
        // once and then shared; an encoding failure throws out of run.
        auto& symbol = barcodes_[{content, static_cast<int>(b.type)}];
        if (!symbol) symbol = std::make_shared<const BarcodeSymbol>(encodeBarcode(content, b.type));
        const double h = b.sizeMm * kPointsPerMm;
        // A QR code is square. A linear code keeps its symbol's proportions at the set height,
        // e.g. a 60 by 20 symbol 30 points high is 90 points wide. A symbol with no height is
        // drawn square instead.
        const double w = b.type == BarcodeType::Qr || symbol->size.height() <= 0
                             ? h
                             : h * symbol->size.width() / symbol->size.height();
        PageItem item;
        // Positioned from the margins, not from the flow.
        item.rect = QRectF(margin_ + b.xMm * kPointsPerMm, margin_ + b.yMm * kPointsPerMm, w, h);
        item.text = content;
        item.barcode = symbol;
        page().addPicture(item);
    }

    // ---- tables of the form ----

    struct TableGeometry {
        std::vector<double> edges;  // the columns' left edges and the last right edge
        TitleLayout titles;
        std::vector<double> titleSizes;   // font size of each title cell
        std::vector<QString> titleTexts;  // each title cell's text with its hyphens
        std::vector<double> levelHeights;
        double fontSize = 0;
        double width(int first, int last) const {
            // edges holds one more entry than there are columns, so last + 1 is the right edge of
            // the last column.
            return edges[static_cast<std::size_t>(last) + 1] - edges[static_cast<std::size_t>(first)];
        }
        double titleHeight() const { return std::accumulate(levelHeights.begin(), levelHeights.end(), 0.0); }
    };

    // A title as it fits a cell `avail` wide: words wrap at blanks, a word
    // wider than the cell is hyphenated (a soft hyphen where it breaks), and
    // only where a word cannot be hyphenated does the font get smaller, down
    // to the table's smallest size. The grids on screen do the same.
    std::pair<double, QString> fittedTitle(const QString& title, double avail, double from, double smallest) const {
        // Sizes are tried from `from` downwards in quarter points; the 0.01 lets the smallest size
        // itself be tried despite rounding.
        for (double s = from; s >= smallest - 0.01; s -= 0.25) {
            const QFont f = font(s, false);
            const auto width = [&f](const QString& t) { return textWidth(t, f); };
            QStringList words = title.split(QLatin1Char(' '));
            bool fits = true;
            for (auto& w : words) {
                // Words that already fit are left as they are.
                if (w.isEmpty() || width(w) <= avail) continue;
                QStringList pieces = hyphenate(w, width, avail);
                if (pieces.isEmpty()) {
                    fits = false;
                    break;
                }
                for (qsizetype i = 0; i + 1 < pieces.size(); ++i) pieces[i].chop(1);  // the hyphen is drawn at the break
                // The soft hyphens mark where the word may break.
                w = pieces.join(QChar(0x00AD));
            }
            if (fits) return {s, words.join(QLatin1Char(' '))};
        }
        return {smallest, title};  // breaks anywhere
    }

    // The columns' widths: the row-name column caption-width wide at least,
    // taking what the others leave; the figures' columns their natural
    // width or narrower so that the table fits the page, and wider where a
    // figure needs it, taken from the names first and then from the columns
    // with room to spare.
    std::vector<double> columnWidths(const TemplateTable& t, const FormTable& table,
                                     const std::vector<TableLine>& lines, double fontSize) const {
        using Role = FormTable::Column::Role;
        // Column widths in template pixels, converted to points.
        const double scale = t.mmPerPx * kPointsPerMm;
        const double captionMin = t.captionWidthMm * kPointsPerMm;
        std::vector<double> w;
        double caption = 0, fixed = 0, values = 0;
        for (const auto& c : table.columns) {
            double width = c.width * scale;
            if (c.role == Role::Caption) {
                // The caption column starts at the template's minimum, whatever its own width.
                width = captionMin;
                caption += width;
            } else if (c.role == Role::RowNumber) {
                // The row-number column takes the template's width when one is set, and its own
                // otherwise.
                if (t.numberWidthMm > 0) width = t.numberWidthMm * kPointsPerMm;
                fixed += width;
            } else {
                values += width;
            }
            w.push_back(width);
        }
        const double total = caption + fixed + values;
        if (total > contentWidth_ && values > 0) {
            // The value columns give way; the names keep their width.
            const double s = std::max(0.0, contentWidth_ - caption - fixed) / values;
            for (std::size_t i = 0; i < w.size(); ++i)
                if (table.columns[i].role == Role::Value) w[i] *= s;
        } else if (total < contentWidth_ && caption > 0) {
            // The names take the width the figures leave.
            for (std::size_t i = 0; i < w.size(); ++i)
                if (table.columns[i].role == Role::Caption) w[i] += (contentWidth_ - total) * w[i] / caption;
        }

        std::vector<double> need(w.size(), 0);
        double deficit = 0;
        for (std::size_t i = 0; i < w.size(); ++i) {
            if (table.columns[i].role != Role::Value) continue;
            for (const auto& line : lines)
                if (const auto it = line.values.find(table.columns[i].number); it != line.values.end())
                    need[i] = std::max(need[i], textWidth(it->second, font(fontSize, false)) + 2 * kPadH + 0.5);
            deficit += std::max(0.0, need[i] - w[i]);
        }
        // Nothing is short, so the widths stand.
        if (deficit <= 0) return w;
        double given = 0;
        // Takes from each column the same share of its spare, never more than all of it. Example:
        // 20 points still missing with 50 spare gives a share of 0.4, so each column yields 40% of
        // its spare and given grows by 20.
        const auto giveFrom = [&](const std::function<double(std::size_t)>& spare) {
            double room = 0;
            for (std::size_t i = 0; i < w.size(); ++i) room += spare(i);
            if (room <= 0 || given >= deficit) return;
            const double part = std::min(1.0, (deficit - given) / room);
            for (std::size_t i = 0; i < w.size(); ++i) w[i] -= spare(i) * part;
            given += room * part;
        };
        // Captions give first, down to their minimum; after them, value columns give whatever they
        // have beyond their own need.
        giveFrom([&](std::size_t i) { return table.columns[i].role == Role::Caption ? std::max(0.0, w[i] - captionMin) : 0.0; });
        giveFrom([&](std::size_t i) { return table.columns[i].role == Role::Value ? std::max(0.0, w[i] - need[i]) : 0.0; });
        // The short columns share what was given; a figure that still does
        // not fit takes a smaller font.
        for (std::size_t i = 0; i < w.size(); ++i)
            if (table.columns[i].role == Role::Value && need[i] > w[i]) w[i] += (need[i] - w[i]) * given / deficit;
        return w;
    }

    TableGeometry geometry(const TemplateTable& t, const FormTable& table, const std::vector<TableLine>& lines) const {
        TableGeometry g;
        // The template's table font size, or the report's own when unset.
        g.fontSize = size(t.fontSize);
        g.edges = {margin_};
        for (const double w : columnWidths(t, table, lines, g.fontSize)) g.edges.push_back(g.edges.back() + w);

        QStringList titles;
        for (const auto& c : table.columns) titles << c.title;
        // layoutTitles arranges the titles into cells that may span several columns and levels.
        g.titles = layoutTitles(titles);
        const double titleSize = size(t.titleFontSize, t.fontSize);
        for (const auto& cell : g.titles.cells) {
            const auto [s, text] =
                fittedTitle(cell.text.trimmed(), g.width(cell.firstColumn, cell.lastColumn) - 2 * kPadH, titleSize,
                            std::min(titleSize, t.minFontSize));
            g.titleSizes.push_back(s);
            g.titleTexts.push_back(text);
        }
        // Each level starts one line of the title font high, plus the padding.
        g.levelHeights.assign(static_cast<std::size_t>(g.titles.levels), reports::lineHeight(font(titleSize, false)) + 2 * kPadV);
        const auto need = [&](std::size_t i) {
            const auto& cell = g.titles.cells[i];
            return cellHeight(g.titleTexts[i], g.width(cell.firstColumn, cell.lastColumn), g.titleSizes[i], false, true);
        };
        // Single-level cells set their level's height first; spanning cells are measured only
        // after that.
        for (std::size_t i = 0; i < g.titles.cells.size(); ++i) {
            const auto& cell = g.titles.cells[i];
            if (cell.firstLevel == cell.lastLevel)
                g.levelHeights[static_cast<std::size_t>(cell.firstLevel)] =
                    std::max(g.levelHeights[static_cast<std::size_t>(cell.firstLevel)], need(i));
        }
        for (std::size_t i = 0; i < g.titles.cells.size(); ++i) {
            const auto& cell = g.titles.cells[i];
            if (cell.firstLevel == cell.lastLevel) continue;
            double have = 0;
            for (int l = cell.firstLevel; l <= cell.lastLevel; ++l) have += g.levelHeights[static_cast<std::size_t>(l)];
            const double n = need(i);
            // Any shortfall goes to the spanning cell's last level alone. Example: levels of 12
            // and 14 under a cell that needs 40 leave the lower level 28 high.
            if (n > have) g.levelHeights[static_cast<std::size_t>(cell.lastLevel)] += n - have;
        }
        return g;
    }

    // The column titles start the table on this sheet.
    void placeTitles(const TableGeometry& g) {
        page().startTable(g.edges);
        // top[l] is the y of level l, and top.back() is just below the titles.
        std::vector<double> top(g.levelHeights.size() + 1, y_);
        for (std::size_t l = 0; l < g.levelHeights.size(); ++l) {
            top[l + 1] = top[l] + g.levelHeights[l];
            page().addRow(top[l], top[l + 1]);
        }
        // Marks the title rows as the table's heading rows.
        page().blocks.back().table.headingRows = static_cast<int>(g.levelHeights.size());
        for (std::size_t i = 0; i < g.titles.cells.size(); ++i) {
            const auto& cell = g.titles.cells[i];
            const QRectF rect(QPointF(g.edges[static_cast<std::size_t>(cell.firstColumn)], top[static_cast<std::size_t>(cell.firstLevel)]),
                              QPointF(g.edges[static_cast<std::size_t>(cell.lastColumn) + 1],
                                      top[static_cast<std::size_t>(cell.lastLevel) + 1]));
            auto item = textItem(rect, g.titleTexts[i], Align::Center, false, g.titleSizes[i], true);
            // The title may still break inside a word when even the smallest size did not fit it.
            item.breakWords = true;
            page().addCell(item, cell.firstColumn, cell.firstLevel, cell.lastColumn - cell.firstColumn + 1,
                           cell.lastLevel - cell.firstLevel + 1);
        }
        y_ = top.back();
    }

    double tableLineHeight(const TableGeometry& g, const FormTable& table, const TableLine& line) const {
        // A row is one text line high at least; only caption cells wrap and can make it taller.
        double h = reports::lineHeight(font(g.fontSize, false)) + 2 * kPadV;
        for (std::size_t c = 0; c < table.columns.size(); ++c)
            if (table.columns[c].role == FormTable::Column::Role::Caption)
                h = std::max(h, cellHeight(line.caption, g.width(static_cast<int>(c), static_cast<int>(c)), g.fontSize, false, true));
        return h;
    }

    void placeTableLine(const TableGeometry& g, const FormTable& table, const TableLine& line, double h) {
        const int row = page().addRow(y_, y_ + h);
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const auto& col = table.columns[c];
            const double w = g.width(static_cast<int>(c), static_cast<int>(c));
            QString t;
            Align align = col.align;
            double fontSize = g.fontSize;
            switch (col.role) {
            case FormTable::Column::Role::Caption:
                t = line.caption;
                break;
            case FormTable::Column::Role::RowNumber:
                t = line.code;
                align = Align::Center;
                break;
            case FormTable::Column::Role::Value: {
                const auto it = line.values.find(col.number);
                if (it != line.values.end()) t = it->second;
                // A figure is never cut: what the column cannot widen for
                // takes a smaller font.
                const double have = w - 2 * kPadH;
                if (const double need = textWidth(t, font(fontSize, false)); need > have) {
                    // A first guess scales the size to the room, rounded down to a quarter point,
                    // then steps down by quarters until the figure fits or the size reaches 1.
                    // Example: an 8 pt figure 50 wide in 40 points gets floor(25.6) / 4 = 6.25 pt.
                    fontSize = std::min(fontSize, std::floor(fontSize * have / need * 4) / 4);
                    while (fontSize > 1 && textWidth(t, font(fontSize, false)) > have) fontSize -= 0.25;
                }
                break;
            }
            }
            auto item = textItem(QRectF(g.edges[c], y_, w, h), t, align, false, fontSize, true);
            // Only captions wrap and break words; value cells are marked as figures.
            item.breakWords = col.role == FormTable::Column::Role::Caption;
            item.wrap = col.role == FormTable::Column::Role::Caption;
            item.figure = col.role == FormTable::Column::Role::Value;
            // The value behind the figure travels with the cell when the data has one.
            if (const auto it = line.exact.find(col.number); item.figure && it != line.exact.end()) item.exact = it->second;
            page().addCell(item, static_cast<int>(c), row);
        }
        y_ += h;
    }

    // The text of a value cell: its figure, or the locked mark in a locked
    // cell without one.
    static QString valueText(const QString& value, bool locked, const QString& lockedText) {
        // A dash counts as empty, so a locked cell holding "-" also shows the locked mark; without
        // a mark, the value stands.
        if (locked && !lockedText.isEmpty() && (value.isEmpty() || value == QLatin1String("-"))) return lockedText;
        return value;
    }

    std::vector<TableLine> tableLines(const TemplateTable& t, const FormTable& table) const {
        std::vector<TableLine> lines;
        for (const auto& row : table.rows) {
            // A row limit of 0 means no limit on that side.
            if (t.firstRow > 0 && row.number < t.firstRow) continue;
            if (t.lastRow > 0 && row.number > t.lastRow) continue;
            TableLine line{row.caption, row.code, {}, {}};
            for (const auto& col : table.columns) {
                if (col.role != FormTable::Column::Role::Value) continue;
                QString name = t.cell;
                // The cell's variable name comes from the template's pattern with the row and
                // column numbers filled in.
                name.replace(QLatin1String("{ROW}"), QString::number(row.number));
                name.replace(QLatin1String("{COLUMN}"), QString::number(col.number));
                line.values[col.number] = valueText(data_.variables.value(name), row.locked.count(col.number) > 0, t.lockedText);
                if (const auto it = data_.figures.constFind(name); it != data_.figures.cend()) line.exact[col.number] = *it;
            }
            lines.push_back(std::move(line));
            // A banded row is followed by the dataset records for it, band after band.
            if (!row.banded) continue;
            for (const auto& band : t.bands) {
                const auto ds = data_.datasets.find(band.dataset);
                int records = 0;
                if (ds != data_.datasets.end()) {
                    const QString key = QString::number(row.number);
                    for (std::size_t r = 0; r < ds->rows.size(); ++r) {
                        // A record belongs to this row when its row field equals the row's number
                        // as text.
                        if (ds->value(r, band.rowField) != key) continue;
                        ++records;
                        TableLine b{substitute(band.caption, &*ds, r, data_.variables),
                                    substitute(band.number, &*ds, r, data_.variables), {}, {}};
                        for (const auto& col : table.columns)
                            if (col.role == FormTable::Column::Role::Value) {
                                // The field is the band's prefix followed by the column number.
                                const QString field = band.values + QString::number(col.number);
                                b.values[col.number] = valueText(ds->value(r, field), row.bandLocked.count(col.number) > 0, t.lockedText);
                                if (const auto exact = ds->figure(r, field)) b.exact[col.number] = *exact;
                            }
                        lines.push_back(std::move(b));
                    }
                }
                // Blank lines pad a band up to blankRows; a band with that many records or more
                // gets none. Example: blankRows 3 with 1 record adds 2 blank lines.
                for (int i = records; i < band.blankRows; ++i) {
                    TableLine b;
                    for (const auto& col : table.columns)
                        if (col.role == FormTable::Column::Role::Value)
                            b.values[col.number] = valueText({}, row.bandLocked.count(col.number) > 0, t.lockedText);
                    lines.push_back(std::move(b));
                }
            }
        }
        return lines;
    }

    // The table's columns within the template's range of value columns.
    static FormTable withColumns(const TemplateTable& t, FormTable table) {
        // Only value columns outside the range are dropped, so caption and number columns stay; a
        // limit of 0 means no limit.
        std::erase_if(table.columns, [&t](const FormTable::Column& c) {
            return c.role == FormTable::Column::Role::Value &&
                   ((t.firstColumn > 0 && c.number < t.firstColumn) || (t.lastColumn > 0 && c.number > t.lastColumn));
        });
        return table;
    }

    void placeTable(const TemplateTable& t) {
        const auto found = data_.tables.find(t.name);
        // A table the data does not hold is skipped without a mark.
        if (found == data_.tables.end()) return;
        const FormTable table = withColumns(t, *found);
        if (table.columns.empty()) return;
        const auto lines = tableLines(t, table);
        const TableGeometry g = geometry(t, table, lines);
        // The heading and the titles start the table on every sheet it is
        // on, with its first row at least.
        const auto start = [&](double firstRow) {
            // The heading, the titles and the first row are made room for together, so titles
            // never stand alone at the foot of a sheet.
            need(linesHeight(t.heading) + g.titleHeight() + firstRow);
            placeLines(t.heading);
            placeTitles(g);
        };
        bool started = false;
        for (const auto& line : lines) {
            const double h = tableLineHeight(g, table, line);
            if (!started) {
                start(h);
                started = true;
            } else if (y_ + h > bottom_) {
                newSheet();
                start(h);
            }
            placeTableLine(g, table, line, h);
        }
        // A table without rows still shows its heading and titles.
        if (!started) start(0);
    }

    // ---- the end ----

    void finish() {
        const int count = static_cast<int>(report_.pages.size());
        for (int p = 0; p < count; ++p) {
            QMap<QString, QString> pageVars;
            // Page numbers count from 1.
            pageVars.insert(QStringLiteral("PAGE"), QString::number(p + 1));
            pageVars.insert(QStringLiteral("PAGES"), QString::number(count));
            // Only texts holding "[PAGE" are substituted, which also covers PAGES; barcode items
            // keep the text they were encoded from.
            for (auto& item : report_.pages[static_cast<std::size_t>(p)].items)
                if (!item.isBarcode() && item.text.contains(QLatin1String("[PAGE")))
                    item.text = substitute(item.text, nullptr, 0, pageVars);
        }
    }

    // References: the template and the data must outlive the layout.
    const ReportTemplate& tpl_;
    const ReportData& data_;
    RenderedReport report_;
    const TemplatePage* page_ = nullptr;
    bool placingFooter_ = false;
    // Encoded symbols, keyed by text and barcode type.
    std::map<std::pair<QString, int>, std::shared_ptr<const BarcodeSymbol>> barcodes_;
    double margin_ = 0;
    double contentWidth_ = 0;
    // The flow's current y on the sheet being filled.
    double y_ = 0;
    // Where the flow must stop, above the footer.
    double bottom_ = 0;
    double sheetTop_ = 0;
};

}  // namespace

// A fresh layout for each call, since run() moves out its result.
RenderedReport renderPages(const ReportTemplate& tpl, const ReportData& data) { return PagedLayout(tpl, data).run(); }

}  // namespace kmt3::reports
