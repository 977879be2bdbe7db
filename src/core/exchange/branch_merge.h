#pragma once

#include "core/db/database.h"
#include "core/exchange/output_reader.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace kmt3::exchange {

// A row of `T_OU_FROM_DB`: a branch the head institution's database lists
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
// The largest branch document taken. A branch's file holds one institution:
// its total rows and at most one speciality row per dictionary entry, some
// 7,800 rows and 4.4 MB when every entry is filled in. The bound is about
// twice that; it also bounds the memory a document takes while it is read.
inline constexpr std::size_t kMaxBranchDocumentBytes = 8 * 1024 * 1024;

// Reads a branch's archive for merging: its document entry ("dbkmt3f.xml",
// any case, else the first entry) decrypted into memory and nothing of it
// onto the disk, at most kMaxBranchDocumentBytes of it; then the document
// into the two tables. Refused with one
// ExchangeError message, and nothing returned: an archive that cannot be
// opened or read, a wrong password, a document that is not a branch's file
// (the file for the federal body among them), one without an institution
// or with a row twice, and whatever the reader refuses (sizes, numbers,
// text longer than its column).
OutputFileTables readBranchFile(const std::filesystem::path& archive, const std::string& password);

inline constexpr const char* kNoBranchFileMessage = "Файл dbkmt3f.zip для объединения не выбран.";

// Whether the institution has a data row with a positive sum, of any form.
bool hasData(const db::Database& db, int id);

// The question before a replace (caption "Сообщение", warning, Yes and No).
std::string replaceQuestion(const std::string& targetName, const std::string& fileName, bool targetHasData);
// The messages after the merge (caption "Сообщение", information).
std::string addedMessage(const std::string& fileName);
std::string replacedMessage(const std::string& fileName);

// "Добавить филиал": institution `index` of the file and its data rows as a
// new branch of the head `headId`, with ID = MAX(ID) + 1. Returns the id.
// One transaction: a failure anywhere leaves the database as it was.
int addBranchFromFile(db::Database& db, const OutputFileTables& file, std::size_t index, int headId);

// "Заменить данные филиала": the listed branch `targetId` and its rows are
// deleted and institution `index` of the file is written in its place with
// the same id, under the head `headId`. One transaction: the old branch
// stays whole unless the new one is written whole.
void replaceBranchFromFile(db::Database& db, const OutputFileTables& file, std::size_t index, int targetId,
                           int headId);

}  // namespace kmt3::exchange
