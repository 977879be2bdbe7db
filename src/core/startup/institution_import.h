#pragma once

#include "core/db/database.h"

#include <filesystem>
#include <optional>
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

// The name a list gives its head institution; none when the list cannot be
// read or has no single head.
std::optional<std::string> listHeadName(const std::filesystem::path& list);

// The head institution's details taken from the institution list the clerk
// received after the first start (the database was made with the sample
// list, or with another): the list is read and checked as the import reads
// it, and must hold one head institution (ID = PARENT_ID). The database's
// head keeps its ID, its branches and every figure; every detail the list's
// head carries (its name, codes, address…) replaces the stored one, the
// details the list leaves out stay. A list of another institution than the
// one whose figures the database keeps is refused (told apart by the OKPO
// code where both have one, else by the name; the name the sample list
// `sample` gives is no institution's), unless the database has no figures
// yet. One transaction; throws a Failure, changing nothing.
struct HeadFromList {
    int id = 0;
    std::string oldName;
    std::string newName;
};
HeadFromList replaceHeadDetailsFromList(db::Database& db, const std::filesystem::path& file,
                                        const std::filesystem::path& sample);
// What the clerk is told when the details were taken from the list.
std::string headFromListMessage(const HeadFromList& done, const std::filesystem::path& file);

inline constexpr const char* kBranchTakesNoListMessage =
    "База данных филиала не принимает список образовательных учреждений: в ней хранится только сам филиал, "
    "его наименование вводится при первом запуске программы";

}  // namespace kmt3::startup
