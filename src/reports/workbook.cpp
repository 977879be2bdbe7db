// The pages of a report as sheets of a workbook.

#include "reports/workbook.h"

#include "reports/barcode.h"
#include "reports/rendered_report.h"
#include "reports/text_measure.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace kmt3::reports {

std::optional<Figure> figureOf(const QString& text) {
    static const QRegularExpression written(QStringLiteral("^-?([0-9]+)(?:,([0-9]+))?(E-?[0-9]+)?$"));
    const auto m = written.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = QString(text.trimmed()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    QString format = QStringLiteral("0");
    if (const qsizetype decimals = m.capturedLength(2); decimals > 0)
        format += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    // "E-" writes the sign of a negative exponent only, as the form does.
    if (m.capturedLength(3) > 0) format += QStringLiteral("E-0");
    return Figure{value, format};
}

namespace {

// Room a spreadsheet takes around a cell's text, and what its fonts may
// take beyond ours.
constexpr double kSheetPadH = 3;
constexpr double kSheetPadV = 1.5;
constexpr double kFontSlack = 1.1;
// A column added past the widest table's last one.
constexpr double kExtraColumn = 12;
constexpr double kDigestFontSize = 7;

// A text as a cell shows it: no soft hyphens (the spreadsheet wraps for
// itself), line breaks as line breaks.
QString sheetText(const QString& text) {
    QString t = text;
    t.remove(QChar(0x00AD));
    t.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return t;
}

// The sheet's columns by their edges on the page; what does not fall on
// them takes the nearest.
class ColumnGrid {
public:
    explicit ColumnGrid(std::vector<double> edges) : edges_(std::move(edges)) {}

    // The sheet edges of increasing page edges: each the nearest one, and
    // past the one before; columns are added after the last when needed.
    std::vector<int> map(const std::vector<double>& xs) {
        std::vector<int> out;
        for (const double x : xs) {
            int i = nearest(x);
            if (!out.empty() && i <= out.back()) i = out.back() + 1;
            while (i >= static_cast<int>(edges_.size())) edges_.push_back(std::max(x, edges_.back() + kExtraColumn));
            out.push_back(i);
        }
        return out;
    }

    // The column a page's x falls in, and how far into it.
    std::pair<int, double> at(double x) const {
        int i = 0;
        while (i + 2 < static_cast<int>(edges_.size()) && edges_[static_cast<std::size_t>(i) + 1] <= x) ++i;
        return {i, std::max(0.0, x - edges_[static_cast<std::size_t>(i)])};
    }

    std::vector<double> widths() const {
        std::vector<double> w;
        for (std::size_t i = 1; i < edges_.size(); ++i) w.push_back(edges_[i] - edges_[i - 1]);
        return w;
    }

private:
    int nearest(double x) const {
        int best = 0;
        for (int i = 1; i < static_cast<int>(edges_.size()); ++i)
            if (std::abs(edges_[static_cast<std::size_t>(i)] - x) <
                std::abs(edges_[static_cast<std::size_t>(best)] - x))
                best = i;
        return best;
    }

    std::vector<double> edges_;
};

SheetCell cellOf(const PageItem& item, int row, int column, int rowSpan, int columnSpan) {
    SheetCell c;
    c.row = row;
    c.column = column;
    c.rowSpan = rowSpan;
    c.columnSpan = columnSpan;
    c.align = item.align;
    c.bold = item.bold;
    c.frame = item.frame;
    c.fontSize = item.fontSize;
    c.text = sheetText(item.text);
    c.wrap = item.wrap || c.text.contains(QLatin1Char('\n'));
    if (item.figure) {
        // A figure is a number to every digit, written as on paper; a dash
        // (no figure, zero or less) is a zero that shows a dash, so that
        // sums over the cells work.
        if (const auto figure = figureOf(c.text)) {
            c.number = item.exact.value_or(figure->value);
            c.numberFormat = figure->format + QStringLiteral(";-") + figure->format + QStringLiteral(";\"-\"");
        } else if (c.text == QLatin1String("-")) {
            c.number = 0;
            c.numberFormat = QStringLiteral("General;-General;\"-\"");
        }
    }
    return c;
}

Sheet sheetOf(const RenderedReport& report, const RenderedPage& page, int number) {
    Sheet sheet;
    sheet.name = QStringLiteral("Лист %1").arg(number);
    sheet.landscape = report.landscape;
    sheet.margin = report.margin;
    sheet.onePage = true;

    const PageTable* widest = nullptr;
    for (const auto& b : page.blocks)
        if (!b.line && (widest == nullptr || b.table.columnCount() > widest->columnCount())) widest = &b.table;
    ColumnGrid grid(widest != nullptr && widest->columnCount() > 0
                        ? widest->columnEdges
                        : std::vector<double>{report.margin, report.pageSize.width() - report.margin});

    int row = 0;
    std::vector<double> rowTops;  // on the page
    for (const PageBlock* block : page.readingOrder()) {
        if (block->line) {
            const PageItem& item = page.items[*block->line];
            const auto columns = grid.map({item.rect.left(), item.rect.right()});
            rowTops.push_back(item.rect.top());
            sheet.rowHeights.push_back(item.rect.height());
            if (!item.text.isEmpty()) sheet.cells.push_back(cellOf(item, row, columns[0], 1, columns[1] - columns[0]));
            ++row;
            continue;
        }
        const PageTable& table = block->table;
        const auto columns = grid.map(table.columnEdges);
        for (int r = 0; r < table.rowCount(); ++r) rowTops.push_back(table.rowEdges[static_cast<std::size_t>(r)]);
        for (int r = 0; r < table.rowCount(); ++r)
            sheet.rowHeights.push_back(table.rowEdges[static_cast<std::size_t>(r) + 1] -
                                       table.rowEdges[static_cast<std::size_t>(r)]);
        for (const auto& cell : table.cells) {
            const int first = columns[static_cast<std::size_t>(cell.column)];
            const int last = columns[static_cast<std::size_t>(cell.column + cell.columnSpan)];
            sheet.cells.push_back(cellOf(page.items[cell.item], row + cell.row, first, cell.rowSpan, last - first));
        }
        row += table.rowCount();
    }

    // A barcode where it stands on paper, in the row it starts in; what it
    // encodes in a row after the rest, the same for every barcode of a
    // page.
    QString digest;
    for (const auto& item : page.items) {
        if (!item.isBarcode()) continue;
        int at = 0;
        for (int r = 0; r < static_cast<int>(rowTops.size()); ++r) {
            const double top = rowTops[static_cast<std::size_t>(r)];
            if (top <= item.rect.top() + 0.5 && top >= rowTops[static_cast<std::size_t>(at)]) at = r;
        }
        const auto [column, x] = grid.at(item.rect.left());
        constexpr int kPixelsPerUnit = 4;
        sheet.pictures.push_back(
            SheetPicture{at, column, x,
                         rowTops.empty() ? 0.0 : std::max(0.0, item.rect.top() - rowTops[static_cast<std::size_t>(at)]),
                         item.rect.width(), item.rect.height(), barcodePng(*item.barcode, kPixelsPerUnit), item.text});
        if (digest.isEmpty()) digest = item.text;
    }
    sheet.columnWidths = grid.widths();
    if (!digest.isEmpty()) {
        SheetCell c;
        c.row = row;
        c.columnSpan = static_cast<int>(sheet.columnWidths.size());
        c.text = QStringLiteral("Контрольная сумма: ") + digest;
        c.fontSize = kDigestFontSize;
        sheet.cells.push_back(c);
        sheet.rowHeights.push_back(0);
    }
    return sheet;
}

double spanned(const std::vector<double>& sizes, int first, int count) {
    double total = 0;
    for (int i = first; i < first + count && i < static_cast<int>(sizes.size()); ++i)
        total += sizes[static_cast<std::size_t>(i)];
    return total;
}

// The cells that hold a text, fewest columns (or rows) spanned first.
std::vector<const SheetCell*> cellsWithText(const Sheet& sheet, int SheetCell::*span) {
    std::vector<const SheetCell*> cells;
    for (const auto& c : sheet.cells)
        if (!c.text.isEmpty()) cells.push_back(&c);
    std::stable_sort(cells.begin(), cells.end(), [span](const SheetCell* a, const SheetCell* b) { return a->*span < b->*span; });
    return cells;
}

QFont cellFont(const SheetCell& c, const QString& family, double defaultSize) {
    return reportFont(family, c.fontSize > 0 ? c.fontSize : defaultSize, c.bold);
}

// Widens the columns until every word (a figure, a text that does not wrap:
// all of it) fits its cell, then makes the rows as high as their texts
// need; never narrower or lower than they were.
void fitTexts(Sheet& sheet, const QString& family, double defaultSize) {
    // Single columns first, so that a wide cell over them takes what they
    // already gave.
    for (const SheetCell* c : cellsWithText(sheet, &SheetCell::columnSpan)) {
        const QFont font = cellFont(*c, family, defaultSize);
        double need = 0;
        if (c->wrap) {
            for (const QString& word : c->text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                need = std::max(need, textWidth(word, font));
        } else {
            need = textWidth(c->text, font);
        }
        need = need * kFontSlack + 2 * kSheetPadH;
        const double have = spanned(sheet.columnWidths, c->column, c->columnSpan);
        if (need <= have || c->columnSpan <= 0) continue;
        const double more = (need - have) / c->columnSpan;
        for (int i = c->column; i < c->column + c->columnSpan; ++i)
            if (i < static_cast<int>(sheet.columnWidths.size()))
                sheet.columnWidths[static_cast<std::size_t>(i)] += more;
    }
    fitRowHeights(sheet, family, defaultSize);
}

}  // namespace

void fitRowHeights(Sheet& sheet, const QString& family, double defaultSize) {
    for (const SheetCell* c : cellsWithText(sheet, &SheetCell::rowSpan)) {
        const QFont font = cellFont(*c, family, defaultSize);
        const double width = spanned(sheet.columnWidths, c->column, c->columnSpan) - 2 * kSheetPadH;
        const double need = (c->wrap ? wrappedHeight(c->text, font, width / kFontSlack, false) : lineHeight(font)) *
                                kFontSlack +
                            2 * kSheetPadV;
        const int last = c->row + c->rowSpan - 1;
        if (last >= static_cast<int>(sheet.rowHeights.size()))
            sheet.rowHeights.resize(static_cast<std::size_t>(last) + 1, 0);
        const double have = spanned(sheet.rowHeights, c->row, c->rowSpan);
        if (need > have) sheet.rowHeights[static_cast<std::size_t>(last)] += need - have;
    }
}

Workbook workbookOf(const RenderedReport& report) {
    Workbook book;
    book.title = report.title;
    if (!report.fontFamily.isEmpty()) book.fontFamily = report.fontFamily;
    for (std::size_t p = 0; p < report.pages.size(); ++p) {
        Sheet sheet = sheetOf(report, report.pages[p], static_cast<int>(p) + 1);
        fitTexts(sheet, book.fontFamily, book.fontSize);
        book.sheets.push_back(std::move(sheet));
    }
    return book;
}

}  // namespace kmt3::reports
