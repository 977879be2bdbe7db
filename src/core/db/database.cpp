#include "core/db/database.h"

#include "core/db/engine_error.h"
#include "core/db/sqlite.h"
#include "core/platform/disk_files.h"
#include "core/platform/failure.h"
#include "core/platform/paths.h"
#include "core/platform/private_files.h"
#include "core/platform/system_messages.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace kmt3::db {

namespace fs = std::filesystem;

void Database::Closer::operator()(sqlite3* handle) noexcept {
    sqlite3_close_v2(handle);
    lock.release();
}

void Database::close() {
    db_.reset();
    // Held without a connection only while opening one failed.
    db_.get_deleter().lock.release();
}

Database Database::open(const fs::path& file, const std::string& password, OpenOptions options) {
    return openWith(file, password, false, std::move(options));
}

Database Database::create(const fs::path& file, const std::string& password) {
    return openWith(file, password, true, {});
}

int Database::BusyWait::retry(void* self, int count) {
    auto* wait = static_cast<BusyWait*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) {
        wait->since = now;
        if (!wait->heldOff && wait->options.waiting) wait->options.waiting();
    }
    const auto left = wait->options.busyWait - std::chrono::duration_cast<std::chrono::milliseconds>(now - wait->since);
    if (wait->heldOff || left <= std::chrono::milliseconds::zero()) return 0;
    // Short tries first, as the engine's own timeout does, then every 50 ms.
    const auto pause = std::min<std::chrono::milliseconds>(left,
                                                           std::chrono::milliseconds(std::min(1 + count * 5, 50)));
    sqlite3_sleep(static_cast<int>(pause.count()));
    return 1;
}

// Holds the busy wait off for a step that must never wait.
class Database::NoWait {
public:
    explicit NoWait(BusyWait& wait) : wait_(wait) { wait_.heldOff = true; }
    ~NoWait() { wait_.heldOff = false; }
    NoWait(const NoWait&) = delete;
    NoWait& operator=(const NoWait&) = delete;

private:
    BusyWait& wait_;
};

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

bool writable(const fs::path& path) { return mayWrite(path); }

// Before every commit: the path still names the file this connection has
// open. A file replaced under a running copy (a restore elsewhere) or
// removed takes no more changes: they would go into a file nobody opens
// again, and the user would be told they were saved. The engine's own
// question to its file system layer; the commit turns into a rollback.
int refuseCommitToMovedFile(void* handle) {
    int moved = 0;
    if (sqlite3_file_control(static_cast<sqlite3*>(handle), "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK)
        return 0;
    return moved != 0 ? 1 : 0;
}

}  // namespace

std::optional<fs::path> journalNotAFile(const fs::path& database) {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        fs::path journal = database;
        journal += suffix;
        std::error_code ec;
        const auto status = fs::symlink_status(journal, ec);
        if (fs::exists(status) && !fs::is_regular_file(status)) return journal;
    }
    return std::nullopt;
}

