#pragma once

// The report module: templates, their rendering into pages, and the output
// of those pages to a preview, a printer, a PDF, RTF or text file.
//
// Template format. A template is an XML file (UTF-8) kept in the program
// folder under the name the program asks for ("RezultProverka.fr3" for the
// control protocol, "Report.fr3" and "Report_empty.fr3" for the printed
// form). Lengths are in millimetres, font sizes in points. A template is
// either a list of records (band template) or a set of designed pages
// (paged template).
//
// Band template: the records of one data set, laid out one row per record.
//
//   <report title="…" orientation="portrait|landscape" margin="10"
//           font-family="DejaVu Sans" font-size="8">
//     <page-header> line… </page-header>     on top of every page
//     <page-footer> line… </page-footer>     at the bottom of every page
//     <title> line… </title>                 once, before the first record
//     <group field="NAME">                   a new group starts whenever the
//       <header> line… </header>             field's value changes; groups
//     </group>                               nest in the order written
//     <columns header-height="8" frame="true" font-size="8">
//       <column width="30" title="…" align="left|center|right">[FIELD]</column>
//     </columns>                             one row per record, cells wrap
//                                            and the row grows to fit;
//                                            column titles are repeated after
//                                            every group header and on every
//                                            new page
//     <summary> line… </summary>             once, after the last record
//   </report>
//
//   line: <line height="5" align="left|center|right" bold="true"
//               font-size="10" if="FIELD" unless="FIELD">text</line>
//         with if="FIELD" the line is left out when the field (or
//         variable) is empty for the current record, with unless="FIELD"
//         when it is not.
//
// Paged template: the <report> element holds <page> elements instead. They
// are numbered from 0 in the order written; the program refers to them by
// that number (to show or hide them).
//
//   <report title="…" orientation="landscape" margin="8" font-family="…" font-size="7">
//     <page name="Data" kind="data">          the data page: never printed;
//       <dataset name="frDS_R3" fields="…"/>  it lists the data sets and
//       <variable name="N_VO"/>               variables the template reads
//     </page>
//     <page name="…" visible="true|false">    a designed page; "false" keeps
//       <page-header> object… </page-header>  it out of the document unless
//       <page-footer> object… </page-footer>  the program shows it. Header
//       object…                               and footer are drawn on every
//     </page>                                 sheet of the page; the objects
//   </report>                                 flow from top to bottom and go
//                                             on to a new sheet when the
//                                             sheet is full
//
//   Objects of a designed page:
//   <line …>text</line>          as above; the line grows when its text wraps
//   <grid widths="40,60,30" frame="true" align="left|center|right" font-size="8">
//     <row height="5">           a fixed table: columns of the widths given
//       <cell span="2" align="…" bold="true" frame="false" font-size="9">text</cell>
//     </row>                     (placed by align when narrower than the
//   </grid>                      page); a cell may span columns, rows grow
//                                to fit their text
//   <table name="R3" rows="1-2" columns="4-14" cell="R3_S{ROW}_C{COLUMN}" caption-width="60"
//          number-width="10" mm-per-px="0.3" font-size="7" title-font-size="6.5"
//          min-font-size="6" locked-text="X">
//     <heading> line… </heading>
//     <band dataset="frDS_R3" row-field="ID_ROW" caption="[KOD_NAME]"
//           number="" values="GR" blank-rows="0"/>
//   </table>
//       A table of the form. Its columns and rows are not in the template:
//       the program passes them under the table's name (FormTable: the
//       column titles with their levels separated by "|", the last level
//       the column's number; the rows with their numbers, codes and
//       captions). Titles that neighbouring columns share are merged into
//       one cell over them; a title with fewer levels stretches down to the
//       row of column numbers. rows="1-2" takes the rows numbered 1 to 2
//       ("3-" from 3 on; all when left out); columns="4-14" the value
//       columns numbered 4 to 14 (the name and number columns always
//       stay), for a table too wide for one sheet. A value cell of a row shows the
//       variable named by `cell` with {ROW} and {COLUMN} replaced by the
//       row's and the column's numbers. The row-name column is caption-width
//       wide at least and takes the width the other columns leave; the
//       row-number column is number-width wide; the others are their
//       natural width (mm-per-px times the width the
//       program passes) or narrower, so that the table fits the page, and
//       wider where a figure needs it (taken from the row names, then from
//       columns with room to spare); a figure that still does not fit takes
//       a smaller font, it is never cut. Column titles wrap at blanks and a
//       word wider than its cell is hyphenated; only a word that cannot be
//       takes a smaller font (down to min-font-size, 4.5 unless given).
//       The heading lines and the column titles are repeated on every sheet
//       the table goes on to, and stay on the sheet of its first row. A cell
//       the program marks as locked shows locked-text when it has no figure.
//       A band repeats a row for every record of the data set whose
//       row-field equals a row's number, right after that row (a row the
//       program marks as broken down into a list): the name
//       column shows `caption`, the number column `number`, a value column
//       the field `values` followed by the column's number. blank-rows
//       empty rows stand for a data set that has no record for the row.
//   <barcode name="Barcode1" x="262" y="0" size="15" type="qr|code128" text="…"/>
//       A barcode at a fixed place (x, y from the top left corner inside the
//       margins; size its side, or its height for code128) that takes no
//       room in the flow. Its text is the one the program gives the object
//       by name, else the attribute; an object without text is not drawn.
//
// In any text, [NAME] stands for the value of the field NAME of the current
// record, or else of the report variable NAME; [PAGE] and [PAGES] for the
// page number and the number of pages. Unknown names are left as written.
// Column widths of a band template are stretched or shrunk to fill the width
// between margins.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kmt3::reports {

