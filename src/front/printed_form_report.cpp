/*
 * Turns a printed form into the report module's input and renders it. renderPrintedForm first
 * prepares the form's data from the database, then loads its template from the program files.
 * reportData converts variables, figures, data sets, page visibility and the barcode digest into
 * Qt types. formTables builds one FormTable per section, and one more per appendix, from the
 * description's columns, rows and locked cells. A template that fails to load is reported as an
 * input Failure.
 */
#include "front/printed_form_report.h"

#include "core/form/fields.h"
#include "core/platform/failure.h"
#include "core/platform/paths.h"
#include "reports/report_renderer.h"

#include <stdexcept>

namespace kmt3::front {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Callers pass the role's default: Left for captions, Right for values. A column's Default
// alignment takes that fallback.
reports::Align align(const form::FormColumn& c, reports::Align fallback) {
    switch (c.alignment) {
    case form::Align::Left: return reports::Align::Left;
    case form::Align::Center: return reports::Align::Center;
    case form::Align::Right: return reports::Align::Right;
    case form::Align::Default: break;
    }
    return fallback;
}

// The field decides the role. Row-number fields are always centred, whatever the column's own
// alignment says. Value columns carry their value column number, which table uses to key locked
// cells.
reports::FormTable::Column column(const form::FormColumn& c) {
    using Role = reports::FormTable::Column::Role;
    reports::FormTable::Column out;
    out.title = qs(c.name);
    out.width = c.width;
    out.number = form::valueColumnNumber(c.field);
    switch (form::captionField(c.field)) {
    case form::CaptionField::RowName:
        out.role = Role::Caption;
        out.align = align(c, reports::Align::Left);
        break;
    case form::CaptionField::RowNumDisplay:
    case form::CaptionField::RowNum:
        out.role = Role::RowNumber;
        out.align = reports::Align::Center;
        break;
    case form::CaptionField::None:
        out.role = Role::Value;
        out.align = align(c, reports::Align::Right);
        break;
    }
    return out;
}

// One table: the columns of a grid and the rows of one part of the section.
reports::FormTable table(const form::FormDescription& d, int section, const std::vector<form::FormColumn>& columns,
                         form::RowPart part) {
    reports::FormTable out;
    for (const auto& c : columns) {
        auto col = column(c);
        // A column whose field is neither a caption nor a value has nothing to print.
        if (col.role == reports::FormTable::Column::Role::Value && col.number < 0) continue;
        out.columns.push_back(col);
    }
    // Main and appendix tables of one section draw on the same row list, split by part.
    for (const auto& r : d.rows(section)) {
        if (r.part != part) continue;
        reports::FormTable::Row row;
        row.number = r.rowNum;
        row.code = qs(r.display);
        row.caption = qs(r.name);
        const auto* info = d.section(section);
        // A row counts as banded when its section has a page for it. A missing section info means
        // not banded.
        row.banded = info != nullptr && info->pageOfRow(r.rowNum) != nullptr;
        for (const auto& c : columns) {
            // Locked sets are keyed by this value column number, not by the column's own num.
            // Columns without one cannot hold a figure and are skipped.
            const int gr = form::valueColumnNumber(c.field);
            if (gr < 0) continue;
            // Cells that take no figure; a computed one shows its value.
            if (const auto* cell = d.lockedCell(section, r.rowNum, c.num, false); cell && !cell->showValue)
                row.locked.insert(gr);
            // The same lookup with the last argument true fills the separate bandLocked set for
            // this row.
            if (const auto* cell = d.lockedCell(section, r.rowNum, c.num, true); cell && !cell->showValue)
                row.bandLocked.insert(gr);
        }
        out.rows.push_back(std::move(row));
    }
    return out;
}

}  // namespace

QMap<QString, reports::FormTable> formTables(const form::FormDescription& description) {
    QMap<QString, reports::FormTable> tables;
    for (const auto& s : description.sections()) {
        // Section id 3 gives "R3" and, with an appendix, "R3_Appendix".
        const QString name = QStringLiteral("R%1").arg(s.id);
        tables.insert(name, table(description, s.id, description.columns(s.id), form::RowPart::Main));
        if (s.appendix)
            tables.insert(name + QStringLiteral("_Appendix"),
                          table(description, s.id, description.appendixColumns(s.id), form::RowPart::Appendix));
    }
    return tables;
}

reports::ReportData reportData(const print::PrintedForm& form, const form::FormDescription& description,
                               const QStringList& barcodeNames) {
    reports::ReportData data;
    for (const auto& [name, value] : form.variables) data.variables.insert(qs(name), qs(value));
    for (const auto& [name, value] : form.figures) data.figures.insert(qs(name), value);
    for (const auto& [name, table] : form.datasets) {
        reports::Dataset ds;
        for (const auto& f : table.fields) ds.fields << qs(f);
        for (const auto& row : table.rows) {
            QStringList r;
            for (const auto& v : row) r << qs(v);
            ds.rows.push_back(r);
        }
        // One figure map per data set row, keyed by field index.
        for (const auto& figures : table.figures) {
            QHash<int, double> f;
            for (const auto& [field, value] : figures) f.insert(field, value);
            ds.figures.push_back(f);
        }
        data.datasets.insert(qs(name), ds);
    }
    data.tables = formTables(description);
    // An empty digest adds no object text, so barcode objects keep whatever the template gives
    // them.
    if (!form.digest.empty())
        for (const auto& name : barcodeNames) data.objectTexts.insert(name, qs(form.digest));
    for (const auto& [page, shown] : form.pageVisibility) data.pageVisibility.insert(page, shown);
    return data;
}

reports::RenderedReport renderPrintedForm(const ProgramFolder& folder, const db::Database& db,
                                          const form::FormDescription& description, const print::PrintRequest& request) {
    // Prepared before the template is touched, so a failing query is thrown before any template
    // file is read.
    const print::PrintedForm form = print::preparePrintedForm(db, description, request);
    // A lambda that is invoked at once lets tpl stay const while a runtime_error from loading
    // becomes an input Failure. Other exception types pass through unchanged.
    const reports::ReportTemplate tpl = [&] {
        try {
            return reports::loadTemplate(qs(toUtf8(folder.programFile(form.templateFile.c_str()))));
        } catch (const std::runtime_error& e) {
            throw Failure(FailureKind::Input, e.what());
        }
    }();
    // The barcode names come from the loaded template, so the report data can only be built after
    // loading.
    return reports::renderPages(tpl, reportData(form, description, tpl.barcodeNames()));
}

}  // namespace kmt3::front
