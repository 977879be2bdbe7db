/*
 * Fills in a printed report: it runs the stored queries for the selected institution, or for the
 * head's group in a summary, and turns what they return into report variables, data sets, a digest
 * and page visibility. preparePrintedForm is the entry point and calls the other functions in a
 * fixed order. Description variables come first, then cell variables from the total rows, then the
 * title page columns last, so a later name overwrites an earlier one. cellText is the one place
 * where a figure becomes text, for cell variables and data sets alike. The figures maps keep the
 * unrounded value wherever that text shows a number.
 */
#include "core/print/printed_form.h"

#include "core/db/stored_query.h"
#include "core/exchange/digest.h"
#include "core/platform/number_text.h"

#include <algorithm>

namespace kmt3::print {

namespace {

// The value columns a section's cells reach: main and appendix grids.
int lastValueColumn(const form::FormDescription& description, int section) {
    // Because last starts at 0, a section whose fields name no value column stays below the first
    // value column, and addCellVariables writes no cells for it.
    int last = 0;
    for (const auto* columns : {&description.columns(section), &description.appendixColumns(section)})
        for (const auto& c : *columns) last = std::max(last, form::valueColumnNumber(c.field));
    return last;
}

// These are the three parameters in the order every report query here takes them: institution (the
// head for a summary), form id, form of study.
std::vector<std::string> queryParams(int institution, int formId, int vo) {
    return {std::to_string(institution), std::to_string(formId), std::to_string(vo)};
}

std::vector<TotalRow> readTotals(const db::Database& db, std::string_view query, const std::vector<std::string>& params) {
    db::Statement st = db::openStoredQuery(db, query, params);
    const int section = st.columnIndex("RAZDEL_ID");
    const int row = st.columnIndex("STRK");
    form::ValueColumns<int> value{};
    for (int c = form::kFirstValueColumn; c <= form::kLastValueColumn; ++c)
        value[form::valueIndex(c)] = st.columnIndex(form::valueFieldName(c));
    std::vector<TotalRow> rows;
    while (st.step()) {
        TotalRow r;
        r.section = st.getInt(section);
        r.row = st.getInt(row);
        for (std::size_t i = 0; i < value.size(); ++i)
            if (value[i] >= 0) r.values[i] = st.getOptionalDouble(value[i]);
        rows.push_back(r);
    }
    return rows;
}

// A data set of speciality rows: the value columns as the cells show them,
// the other columns as they are.
DataTable readSpecialities(const db::Database& db, std::string_view query, const std::vector<std::string>& params) {
    db::Statement st = db::openStoredQuery(db, query, params);
    DataTable table;
    const int n = st.columnCount();
    std::vector<bool> isValue;
    for (int c = 0; c < n; ++c) {
        table.fields.push_back(st.columnName(c));
        // Whether a column holds a value is decided once, by its name; the rows then reuse these
        // flags by position.
        isValue.push_back(form::valueColumnNumber(table.fields.back()) > 0);
    }
    while (st.step()) {
        std::vector<std::string> row;
        std::map<int, double> figures;
        for (int c = 0; c < n; ++c) {
            if (!isValue[static_cast<std::size_t>(c)]) {
                row.push_back(st.getText(c));
                continue;
            }
            const auto value = st.getOptionalDouble(c);
            row.push_back(cellText(value));
            // Figures are keyed by column index and kept only for positive values, so a row has a
            // figure exactly where its text shows a number.
            if (value && *value > 0) figures.emplace(c, *value);
        }
        table.rows.push_back(std::move(row));
        table.figures.push_back(std::move(figures));
    }
    return table;
}

// Each column of Q_Titul becomes a variable of its name.
void addTitleVariables(std::map<std::string, std::string>& variables, const db::Database& db, int institution) {
    db::Statement st = db::openStoredQuery(db, "Q_Titul", {std::to_string(institution)});
    // With no title row, no title variables are set at all.
    if (!st.step()) return;
    // This runs last in preparePrintedForm, so a title column named like an earlier variable
    // replaces it.
    for (int c = 0; c < st.columnCount(); ++c) variables[st.columnName(c)] = st.getText(c);
}

void addDescriptionVariables(std::map<std::string, std::string>& variables, const form::FormDescription& description) {
    variables["FORM_OKUD"] = description.okud();
    variables["FORM_YEAR"] = std::to_string(description.year());
    for (const auto& s : description.sections()) {
        // For section 3 the prefix is "R3_", giving R3_NAME and so on; a section without an
        // appendix still gets empty R3_APPENDIX and R3_OKEI.
        const std::string prefix = "R" + std::to_string(s.id) + "_";
        variables[prefix + "NAME"] = s.name;
        variables[prefix + "CAPTION"] = s.caption;
        variables[prefix + "APPENDIX"] = s.appendix ? s.appendix->caption : std::string();
        variables[prefix + "OKEI"] = s.appendix ? s.appendix->okei : std::string();
    }
}

}  // namespace

std::string_view studyFormName(int vo) {
    for (const auto& c : kStudyFormChoices)
        if (c.vo == vo) return c.name;
    // An unknown code gives an empty name, so N_VO prints empty.
    return {};
}

std::vector<int> sectionPages(int vo) {
    // With no breakdown by form of study, only page 2 and pages 18 to 21 are shown.
    if (vo == form::kVoNone) return {2, 18, 19, 20, 21};
    std::vector<int> pages;
    for (int p = 3; p <= 17; ++p) pages.push_back(p);
    if (vo == form::kVoFullTime) return pages;
    // The sections of full-time study only (2.4, 2.5 and 2.8) stay hidden.
    std::erase_if(pages, [](int p) { return p == 11 || p == 14 || p == 15; });
    return pages;
}

std::vector<int> specialitySections(const form::FormDescription& description) {
    std::vector<int> sections;
    for (const auto& s : description.sections())
        if (s.designed()) sections.push_back(s.id);
    return sections;
}

int DataTable::fieldIndex(std::string_view field) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i] == field) return static_cast<int>(i);
    return -1;
}