enum class Align { Left, Center, Right };

struct TemplateLine {
    QString text;
    double heightMm = 5;
    Align align = Align::Left;
    bool bold = false;
    double fontSize = 0;  // 0: the report's size
    QString ifField;      // left out when this field is empty
    QString unlessField;  // left out when this field is not empty
};

struct TemplateColumn {
    QString title;
    QString text;  // with [FIELD] markers
    double widthMm = 20;
    Align align = Align::Left;
};

struct TemplateGroup {
    QString field;
    std::vector<TemplateLine> header;
};

struct TemplateGridCell {
    QString text;
    int span = 1;
    Align align = Align::Left;
    bool bold = false;
    bool frame = true;
    double fontSize = 0;  // 0: the grid's size
};

struct TemplateGridRow {
    double heightMm = 5;  // at least
    std::vector<TemplateGridCell> cells;
};

struct TemplateGrid {
    std::vector<double> widthsMm;
    Align align = Align::Left;
    bool frame = true;
    double fontSize = 0;  // 0: the report's size
    std::vector<TemplateGridRow> rows;
};

struct TemplateBand {
    QString dataset;
    QString rowField = QStringLiteral("ID_ROW");
    QString caption;
    QString number;
    QString values = QStringLiteral("GR");
    int blankRows = 0;
};

struct TemplateTable {
    QString name;
    int firstRow = 0;  // 0: from the first
    int lastRow = 0;   // 0: to the last
    int firstColumn = 0;  // value columns by number; 0: open
    int lastColumn = 0;
    QString cell;      // variable name with {ROW} and {COLUMN}
    double captionWidthMm = 60;
    double numberWidthMm = 0;  // 0: its natural width
    double mmPerPx = 0.3;
    double fontSize = 0;       // 0: the report's size
    double titleFontSize = 0;  // 0: the table's size
    double minFontSize = 4.5;
    QString lockedText;
    std::vector<TemplateLine> heading;  // repeated on every sheet the table is on
    std::vector<TemplateBand> bands;
};

enum class BarcodeType { Qr, Code128 };

struct TemplateBarcode {
    QString name;
    QString text;
    double xMm = 0;
    double yMm = 0;
    double sizeMm = 15;
    BarcodeType type = BarcodeType::Qr;
};

// One object of a designed page.
struct TemplateObject {
    enum class Kind { Line, Grid, Table, Barcode };
    Kind kind = Kind::Line;
    TemplateLine line;
    TemplateGrid grid;
    TemplateTable table;
    TemplateBarcode barcode;
};

struct TemplatePage {
    QString name;
    bool data = false;  // the data page: never printed
    bool visible = true;
    std::vector<TemplateObject> header;
    std::vector<TemplateObject> footer;
    std::vector<TemplateObject> objects;
};

struct ReportTemplate {
    QString title;
    bool landscape = false;
    double marginMm = 10;
    QString fontFamily = QStringLiteral("DejaVu Sans");
    double fontSize = 8;
    // Band template.
    std::vector<TemplateLine> pageHeader;
    std::vector<TemplateLine> pageFooter;
    std::vector<TemplateLine> reportTitle;
    std::vector<TemplateGroup> groups;
    std::vector<TemplateColumn> columns;
    double columnsHeaderHeightMm = 8;
    double columnsFontSize = 0;
    bool columnsFrame = true;
    std::vector<TemplateLine> summary;
    // Paged template.
    std::vector<TemplatePage> pages;

    bool paged() const { return !pages.empty(); }
    // The names of the barcode objects of every page.
    QStringList barcodeNames() const;
};

// Reads a template; a file that is missing or not a template throws
// std::runtime_error saying so, as the module's other refusals do.
ReportTemplate loadTemplate(const QString& path);
ReportTemplate parseTemplate(const QByteArray& xml);

}  // namespace kmt3::reports
