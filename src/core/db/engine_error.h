#pragma once

#include "core/platform/failure.h"

#include <filesystem>
#include <string>
#include <string_view>

struct sqlite3;

namespace kmt3::db {

// The engine's failure on a connection as the user reads it: a sentence that
// says what happened to which file and what to do, then the engine's result
// code in brackets for support ("(код 26)"); the engine's own English text
// is not shown, only the names it gives (a table, a column). `rc` is the
// result code of the failed call.
Failure engineError(sqlite3* db, int rc);

// The sentences, for the failures that are found before the engine is asked.
std::string notADatabaseMessage(const std::filesystem::path& file);
std::string readOnlyFileMessage(const std::filesystem::path& file);
std::string readOnlyFolderMessage(const std::filesystem::path& folder);
// The lock file held by a backup or restore of another copy.
std::string databaseInUseMessage(const std::filesystem::path& file);
// The engine's write lock held by another copy past the engine's wait.
std::string databaseBusyMessage(const std::filesystem::path& file);
// A change refused because the file was replaced or removed under the
// connection (a restore by another copy).
std::string databaseReplacedMessage(const std::filesystem::path& file);

// An empty database password: said plainly, with where it is set.
inline constexpr std::string_view kEmptyPasswordMessage =
    "Пароль базы данных пуст. Задайте его в файле kmt3.ini папки программы (ключ database/password) "
    "или в переменной окружения KMT3_DB_PASSWORD; без них действует пароль по умолчанию.";
// A password cut short by a NUL byte would key the file with a part of it.
inline constexpr std::string_view kNulPasswordMessage =
    "Пароль базы данных содержит нулевой байт. Задайте пароль без него в файле kmt3.ini папки программы "
    "(ключ database/password) или в переменной окружения KMT3_DB_PASSWORD.";

}  // namespace kmt3::db
