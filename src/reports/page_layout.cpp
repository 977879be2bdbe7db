// Layout of paged templates: designed pages whose objects flow from top to
// bottom over as many sheets as they need.

#include "reports/barcode.h"
#include "reports/report_renderer.h"
#include "reports/text_measure.h"
#include "reports/title_levels.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace kmt3::reports {

namespace {

// A row of a table as drawn: the texts of its cells.
struct TableLine {
    QString caption;
    QString code;
    std::map<int, QString> values;  // by the value column's number
};

class PagedLayout {
public:
    PagedLayout(const ReportTemplate& tpl, const ReportData& data) : tpl_(tpl), data_(data) {
        report_ = emptyReportFor(tpl);
        margin_ = tpl.marginMm * kPointsPerMm;
        contentWidth_ = report_.pageSize.width() - 2 * margin_;
    }

    RenderedReport run() {
        for (int p = 0; p < static_cast<int>(tpl_.pages.size()); ++p) {
            const TemplatePage& page = tpl_.pages[static_cast<std::size_t>(p)];
            if (page.data || !data_.pageVisibility.value(p, page.visible)) continue;
            page_ = &page;
            newSheet();
            for (const auto& o : page.objects) place(o);
        }
        finish();
        return std::move(report_);
    }

private:
    std::vector<PageItem>& items() { return report_.pages.back().items; }

    double size(double own, double fallback = 0) const {
        if (own > 0) return own;
        return fallback > 0 ? fallback : tpl_.fontSize;
    }

    QFont font(double pointSize, bool bold) const { return reportFont(tpl_.fontFamily, pointSize, bold); }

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

    QString text(const QString& t) const { return substitute(t, nullptr, 0, data_.variables); }

    // ---- sheets ----

    void newSheet() {
        report_.pages.emplace_back();
        y_ = margin_;
        for (const auto& o : page_->header) placeFixed(o, y_);
        double footer = 0;
        for (const auto& o : page_->footer) footer += fixedHeight(o);
        bottom_ = report_.pageSize.height() - margin_ - footer;
        double fy = bottom_;
        for (const auto& o : page_->footer) placeFixed(o, fy);
        sheetTop_ = y_;
    }

    bool atSheetTop() const { return y_ <= sheetTop_ + 0.01; }

    // Makes room for `height`: a new sheet when the rest of this one is too
    // small (unless the sheet is still empty).
    void need(double height) {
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
        case TemplateObject::Kind::Table: placeTable(o.table); return;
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
        case TemplateObject::Kind::Table: return;
        }
    }

    double fixedHeight(const TemplateObject& o) const {
        if (o.kind == TemplateObject::Kind::Line) return shown(o.line) ? lineHeight(o.line) : 0;
        if (o.kind == TemplateObject::Kind::Grid) {
            double h = 0;
            for (const auto& row : o.grid.rows) h += gridRowHeight(o.grid, row);
            return h;
        }
        return 0;
    }

    bool shown(const TemplateLine& l) const {
        const auto filled = [this](const QString& name) { return !data_.variables.value(name).isEmpty(); };
        if (!l.ifField.isEmpty() && !filled(l.ifField)) return false;
        if (!l.unlessField.isEmpty() && filled(l.unlessField)) return false;
        return true;
    }

    double lineHeight(const TemplateLine& l) const {
        return std::max(l.heightMm * kPointsPerMm, cellHeight(text(l.text), contentWidth_, size(l.fontSize), l.bold));
    }

    void placeLine(const TemplateLine& l, double y) {
        items().push_back(textItem(QRectF(margin_, y, contentWidth_, lineHeight(l)), text(l.text), l.align, l.bold,
                                   size(l.fontSize), false));
    }

    // ---- grids ----

