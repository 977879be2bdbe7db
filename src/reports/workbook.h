#pragma once

#include "reports/report_template.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace kmt3::reports {

struct RenderedReport;

// A spreadsheet as the report files give it: sheets of cells on a grid of
// columns and rows, a cell that covers several of them merged over them.
// Lengths in points (1/72 inch).
struct SheetCell {
    int row = 0;  // from 0
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
    QString text;                  // shown when there is no number
    std::optional<double> number;  // a figure, kept a number
    QString numberFormat;          // the spreadsheet's format code of the number ("0", "0.0", "00")
    Align align = Align::Left;
    bool bold = false;
    bool frame = false;
    bool wrap = false;
    double fontSize = 0;  // 0: the workbook's
};

// A picture over the cells, its top left corner `x`, `y` into the cell at
// `row`, `column`.
struct SheetPicture {
    int row = 0;
    int column = 0;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    QByteArray png;  // at 96 pixels to the inch
    QString description;
};

struct Sheet {
    QString name;
    std::vector<double> columnWidths;
    std::vector<double> rowHeights;  // 0 or missing: as high as the spreadsheet makes it
    std::vector<SheetCell> cells;
    std::vector<SheetPicture> pictures;
    int filterRow = -1;    // a row of titles with a filter over the columns, the records below it
    int frozenRows = 0;    // rows that stay in sight while the rest scrolls
    int repeatedRows = 0;  // rows from the top printed again on every page of paper
    bool landscape = false;
    double margin = 0;     // on paper, every side
    bool onePage = false;  // printed on one sheet of paper, as the page it was
};

struct Workbook {
    QString title;
    QString fontFamily = QStringLiteral("DejaVu Sans");
    double fontSize = 9;
    std::vector<Sheet> sheets;
};

// A figure in the form's writing ("12", "12,5", "1E20", "1,5E-5") as the
// number and the format code that writes it the same way; nothing for any
// other text ("-", "X").
struct Figure {
    double value = 0;
    QString format;
};
std::optional<Figure> figureOf(const QString& text);

// The pages of a report as a workbook: one sheet a page, named as the page's
// number ("Лист 3"). Each sheet takes the columns of the page's widest table;
// the other tables and the lines take the columns nearest their edges, a
// cell that covers several merged over them. Rows are as high as on paper,
// figures numbers in the form's writing (to every digit; a dash a zero that
// shows a dash), a barcode a picture at its place and its text in a last
// row ("Контрольная сумма: …"). Then columns
// widen until every word of a text fits its cell, and rows grow until every
// text shows whole (measured with the report's fonts: call it where pages
// are laid out).
Workbook workbookOf(const RenderedReport& report);

// Makes the rows of a sheet as high as their texts need at the columns'
// widths (a wrapping text on as many lines as it takes), measured with the
// report's fonts; never lower than they were.
void fitRowHeights(Sheet& sheet, const QString& family, double defaultSize);

// The workbook as an XLSX file. Throws std::runtime_error with a sentence for
// the user when it cannot be made.
QByteArray xlsxBytes(const Workbook& workbook);

}  // namespace kmt3::reports
