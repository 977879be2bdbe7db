#pragma once

#include "reports/dataset.h"
#include "reports/rendered_report.h"
#include "reports/report_data.h"
#include "reports/report_template.h"

#include <QMap>

namespace kmt3::reports {

// Lays the records of a dataset out on pages by a band template: page header
// and footer, title, group headers, rows of columns (wrapping and growing),
// summary. A page that goes on with groups begun on the page before repeats
// their headers with " (продолжение)". Variables fill the [NAME] markers
// that no field fills.
RenderedReport renderReport(const ReportTemplate& tpl, const Dataset& data,
                            const QMap<QString, QString>& variables = {});

// Lays a paged template out: every page shown (by the template or by
// data.pageVisibility) on as many sheets as its objects need, the tables
// and bands filled from `data`. Throws std::runtime_error when a barcode
// cannot be encoded.
RenderedReport renderPages(const ReportTemplate& tpl, const ReportData& data);

// Replaces the [NAME] markers of a text.
QString substitute(const QString& text, const Dataset* data, std::size_t row, const QMap<QString, QString>& variables);

}  // namespace kmt3::reports
