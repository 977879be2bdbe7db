#pragma once

#include "core/checks/protocol_record.h"
#include "core/db/database.h"
#include "core/form/form_description.h"
#include "reports/dataset.h"

#include <vector>

namespace kmt3::app {

// The protocol data set "T_Control": the stored query Q_Err_Rep for one
// institution, or Q_Err_Rep_All_OU for every institution.
reports::Dataset loadProtocol(const db::Database& db, int institution, bool allInstitutions);

// Writes in the field "strk" of each row the row its violation leads to, as
// the form numbers rows ("01"), as every view of the protocol shows it; the
// row of the data set is matched to its record by institution, form of
// study, rule and values. A row without a record keeps its own row, blank
// when it has none (0).
void showRowsOfRecords(reports::Dataset& data, const std::vector<checks::ProtocolRecord>& records,
                       const form::FormDescription& description);

}  // namespace kmt3::app
