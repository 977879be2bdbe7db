#pragma once

#include "core/db/database.h"
#include "core/platform/program_folder.h"
#include "core/platform/settings.h"

#include <optional>
#include <string>

namespace kmt3::startup {

// The window the program starts with.
enum class StartWindow {
    Main,        // institutions exist, or the institution list was just imported
    BranchName,  // first run of a branch's database: ask for the branch's name
};

inline constexpr const char* kConnectErrorPrefix = "Ошибка подключения к БД - ";
inline constexpr const char* kNoInstitutionListMessage =
    "Не найден файл со списком образовательных учреждений\r\n"
    "Обратитесь к разработчикам программного обеспечения.";

// The start-up decision: opens the database into `db`, imports the
// institution list on a head database's first run. When the program cannot
// start, the database is closed and a Failure carries the text of the error
// box (caption "Ошибка", error icon), after which the program ends.
StartWindow runStartup(const ProgramFolder& folder, const Settings& settings, db::Database& db);

// True when the database has no institution yet.
bool isFirstRun(const db::Database& db);

// The branch's own record of a branch database's first run.
inline constexpr int kBranchOwnId = 9999;
inline constexpr const char* kBranchNameEmptyMessage =
    "Не введено наименование филиала.\r\nВведите полное наименование филиала.";
// Stores the name as typed (not trimmed). Returns false, writing nothing,
// when the name is empty or blank.
bool saveBranchOwnRecord(db::Database& db, const std::string& name);

}  // namespace kmt3::startup
