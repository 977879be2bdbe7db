#pragma once

#include "core/db/database.h"
#include "core/entry/data_rows.h"
#include "core/form/form_description.h"

#include <stdexcept>
#include <string>

namespace kmt3::entry {

// Adding an entry that the row already has: the database's unique key
// refuses the second row, and nothing is written.
class DuplicateSpecialityError : public std::runtime_error {
public:
    DuplicateSpecialityError(const std::string& kodName, int idDic);
    const std::string& kodName() const { return kodName_; }
    int idDic() const { return idDic_; }

private:
    std::string kodName_;
    int idDic_;
};

// Adds a speciality row (a state in section 2.9): T_DATA row (institution,
// 22, vo, section, row, idDic) with every value 0. The row must be one that
// an inner page of the section shows speciality rows of, the form of study
// one the section is filled in for (std::invalid_argument otherwise). An entry already present
// in the row throws DuplicateSpecialityError naming it. The totals are not
// recomputed here: the caller runs updateDataR when the grid is left.
RowKey addSpeciality(db::Database& db, const form::FormDescription& description, int institution, int vo, int section, int row, int idDic);

// Deletes one speciality row; false when it did not exist. A total row
// (DIC_VAL = 0) is never deleted here (std::invalid_argument). Its figures
// leave the totals at the next updateDataR.
bool deleteSpeciality(db::Database& db, const RowKey& key);

}  // namespace kmt3::entry
