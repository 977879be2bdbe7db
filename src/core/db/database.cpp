#include "core/db/database.h"

#include "core/db/db_error.h"
#include "core/db/engine_error.h"
#include "core/db/sqlite.h"
#include "core/platform/paths.h"

#include <stdexcept>
#include <utility>

#include <unistd.h>

namespace kmt3::db {

namespace fs = std::filesystem;

Database::~Database() { close(); }

Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), path_(std::move(other.path_)), lock_(std::move(other.lock_)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
        path_ = std::move(other.path_);
        lock_ = std::move(other.lock_);
    }
    return *this;
}

void Database::close() {
    if (db_ != nullptr) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    lock_.release();
}

Database Database::open(const fs::path& file, const std::string& password) {
    return openWith(file, password, false);
}

Database Database::create(const fs::path& file, const std::string& password) {
    return openWith(file, password, true);
}

namespace {

std::string schemaVersionMessage(const fs::path& file, std::int64_t found) {
    const std::string foundText = found == 0 ? "0 (версия не отмечена: база данных создана более ранней версией "
                                               "программы или другой программой)"
                                             : std::to_string(found);
    return "База данных «" + toUtf8(file) + "» не подходит этой версии программы: версия её схемы " + foundText +
           ", а программа работает с версией " + std::to_string(kSchemaVersion) +
           ". Перенос данных между версиями пока не предусмотрен; используйте базу данных, созданную этой "
           "версией программы";
}

bool writable(const fs::path& path) { return ::access(path.c_str(), W_OK) == 0; }

}  // namespace

Database Database::openWith(const fs::path& file, const std::string& password, bool create) {
    if (password.empty()) throw DbError(std::string(kEmptyPasswordMessage));
    std::error_code ec;
    if (!create && !fs::is_regular_file(file, ec))
        throw DbError("Не найден файл базы данных " + toUtf8(file));
    if (create && fs::exists(file, ec))
        throw DbError("Файл базы данных уже существует: " + toUtf8(file));
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    // The engine would open a read-only file for reading only and fail on the
    // first write; the write-ahead log and the lock file live in the folder.
    if (!create && !writable(file)) throw DbError(readOnlyFileMessage(file), SQLITE_READONLY);
    if (!writable(folder)) throw DbError(readOnlyFolderMessage(folder), SQLITE_CANTOPEN);

    Database result;
    result.path_ = file;
    // While a backup or restore holds the lock, the file is not read.
    result.lock_ = LockFile(file);
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(toUtf8(file).c_str(), &result.db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        if (result.db_ == nullptr) throw DbError("Не удалось открыть файл базы данных " + toUtf8(file), rc);
        throw engineError(result.db_, rc);
    }
    rc = sqlite3_key(result.db_, password.data(), static_cast<int>(password.size()));
    if (rc != SQLITE_OK) throw engineError(result.db_, rc);
    sqlite3_busy_timeout(result.db_, 5000);
    sqlite3_extended_result_codes(result.db_, 0);

    // The key is only tried on the first read: a wrong password or a file
    // that is not a database fails here.
    result.execScript("SELECT count(*) FROM sqlite_master;");
    if (!create) {
        const auto version = result.scalarInt("PRAGMA user_version", 0);
        if (version != kSchemaVersion) throw DbError(schemaVersionMessage(file, version));
    }
    // Before any table of a new file: pages freed by a large delete can be
    // given back to the disk (incremental vacuum after emptying the protocol).
    if (create) result.execScript("PRAGMA auto_vacuum = INCREMENTAL;");
    result.execScript(
        "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA journal_size_limit = 4194304; "
        "PRAGMA foreign_keys = ON;");
    return result;
}

Statement Database::prepare(std::string_view sql) const {
    Statement st(db_, sql);
    if (sqlite3_stmt_readonly(st.handle()) == 0)
        throw std::logic_error("a statement that writes needs a writable connection: " + std::string(sql.substr(0, 60)));
    return st;
}

Statement Database::prepare(std::string_view sql) { return Statement(db_, sql); }

void Database::execScript(std::string_view sql) {
    if (db_ == nullptr) throw DbError("Нет подключения к базе данных");
    const std::string text(sql);
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        sqlite3_free(error);
        throw engineError(db_, rc);
    }
}

int Database::changes() const { return sqlite3_changes(db_); }

std::int64_t Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

bool Database::inTransaction() const { return db_ != nullptr && sqlite3_get_autocommit(db_) == 0; }

}  // namespace kmt3::db
