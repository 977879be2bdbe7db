#pragma once

#include "core/db/database.h"
#include "core/entry/data_rows.h"
#include "core/form/form_description.h"

#include <stdexcept>

namespace kmt3::entry {

// Adds a speciality row (a state in section 2.9): T_DATA row (institution,
// 22, vo, section, row, idDic) with every value 0. The row must be one that
// an inner page of the section shows speciality rows of, the form of study
// one the section is filled in for (std::invalid_argument otherwise). An entry already present
// in the row is refused (the database's unique key refuses the second row)
// and nothing is written: a Failure of kind DuplicateEntry naming the entry,
// a notice with the warning icon. The totals are not
// recomputed here: the caller runs updateDataR when the grid is left.
RowKey addSpeciality(db::Database& db, const form::FormDescription& description, int institution, int vo, int section, int row, int idDic);

// Deletes one speciality row; false when it did not exist. A total row
// (DIC_VAL = 0) is never deleted here (std::invalid_argument). Its figures
// leave the totals at the next updateDataR.
bool deleteSpeciality(db::Database& db, const RowKey& key);

}  // namespace kmt3::entry
