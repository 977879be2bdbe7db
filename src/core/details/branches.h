#pragma once

#include "core/db/database.h"

#include <optional>
#include <string>

namespace kmt3::details {

// TYPE_DB as stored in T_TYPE_DB (1 marks a branch's database); -1 when
// the table holds no row.
int storedDatabaseType(const db::Database& db);
// "Добавить филиал" and "Удалить филиал" are shown in a database of type 0
// or 1 only.
inline bool branchCommandsShown(int storedType) { return storedType == 0 || storedType == 1; }

// "Добавить филиал": a new institution with ID = MAX(ID) + 1, the parent
// given (the PARENT_ID of the institution selected in the window) and the
// name as typed, not trimmed. Returns its id; nullopt, writing nothing,
// when the name is empty or blank (kBranchNameEmptyMessage of the start-up
// says so). Failure for a name longer than its column.
std::optional<int> addBranch(db::Database& db, const std::string& name, int parentId);

inline constexpr const char* kDeleteForbiddenMessage = "Удаление филиала запрещено.";
// The question before a branch is deleted: "Удалить " + its name + "?".
std::string deleteQuestion(const std::string& name);

// "Удалить филиал": deletes the institution and, through the database's
// cascade, its rows. Refused (false, nothing deleted) while the database
// holds fewer than two institutions, and for the head institution of a head
// institution's database, which its branches hang on. Failure when
// there is no such institution.
bool deleteBranch(db::Database& db, int id);

}  // namespace kmt3::details