    double gridColumnsWidth(const TemplateGrid& g, std::size_t first, int span) const {
        double w = 0;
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
            c += static_cast<std::size_t>(cell.span);
        }
        return h;
    }

    // `flowing`: a grid of the page's objects (y is the flow's y_), whose
    // rows go on to a new sheet; else one of the header or the footer.
    void placeGrid(const TemplateGrid& g, bool flowing, double& y) {
        const double total = std::accumulate(g.widthsMm.begin(), g.widthsMm.end(), 0.0) * kPointsPerMm;
        double left = margin_;
        if (g.align == Align::Center) left += (contentWidth_ - total) / 2;
        if (g.align == Align::Right) left += contentWidth_ - total;
        for (const auto& row : g.rows) {
            const double h = gridRowHeight(g, row);
            if (flowing) need(h);
            double x = left;
            std::size_t c = 0;
            for (const auto& cell : row.cells) {
                const double w = gridColumnsWidth(g, c, cell.span);
                items().push_back(textItem(QRectF(x, y, w, h), text(cell.text), cell.align, cell.bold,
                                           size(cell.fontSize, g.fontSize), cell.frame));
                x += w;
                c += static_cast<std::size_t>(cell.span);
            }
            y += h;
        }
    }

    // ---- barcodes ----

    void placeBarcode(const TemplateBarcode& b) {
        const QString content = data_.objectTexts.value(b.name, b.text);
        if (content.isEmpty()) return;
        auto& symbol = barcodes_[{content, static_cast<int>(b.type)}];
        if (!symbol) symbol = std::make_shared<const BarcodeSymbol>(encodeBarcode(content, b.type));
        const double h = b.sizeMm * kPointsPerMm;
        const double w = b.type == BarcodeType::Qr || symbol->size.height() <= 0
                             ? h
                             : h * symbol->size.width() / symbol->size.height();
        PageItem item;
        item.rect = QRectF(margin_ + b.xMm * kPointsPerMm, margin_ + b.yMm * kPointsPerMm, w, h);
        item.text = content;
        item.barcode = symbol;
        items().push_back(item);
    }

    // ---- tables of the form ----

    struct TableGeometry {
        std::vector<double> widths;
        double left = 0;
        TitleLayout titles;
        std::vector<double> titleSizes;  // font size of each title cell
        std::vector<double> levelHeights;
        double fontSize = 0;
        double titleHeight() const { return std::accumulate(levelHeights.begin(), levelHeights.end(), 0.0); }
    };

    TableGeometry geometry(const TemplateTable& t, const FormTable& table) const {
        TableGeometry g;
        g.fontSize = size(t.fontSize);
        const double scale = t.mmPerPx * kPointsPerMm;
        double caption = 0, fixed = 0, values = 0;
        for (const auto& c : table.columns) {
            double w = c.width * scale;
            if (c.role == FormTable::Column::Role::Caption) {
                w = t.captionWidthMm * kPointsPerMm;
                caption += w;
            } else if (c.role == FormTable::Column::Role::RowNumber) {
                if (t.numberWidthMm > 0) w = t.numberWidthMm * kPointsPerMm;
                fixed += w;
            } else {
                values += w;
            }
            g.widths.push_back(w);
        }
        const double total = caption + fixed + values;
        if (total > contentWidth_ && values > 0) {
            // The value columns give way; the names keep their width.
            const double s = std::max(0.0, contentWidth_ - caption - fixed) / values;
            for (std::size_t i = 0; i < table.columns.size(); ++i)
                if (table.columns[i].role == FormTable::Column::Role::Value) g.widths[i] *= s;
        } else if (total < contentWidth_ && caption > 0) {
            // The names take the width the figures leave.
            for (std::size_t i = 0; i < table.columns.size(); ++i)
                if (table.columns[i].role == FormTable::Column::Role::Caption)
                    g.widths[i] += (contentWidth_ - total) * g.widths[i] / caption;
        }
        g.left = margin_;

        QStringList titles;
        for (const auto& c : table.columns) titles << c.title;
        g.titles = layoutTitles(titles);
        const double titleSize = size(t.titleFontSize, t.fontSize);
        const auto width = [&g](const TitleCell& cell) {
            double w = 0;
            for (int c = cell.firstColumn; c <= cell.lastColumn; ++c) w += g.widths[static_cast<std::size_t>(c)];
            return w;
        };
        for (const auto& cell : g.titles.cells) {
            // A smaller font rather than a cut word; below the smallest,
            // words break.
            double s = titleSize;
            while (s > t.minFontSize && widestWord(cell.text, font(s, false)) > width(cell) - 2 * kPadH) s -= 0.25;
            g.titleSizes.push_back(std::max(s, t.minFontSize));
        }
        g.levelHeights.assign(static_cast<std::size_t>(g.titles.levels), reports::lineHeight(font(titleSize, false)) + 2 * kPadV);
        const auto need = [&](std::size_t i) {
            const auto& cell = g.titles.cells[i];
            return cellHeight(cell.text, width(cell), g.titleSizes[i], false, true);
        };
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
            if (n > have) g.levelHeights[static_cast<std::size_t>(cell.lastLevel)] += n - have;
        }
        return g;
    }

    void placeTitles(const TableGeometry& g) {
        std::vector<double> x(g.widths.size() + 1, g.left);
        for (std::size_t c = 0; c < g.widths.size(); ++c) x[c + 1] = x[c] + g.widths[c];
        std::vector<double> top(g.levelHeights.size() + 1, y_);
        for (std::size_t l = 0; l < g.levelHeights.size(); ++l) top[l + 1] = top[l] + g.levelHeights[l];
        for (std::size_t i = 0; i < g.titles.cells.size(); ++i) {
            const auto& cell = g.titles.cells[i];
            const QRectF rect(QPointF(x[static_cast<std::size_t>(cell.firstColumn)], top[static_cast<std::size_t>(cell.firstLevel)]),
                              QPointF(x[static_cast<std::size_t>(cell.lastColumn) + 1],
                                      top[static_cast<std::size_t>(cell.lastLevel) + 1]));
            auto item = textItem(rect, cell.text.trimmed(), Align::Center, false, g.titleSizes[i], true);
            item.breakWords = true;
            items().push_back(item);
        }
        y_ = top.back();
    }

    double tableLineHeight(const TableGeometry& g, const FormTable& table, const TableLine& line) const {
        double h = reports::lineHeight(font(g.fontSize, false)) + 2 * kPadV;
        for (std::size_t c = 0; c < table.columns.size(); ++c)
            if (table.columns[c].role == FormTable::Column::Role::Caption)
                h = std::max(h, cellHeight(line.caption, g.widths[c], g.fontSize, false, true));
        return h;
    }

    void placeTableLine(const TableGeometry& g, const FormTable& table, const TableLine& line, double h) {
        double x = g.left;
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const auto& col = table.columns[c];
            QString t;
            Align align = col.align;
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
                break;
            }
            }
            auto item = textItem(QRectF(x, y_, g.widths[c], h), t, align, false, g.fontSize, true);
            item.breakWords = col.role == FormTable::Column::Role::Caption;
            items().push_back(item);
            x += g.widths[c];
        }
        y_ += h;
    }

    // The text of a value cell: its figure, or the locked mark in a locked
    // cell without one.
    static QString valueText(const QString& value, bool locked, const QString& lockedText) {
        if (locked && !lockedText.isEmpty() && (value.isEmpty() || value == QLatin1String("-"))) return lockedText;
        return value;
    }

    std::vector<TableLine> tableLines(const TemplateTable& t, const FormTable& table) const {
        std::vector<TableLine> lines;
        for (const auto& row : table.rows) {
            if (t.firstRow > 0 && row.number < t.firstRow) continue;
            if (t.lastRow > 0 && row.number > t.lastRow) continue;
            TableLine line{row.caption, row.code, {}};
            for (const auto& col : table.columns) {
                if (col.role != FormTable::Column::Role::Value) continue;
                QString name = t.cell;
                name.replace(QLatin1String("{ROW}"), QString::number(row.number));
                name.replace(QLatin1String("{COLUMN}"), QString::number(col.number));
                line.values[col.number] = valueText(data_.variables.value(name), row.locked.count(col.number) > 0, t.lockedText);
            }
            lines.push_back(std::move(line));
            if (!row.banded) continue;
            for (const auto& band : t.bands) {
                const auto ds = data_.datasets.find(band.dataset);
                int records = 0;
                if (ds != data_.datasets.end()) {
                    const QString key = QString::number(row.number);
                    for (std::size_t r = 0; r < ds->rows.size(); ++r) {
                        if (ds->value(r, band.rowField) != key) continue;
                        ++records;
                        TableLine b{substitute(band.caption, &*ds, r, data_.variables),
                                    substitute(band.number, &*ds, r, data_.variables), {}};
                        for (const auto& col : table.columns)
                            if (col.role == FormTable::Column::Role::Value)
                                b.values[col.number] = valueText(ds->value(r, band.values + QString::number(col.number)),
                                                                 row.bandLocked.count(col.number) > 0, t.lockedText);
                        lines.push_back(std::move(b));
                    }
                }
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
        std::erase_if(table.columns, [&t](const FormTable::Column& c) {
            return c.role == FormTable::Column::Role::Value &&
                   ((t.firstColumn > 0 && c.number < t.firstColumn) || (t.lastColumn > 0 && c.number > t.lastColumn));
        });
        return table;
    }

    void placeTable(const TemplateTable& t) {
        const auto found = data_.tables.find(t.name);
        if (found == data_.tables.end()) return;
        const FormTable table = withColumns(t, *found);
        if (table.columns.empty()) return;
        const TableGeometry g = geometry(t, table);
        const auto lines = tableLines(t, table);
        bool titlesShown = false;
        for (const auto& line : lines) {
            const double h = tableLineHeight(g, table, line);
            if (!titlesShown) {
                need(g.titleHeight() + h);
            } else if (y_ + h > bottom_) {
                newSheet();
                titlesShown = false;
            }
            if (!titlesShown) {
                placeTitles(g);
                titlesShown = true;
            }
            placeTableLine(g, table, line, h);
        }
        if (!titlesShown) {
            need(g.titleHeight());
            placeTitles(g);
        }
    }

    // ---- the end ----

    void finish() {
        const int count = static_cast<int>(report_.pages.size());
        for (int p = 0; p < count; ++p) {
            QMap<QString, QString> pageVars;
            pageVars.insert(QStringLiteral("PAGE"), QString::number(p + 1));
            pageVars.insert(QStringLiteral("PAGES"), QString::number(count));
            for (auto& item : report_.pages[static_cast<std::size_t>(p)].items)
                if (!item.isBarcode() && item.text.contains(QLatin1String("[PAGE")))
                    item.text = substitute(item.text, nullptr, 0, pageVars);
        }
    }

    const ReportTemplate& tpl_;
    const ReportData& data_;
    RenderedReport report_;
    const TemplatePage* page_ = nullptr;
    std::map<std::pair<QString, int>, std::shared_ptr<const BarcodeSymbol>> barcodes_;
    double margin_ = 0;
    double contentWidth_ = 0;
    double y_ = 0;
    double bottom_ = 0;
    double sheetTop_ = 0;
};

}  // namespace

RenderedReport renderPages(const ReportTemplate& tpl, const ReportData& data) { return PagedLayout(tpl, data).run(); }

}  // namespace kmt3::reports
