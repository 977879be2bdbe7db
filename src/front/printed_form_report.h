#pragma once

#include "core/db/database.h"
#include "core/form/form_description.h"
#include "core/platform/program_folder.h"
#include "core/print/printed_form.h"
#include "reports/rendered_report.h"
#include "reports/report_data.h"

#include <QMap>
#include <QString>

namespace kmt3::front {

// The tables of the form as the printed form's template places them: for
// every section "R" + its id (the main table) and, for a section with an
// appendix, "R" + id + "_Appendix"; columns and titles as the entry pages
// show them, rows with their printed numbers and names, and the cells that
// take no figure.
QMap<QString, reports::FormTable> formTables(const form::FormDescription& description);

// The printed form's data in the report module's terms: variables, data
// sets, tables, the digest in every barcode object, the pages shown.
reports::ReportData reportData(const print::PrintedForm& form, const form::FormDescription& description,
                               const QStringList& barcodeNames);

// "Просмотр": the document of the request laid out from its template in the
// program folder. Throws std::runtime_error (a missing template, a template
// that does not read) or a Failure (a stored query missing or failing).
reports::RenderedReport renderPrintedForm(const ProgramFolder& folder, const db::Database& db,
                                          const form::FormDescription& description, const print::PrintRequest& request);

}  // namespace kmt3::front
