#pragma once

// The report module: templates, their rendering into pages, and the output
// of those pages to a preview, a printer, a PDF file or plain text.
//
// Template format. A template is an XML file (UTF-8) kept in the program
// folder under the name the program asks for ("RezultProverka.fr3" for the
// control protocol). Lengths are in millimetres, font sizes in points.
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
// In any text, [NAME] stands for the value of the field NAME of the current
// record, or else of the report variable NAME; [PAGE] and [PAGES] for the
// page number and the number of pages. Unknown names are left as written.
// Column widths are stretched or shrunk to fill the width between margins.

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

struct ReportTemplate {
    QString title;
    bool landscape = false;
    double marginMm = 10;
    QString fontFamily = QStringLiteral("DejaVu Sans");
    double fontSize = 8;
    std::vector<TemplateLine> pageHeader;
    std::vector<TemplateLine> pageFooter;
    std::vector<TemplateLine> reportTitle;
    std::vector<TemplateGroup> groups;
    std::vector<TemplateColumn> columns;
    double columnsHeaderHeightMm = 8;
    double columnsFontSize = 0;
    bool columnsFrame = true;
    std::vector<TemplateLine> summary;
};

// Reads a template; nullopt with `error` set when the file is missing or
// not a template.
std::optional<ReportTemplate> loadTemplate(const QString& path, QString* error);
std::optional<ReportTemplate> parseTemplate(const QByteArray& xml, QString* error);

}  // namespace kmt3::reports