Database Database::openWith(const fs::path& file, const std::string& password, bool create, OpenOptions options) {
    if (password.empty()) throw Failure(FailureKind::Database, std::string(kEmptyPasswordMessage));
    if (password.find('\0') != std::string::npos)
        throw Failure(FailureKind::Database, std::string(kNulPasswordMessage));
    std::error_code ec;
    if (!create && !fs::is_regular_file(file, ec))
        throw Failure(FailureKind::Database, "Не найден файл базы данных " + quotedPath(file));
    if (create && fs::exists(fs::symlink_status(file, ec)))
        throw Failure(FailureKind::Database, "Файл базы данных уже существует: " + quotedPath(file));
    const fs::path folder = folderOf(file);
    // The engine would open a read-only file for reading only and fail on the
    // first write; the write-ahead log and the lock file live in the folder.
    if (!create && !writable(file)) throw Failure(FailureKind::Database, readOnlyFileMessage(file), SQLITE_READONLY);
    if (!writable(folder)) throw Failure(FailureKind::Database, readOnlyFolderMessage(folder), SQLITE_CANTOPEN);
    // The engine writes its log beside the file, and through a link standing
    // there into whatever file the link names: it is refused, as a link at
    // the name of kmt3.log is.
    if (const auto journal = journalNotAFile(file))
        throw Failure(FailureKind::Database,
                      "База данных " + quotedPath(file) + " не открыта: рядом с ней " + quotedPath(*journal) +
                          (fs::is_symlink(fs::symlink_status(*journal, ec)) ? " — символическая ссылка"
                                                                            : " — не обычный файл") +
                          ", а движок базы данных записывает туда свой журнал и записал бы его в другой файл. "
                          "Удалите " + quotedPath(*journal) + " и откройте базу данных снова",
                      SQLITE_CANTOPEN);

    // A new database is its user's alone; the engine gives its log files
    // the permissions of the database file.
    if (create) {
        try {
            createPrivateFile(file);
        } catch (const Failure& e) {
            throw Failure(FailureKind::Database, e.what(), SQLITE_CANTOPEN);
        }
    }
    Database result;
    result.path_ = file;
    // While a backup or restore holds the lock, the file is not read.
    LockFile lock(file);
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(toUtf8(file).c_str(), &handle, flags, nullptr);
    // A handle comes back even when opening failed; it is closed all the same.
    result.db_ = std::unique_ptr<sqlite3, Closer>(handle, Closer{std::move(lock)});
    if (rc != SQLITE_OK) {
        if (handle == nullptr)
            throw Failure(FailureKind::Database, "Не удалось открыть файл базы данных " + quotedPath(file), rc);
        throw engineError(handle, rc);
    }
    rc = sqlite3_key(handle, password.data(), static_cast<int>(password.size()));
    if (rc != SQLITE_OK) throw engineError(handle, rc);
    result.busy_ = std::make_unique<BusyWait>(BusyWait{std::move(options), {}, false});
    sqlite3_busy_handler(handle, &BusyWait::retry, result.busy_.get());
    sqlite3_extended_result_codes(handle, 0);
    sqlite3_commit_hook(handle, refuseCommitToMovedFile, handle);

    // The key is only tried on the first read: a wrong password or a file
    // that is not a database fails here.
    result.execScript("SELECT count(*) FROM sqlite_master;");
    if (!create) {
        const auto version = result.scalarInt("PRAGMA user_version", 0);
        if (version != kSchemaVersion) throw Failure(FailureKind::Database, schemaVersionMessage(file, version));
    }
    // Before any table of a new file: pages freed by a large delete can be
    // given back to the disk (incremental vacuum after emptying the protocol).
    if (create) result.execScript("PRAGMA auto_vacuum = INCREMENTAL;");
    result.execScript(
        "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA journal_size_limit = " +
        std::to_string(kLogSizeKept) + "; PRAGMA foreign_keys = ON;");
    return result;
}

Statement Database::prepare(std::string_view sql) const {
    Statement st(db_.get(), sql);
    if (sqlite3_stmt_readonly(st.handle()) == 0)
        throw std::logic_error("a statement that writes needs a writable connection: " + std::string(sql.substr(0, 60)));
    return st;
}

Statement Database::prepare(std::string_view sql) { return Statement(db_.get(), sql); }

void Database::execScript(std::string_view sql) {
    if (db_ == nullptr) throw Failure(FailureKind::Database, "Нет подключения к базе данных");
    const std::string text(sql);
    char* error = nullptr;
    const int rc = sqlite3_exec(db_.get(), text.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        sqlite3_free(error);
        throw engineError(db_.get(), rc);
    }
}

bool Database::emptyLargeLog() {
    if (db_ == nullptr) throw Failure(FailureKind::Database, "Нет подключения к базе данных");
    fs::path log = path_;
    log += "-wal";
    std::error_code ec;
    const auto size = fs::file_size(log, ec);
    if (ec || size <= kLogSizeKept) return false;
    const int rc = [&] {
        const NoWait noWait(*busy_);
        return sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }();
    // Another connection reads, or this one is inside a transaction.
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) return false;
    if (rc != SQLITE_OK) throw engineError(db_.get(), rc);
    restartLog();
    return true;
}

void Database::restartLog() {
    const int rc = [&] {
        const NoWait noWait(*busy_);
        return sqlite3_exec(db_.get(), "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
    }();
    if (rc != SQLITE_OK) return;
    try {
        const auto version = scalarInt("PRAGMA user_version", 0);
        execScript("PRAGMA user_version = " + std::to_string(version) + "; COMMIT;");
    } catch (...) {
        if (inTransaction()) sqlite3_exec(db_.get(), "ROLLBACK;", nullptr, nullptr, nullptr);
        throw;
    }
}

int Database::changes() const { return sqlite3_changes(db_.get()); }

std::int64_t Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_.get()); }

bool Database::inTransaction() const { return db_ != nullptr && sqlite3_get_autocommit(db_.get()) == 0; }

}  // namespace kmt3::db