std::string documentDigest(const db::Database& db, const PrintRequest& request) {
    switch (request.type) {
    case DocumentType::Report: return exchange::md5(exchange::getHash(db, request.institution, false, request.formId));
    case DocumentType::Summary: return exchange::md5(exchange::getHash(db, request.head, true, request.formId));
    // The blank carries no digest, so its barcodes get an empty one.
    case DocumentType::Blank: break;
    }
    return {};
}

// For example, 0, -2 and an empty value all print "-", while 12.5 prints as formatValue(12.5).
std::string cellText(std::optional<double> value) { return value && *value > 0 ? formatValue(*value) : "-"; }

std::string cellVariable(int section, int row, int column) {
    // For example, section 3, row 10, column 5 gives "R3_S10_C5".
    return "R" + std::to_string(section) + "_S" + std::to_string(row) + "_C" + std::to_string(column);
}

void addCellVariables(std::map<std::string, std::string>& variables, const form::FormDescription& description,
                      const std::vector<TotalRow>& rows, std::map<std::string, double>* figures) {
    std::map<std::pair<int, int>, const TotalRow*> byKey;
    // emplace keeps the first total row of a repeated (section, row) pair and ignores the later
    // ones.
    for (const auto& r : rows) byKey.emplace(std::make_pair(r.section, r.row), &r);
    for (const auto& s : description.sections()) {
        const int last = lastValueColumn(description, s.id);
        for (const auto& row : description.rows(s.id)) {
            const auto it = byKey.find({s.id, row.rowNum});
            for (int c = form::kFirstValueColumn; c <= last; ++c) {
                const std::string name = cellVariable(s.id, row.rowNum, c);
                const auto value = it == byKey.end()
                                       ? std::nullopt
                                       : it->second->values[static_cast<std::size_t>(c - form::kFirstValueColumn)];
                variables[name] = cellText(value);
                if (figures != nullptr && value && *value > 0) (*figures)[name] = *value;
            }
        }
    }
}

PrintedForm preparePrintedForm(const db::Database& db, const form::FormDescription& description,
                               const PrintRequest& request) {
    PrintedForm out;
    const bool summary = request.type == DocumentType::Summary;
    // The blank uses its own template; every other document uses Report.fr3.
    out.templateFile = std::string(request.type == DocumentType::Blank ? kEmptyReportTemplate : kReportTemplate);
    out.variables["Report_Type"] = summary ? "(СВОД)" : "";
    out.variables["N_VO"] = std::string(studyFormName(request.vo));
    addDescriptionVariables(out.variables, description);

    if (request.type != DocumentType::Blank) {
        // The summary is the head's group's whichever of its institutions is
        // selected: its figures, its title page and its digest.
        const int id = summary ? request.head : request.institution;
        // For example, section 3 runs Q_R3_SPEC for a report and Q_R3_SPEC_S for a summary.
        const std::string suffix = summary ? "_SPEC_S" : "_SPEC";
        for (const int n : specialitySections(description))
            out.datasets["frDS_R" + std::to_string(n)] = readSpecialities(
                db, "Q_R" + std::to_string(n) + suffix, queryParams(id, request.formId, request.vo));
        addCellVariables(out.variables, description,
                         readTotals(db, summary ? "Q_Report_S" : "Q_Report", queryParams(id, request.formId, request.vo)),
                         &out.figures);
        addTitleVariables(out.variables, db, id);
        out.digest = documentDigest(db, request);
    }

    // Only the pages for this form of study are put in the map; the other section pages are left
    // out and stay hidden as the template stores them.
    for (const int p : sectionPages(request.vo)) out.pageVisibility[p] = true;
    // The title page is set explicitly either way, so the template's own setting never decides it.
    out.pageVisibility[kTitlePage] = request.titlePage;
    return out;
}

}  // namespace kmt3::print
