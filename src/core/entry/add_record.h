#pragma once

#include "core/db/database.h"

namespace kmt3::entry {

// Creates the missing total rows (DIC_VAL = 0, every value 0) of
// one section for an institution and form of study, one per row of the form
// description. Runs Q_Count_Primary_Add and, when it finds a missing row,
// Q_Primary_Add, both with institution, form, form of study and section as
// text. Returns whether rows were created.
bool addRecord(db::Database& db, int institution, int formId, int section, int vo);

}  // namespace kmt3::entry
