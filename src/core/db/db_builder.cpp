/*
 * Builds a new database file. The SQL files of dataDir/sql are listed and sorted before the file
 * is created. A new keyed file then runs them one by one in one transaction, records the type and
 * schema version, commits, and is compacted with VACUUM. An existing file is refused, and any
 * failure after creation deletes the file.
 */
#include "core/db/db_builder.h"

#include "core/db/database.h"
#include "core/db/database_type.h"
#include "core/db/transaction.h"
#include "core/platform/failure.h"
#include "core/platform/paths.h"
#include "core/platform/system_messages.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace kmt3::db {

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure(FailureKind::Database, "Не удалось прочитать " + quotedPath(path));
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Only regular files ending in ".sql" count, and an entry whose type cannot be read is skipped.
// Sorting whole paths in one folder gives name order, e.g. "00_schema.sql" before "10_data.sql".
// No files at all is a failure.
std::vector<fs::path> sqlFiles(const fs::path& dataDir) {
    const fs::path dir = dataDir / "sql";
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        throw Failure(FailureKind::Database, "Не найдена папка описания базы данных " + quotedPath(dir));
    std::vector<fs::path> files;
    std::error_code entryError;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file(entryError) && entry.path().extension() == ".sql") files.push_back(entry.path());
    // ec here reports a folder that could not be opened for listing.
    if (ec)
        throw Failure(FailureKind::Database, "Не удалось прочитать папку " + quotedPath(dir) + ": " + systemErrorText(ec));
    std::sort(files.begin(), files.end());
    if (files.empty()) throw Failure(FailureKind::Database, "В папке " + quotedPath(dir) + " нет файлов .sql");
    return files;
}

void build(Database& db, const std::vector<fs::path>& files, DatabaseType type) {
    Transaction tx(db);
    for (const auto& file : files) {
        try {
            db.execScript(readFile(file));
        } catch (const Failure& e) {
            // A Failure from one script is rethrown with that file's name in front, so the user
            // sees which file broke. Any other exception passes unchanged. Either way tx is left
            // uncommitted.
            throw e.reworded(toUtf8(file.filename()) + ": " + e.what());
        }
    }
    // The enum's value is stored: Head as 0, Branch as 1, which is what databaseType reads back.
    db.exec("INSERT INTO T_TYPE_DB (TYPE_DB) VALUES (?1)", static_cast<int>(type));
    // Every open checks it: a database of other tables is refused plainly
    // instead of failing later on a missing column.
    db.execScript("PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";");
    // The commit comes after the version is written, so a committed file carries the version only
    // together with the whole schema.
    tx.commit();
}

}  // namespace

void createDatabase(const fs::path& file, const std::string& password, const fs::path& dataDir, DatabaseType type) {
    // The SQL files are listed before the database exists, so a missing or empty folder leaves no
    // file behind.
    const auto files = sqlFiles(dataDir);
    std::error_code ec;
    if (fs::exists(file, ec)) throw Failure(FailureKind::Database, "Файл базы данных уже существует: " + quotedPath(file));
    try {
        Database db = Database::create(file, password);
        build(db, files, type);
        // VACUUM runs after the commit because the engine does not run it inside a transaction.
        db.execScript("VACUUM;");
    } catch (...) {
        // The removal takes ec, so a failed delete cannot replace the exception being rethrown.
        fs::remove(file, ec);
        throw;
    }
}

}  // namespace kmt3::db
