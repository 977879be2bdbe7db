#pragma once

#include "core/db/database.h"
#include "core/form/codes.h"
#include "core/form/fields.h"
#include "core/form/form_description.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kmt3::print {

// The kinds of document of the window "Отчеты", in the order of its radio
// group "Тип документа".
enum class DocumentType { Report = 0, Summary = 1, Blank = 2 };

// The forms of study of the window, in the order of its radio group
// "Форма обучения": the code and the name the form prints (N_VO).
struct StudyFormChoice {
    int vo;
    std::string_view name;
};
inline constexpr std::array<StudyFormChoice, 5> kStudyFormChoices = {{
    {form::kVoFullTime, "Очное обучение"},
    {form::kVoEvening, "Очно-заочное (вечернее) обучение"},
    {form::kVoExtramural, "Заочное обучение"},
    {form::kVoExternal, "Экстернат"},
    {form::kVoNone, "Сведения об учреждении (без разбивки по формам обучения)"},
}};
// The name of a form of study; empty for an unknown code.
std::string_view studyFormName(int vo);

// The pages of the templates "Report.fr3" and "Report_empty.fr3": page 0
// holds the data, page 1 is the title page, pages 2 to 21 are the section
// pages, stored hidden.
inline constexpr int kTitlePage = 1;
inline constexpr int kFirstSectionPage = 2;
inline constexpr int kLastSectionPage = 21;
// "Report.fr3" carries the digest in the objects "Barcode1" … "Barcode20".
inline constexpr int kBarcodeCount = 20;
inline constexpr std::string_view kReportTemplate = "Report.fr3";
inline constexpr std::string_view kEmptyReportTemplate = "Report_empty.fr3";

// The section pages shown for a form of study.
std::vector<int> sectionPages(int vo);

// The sections with speciality rows (the designed sections of the form
// description), in the description's order; the report data set
// "frDS_R" + section carries each one's rows.
std::vector<int> specialitySections(const form::FormDescription& description);

struct PrintRequest {
    DocumentType type = DocumentType::Report;
    int institution = 0;  // the selected institution
    int head = 0;         // its PARENT_ID: whose group "Свод" sums
    int vo = form::kVoFullTime;
    bool titlePage = true;
    int formId = form::kFormId;
};

// Records as texts, by field name.
struct DataTable {
    std::vector<std::string> fields;
    std::vector<std::vector<std::string>> rows;
    // For each row, the values behind the figures it shows, by field index:
    // the text rounds to fifteen digits, these keep every digit.
    std::vector<std::map<int, double>> figures;

    int fieldIndex(std::string_view field) const;
};

// What the templates are filled with.
struct PrintedForm {
    std::string templateFile;                      // "Report.fr3" or "Report_empty.fr3"
    std::map<std::string, std::string> variables;  // report variables by name
    std::map<std::string, double> figures;         // the values behind the cell variables that show a figure
    std::map<std::string, DataTable> datasets;     // "frDS_R3" … with the figures as the cells show them
    std::string digest;                            // for the barcodes; empty for the blank
    std::map<int, bool> pageVisibility;            // pages shown or hidden
};

// Runs the stored queries of the document and builds its variables, data
// sets, digest and pages:
// - "Отчет": the institution's figures (Q_Report, Q_R<n>_SPEC, Q_Titul), the
//   digest of its rows;
// - "Свод": the sums over the head institution and its branches
//   (Q_Report_S, Q_R<n>_SPEC_S, Q_Titul of the head), the summary digest;
// - "Пустой бланк": no figures, no digest.
// Every document gets "Report_Type" ("(СВОД)" for the summary), "N_VO", the
// form's OKUD code and year (FORM_OKUD, FORM_YEAR) and each section's tab
// caption, title and appendix heading (R<n>_NAME, R<n>_CAPTION,
// R<n>_APPENDIX, R<n>_OKEI).
PrintedForm preparePrintedForm(const db::Database& db, const form::FormDescription& description,
                               const PrintRequest& request);

// The digest a document carries in its barcodes: "Отчет" that of the
// institution's own rows; "Свод" that of the head institution's group summed
// row by row, whichever of its institutions is selected (a branch has no
// group of its own); the blank none (empty). kmt3-cli hash follows the same
// rule.
std::string documentDigest(const db::Database& db, const PrintRequest& request);

// A figure as a cell of the printed form shows it: the value when it is
// greater than 0, else "-" (also for an empty value).
std::string cellText(std::optional<double> value);

// A total row of Q_Report or Q_Report_S: RAZDEL_ID, STRK, GR3 … GR28.
struct TotalRow {
    int section = 0;
    int row = 0;
    form::RowValues values{};
};

// The cell variables "R" + section + "_S" + row + "_C" + column: for every
// row of every section of the form description (main and appendix rows) and
// every column from 3 to the section's last value column, the cell's text
// from the total rows, "-" where the row is missing.
// `figures` gets the value behind every cell that shows one.
void addCellVariables(std::map<std::string, std::string>& variables, const form::FormDescription& description,
                      const std::vector<TotalRow>& rows, std::map<std::string, double>* figures = nullptr);
std::string cellVariable(int section, int row, int column);

}  // namespace kmt3::print
