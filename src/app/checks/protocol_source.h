#pragma once

#include "core/db/database.h"
#include "reports/dataset.h"

namespace kmt3::app {

// The protocol data set "T_Control": the stored query Q_Err_Rep for one
// institution, or Q_Err_Rep_All_OU for every institution.
reports::Dataset loadProtocol(const db::Database& db, int institution, bool allInstitutions);

}  // namespace kmt3::app
