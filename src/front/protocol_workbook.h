#pragma once

#include "core/checks/protocol_record.h"
#include "core/db/database.h"
#include "core/form/form_description.h"
#include "reports/workbook.h"

#include <vector>

namespace kmt3::front {

// The control protocol as a workbook for a spreadsheet: one sheet
// "Протокол контроля", a row of titles with a filter, then a row a
// violation in the order given: the institution and its code, the group of
// ratios ("Раздел 2.1.1", "Межраздельный контроль"), the form of study,
// the cell the violation leads to (section, row, column, each a column of
// its own), the speciality, the rule and its values.
// The row a violation leads to as the form numbers rows ("01"); empty for
// none. Every view of the protocol shows this row.
QString protocolRowText(const form::FormDescription& description, const checks::ProtocolRecord& record);

reports::Workbook protocolWorkbook(const db::Database& db, const form::FormDescription& description,
                                   const std::vector<checks::ProtocolRecord>& records);

}  // namespace kmt3::front
