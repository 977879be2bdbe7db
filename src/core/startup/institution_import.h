#pragma once

#include "core/db/database.h"

#include <filesystem>
#include <string>

namespace kmt3::startup {

// Fills T_INSTITUTION from the institution list file: each child element of
// the document element is one institution, each of its child elements one
// column (named like the column, any case; "okogu" and empty elements are
// skipped). Text goes to its column unchanged; integers and dates are read by
// the column's conversion. Every value is checked before anything is stored:
// a text longer than its column, an identifier that is not a 32-bit integer,
// an institution without ID or with an ID already taken is refused with a
// message naming the institution's element, the field and the value. A file
// that is not a regular file, is larger than kMaxInputFileBytes or declares a
// document type is refused (a Failure). Runs in one
// transaction: a failure throws a Failure and leaves the table as it was. A
// branch's database does not take the list. Returns false when the file does
// not exist.
bool importInstitutionFromXml(db::Database& db, const std::filesystem::path& file);

// The same from the bytes of a list; `name` names it in messages.
void importInstitutionList(db::Database& db, const std::string& bytes, const std::string& name);

inline constexpr const char* kBranchTakesNoListMessage =
    "База данных филиала не принимает список образовательных учреждений: в ней хранится только сам филиал, "
    "его наименование вводится при первом запуске программы";

}  // namespace kmt3::startup
