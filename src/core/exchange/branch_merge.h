#pragma once

#include "core/db/database.h"
#include "core/exchange/branch_match.h"
#include "core/exchange/output_reader.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kmt3::exchange {

// A branch the head institution's database lists
// (PARENT_ID other than ID), and whether it has data (`CheckData` 1: a row
// of the form with a positive sum of GR3 … GR28).
struct BranchInDb {
    int id = 0;
    int parentId = 0;
    std::string name;
    int CheckData = 0;
};
std::vector<BranchInDb> listBranchesInDb(const db::Database& db);

// The archive a branch sends its head institution, and its document.
inline constexpr const char* kBranchArchiveName = "dbkmt3f.zip";
inline constexpr const char* kBranchDocumentName = "dbkmt3f.xml";

// Reads a branch's archive for merging: its document entry ("dbkmt3f.xml",
// any case, else the first entry) decrypted into memory and nothing of it
// onto the disk, at most kMaxBranchDocumentBytes of it; then the document
// into the two tables. Refused with one
// Failure message, and nothing returned: an archive that cannot be
// opened or read, a wrong password (an empty one among them), a document
// that is not a branch's file (the file for the federal body, or a file made
// in a head's database: its Type_DB other than 1, or an institution whose
// ID is its PARENT_ID), one without an institution or with a row twice, and
// whatever the reader refuses (sizes, numbers, text longer than its column).
// Refused too: a data block whose INSTITUTION_ID names no institution of
// the file, an institution without rows, and text of the details with a
// control character (the details are one line each).
OutputFileTables readBranchFile(const std::filesystem::path& archive, const std::string& password);
// The same, and every row checked against the form of the database it goes
// into (checkBranchRows): a file that cannot be merged is refused when it
// is read, before the user picks what to do with it, and the log has a line
// for it as for every merge.
OutputFileTables readBranchFile(const db::Database& db, const std::filesystem::path& archive,
                                const std::string& password);

// Every row of the file against the form description: its section exists,
// takes its form of study and has its row; a speciality row (DIC_VAL other
// than 0) belongs to a row with speciality rows and names an entry of that
// row's dictionary; every value column it carries is one of the section's,
// and every figure one the cell would take typed (entry::checkEntry: not
// negative, at most 10 characters as the form writes it, the section's
// keys).
// Throws a Failure naming the first row that is not. Rows the form
// does not have would appear on no page and in no section of the next
// output file, yet count in its digest.
void checkBranchRows(const db::Database& db, const OutputFileTables& file);

inline constexpr const char* kNoBranchFileMessage = "Файл dbkmt3f.zip для объединения не выбран.";

// Whether the institution has a data row with a positive sum, of any form.
bool hasData(const db::Database& db, int id);

// The question before a replace (caption "Сообщение", warning, Yes and No).
std::string replaceQuestion(const std::string& targetName, const std::string& fileName, bool targetHasData);
// The messages after the merge (caption "Сообщение", information).
std::string addedMessage(const std::string& fileName);
std::string replacedMessage(const std::string& fileName);

// What "Добавить филиал" did: the id of the branch added, or, when the
// head's database lists the file's branch already (matchingBranch), that
// branch, and nothing added.
struct BranchAdded {
    std::optional<int> id;
    std::optional<MatchingBranch> listed;
};

// "Добавить филиал": institution `index` of the file and its data rows as a
// new branch of the head `headId`, with ID = MAX(ID) + 1, unless the
// database lists that branch already. The rows are checked against the form
// first (checkBranchRows). The look-up and the add are one transaction,
// which holds the write lock from its start: two copies adding the same file
// at once add it once, the second finding the branch the first added. A
// failure anywhere leaves the database as it was.
BranchAdded addBranchFromFile(db::Database& db, const OutputFileTables& file, std::size_t index, int headId);

// "Заменить данные филиала": the listed branch `targetId` and its rows are
// deleted and institution `index` of the file is written in its place with
// the same id, under the head `headId`. One transaction: the old branch
// stays whole unless the new one is written whole.
void replaceBranchFromFile(db::Database& db, const OutputFileTables& file, std::size_t index, int targetId,
                           int headId);

}  // namespace kmt3::exchange
