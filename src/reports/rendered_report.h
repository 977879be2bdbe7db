#pragma once

#include "reports/barcode.h"
#include "reports/report_template.h"

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QIODevice;
class QPainter;
class QPagedPaintDevice;

namespace kmt3::reports {

// One piece of text, or a barcode, on a page. Lengths in points (1/72 inch)
// from the page's top left corner.
struct PageItem {
    QRectF rect;
    // Of a barcode: what it encodes. A soft hyphen (U+00AD) marks where a
    // word breaks at the end of a line, with a hyphen drawn there.
    QString text;
    Align align = Align::Left;
    bool bold = false;
    double fontSize = 8;
    bool frame = false;
    bool wrap = false;
    // Words longer than the width break anywhere instead of running over.
    bool breakWords = false;
    // A value cell of a form's table: its text is a figure in the form's
    // writing, "-" or the locked cell's mark.
    bool figure = false;
    // Of a figure: its value to every digit (the text rounds to fifteen).
    std::optional<double> exact;
    std::shared_ptr<const BarcodeSymbol> barcode;  // set: the item is a barcode

    bool isBarcode() const { return barcode != nullptr; }
};

// A table on a page as the grid it is: columns and rows by their edges, and
// each cell by the column and row it starts in and how many it covers, so
// that files keep it a table (one field per column in text, table rows in
// RTF).
struct PageTable {
    struct Cell {
        std::size_t item = 0;  // the item of the page that draws the cell
        int column = 0;
        int row = 0;
        int columnSpan = 1;
        int rowSpan = 1;
    };
    std::vector<double> columnEdges;  // the left edge of every column and the right edge of the last
    std::vector<double> rowEdges;     // the top of every row and the bottom of the last
    std::vector<Cell> cells;          // in the order of their rows
    // Rows at the top that title the columns: repeated by a reader that
    // breaks the table onto another page.
    int headingRows = 0;

    int columnCount() const { return static_cast<int>(columnEdges.size()) - 1; }
    int rowCount() const { return rowEdges.empty() ? 0 : static_cast<int>(rowEdges.size()) - 1; }
};

// A piece of a page as people read it: a line of text, or a table.
struct PageBlock {
    std::optional<std::size_t> line;  // the item of a line; a table otherwise
    PageTable table;
    bool footer = false;  // stands at the foot of the page, after everything else
};

struct RenderedPage {
    std::vector<PageItem> items;
    // The items but barcodes, in reading order (footers last).
    std::vector<PageBlock> blocks;

    // A line of text.
    void addLine(PageItem item, bool footer = false);
    // Starts a table of these columns; its rows and cells follow.
    void startTable(std::vector<double> columnEdges, bool footer = false);
    // A row of the table last started, from `top` to `bottom`; its index.
    int addRow(double top, double bottom);
    // A cell of the table last started.
    void addCell(PageItem item, int column, int row, int columnSpan = 1, int rowSpan = 1);
    // A barcode, or anything else that is drawn but not read.
    void addPicture(PageItem item);

    // The blocks as they are read: the flow, then the footers.
    std::vector<const PageBlock*> readingOrder() const;
};

// A report laid out into pages, ready to be drawn on any device.
struct RenderedReport {
    QString title;
    QSizeF pageSize;  // points
    bool landscape = false;
    double margin = 0;  // points, on every side
    QString fontFamily;
    std::vector<RenderedPage> pages;

    // Draws one page so that it fills `target` (device coordinates).
    void paintPage(QPainter& painter, int page, const QRectF& target) const;
    // Prints every page on a printer or into a PDF file.
    bool print(QPagedPaintDevice& device) const;
    // The pages as a PDF document.
    bool writePdf(QIODevice& out) const;
    // The pages as plain text: a line of text a line, a row of a table a
    // line with one field per column joined by tabs (a cell that covers
    // several columns or rows followed by empty fields for them), an empty
    // line between two tables that follow each other, a form feed on a line
    // of its own between pages; without frames, barcodes and other empty
    // lines.
    QString toText() const;
    // The pages as an RTF document: each page a section with the page's
    // foot as its footer, lines as paragraphs, tables as table rows with
    // their merged cells (rows kept whole, column titles repeated when a
    // reader breaks a table), barcodes as pictures in the empty cells under
    // them, the text in Unicode with a windows-1251 fallback.
    QByteArray toRtf() const;
};

// An empty report on the template's sheet: A4, its orientation, margins,
// title and font.
RenderedReport emptyReportFor(const ReportTemplate& tpl);

// The kinds of file a report is written to.
enum class FileFormat { Pdf, Rtf, Text, Xlsx };

// The bytes of the report as a file of that kind (text in UTF-8; XLSX one
// sheet a page, see workbookOf). Throws std::runtime_error when the PDF or
// the workbook cannot be made.
QByteArray fileBytes(const RenderedReport& report, FileFormat format);

}  // namespace kmt3::reports
