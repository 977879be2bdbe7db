#include "core/exchange/backup.h"

#include "core/db/database.h"
#include "core/db/engine_error.h"
#include "core/db/lock_file.h"
#include "core/db/schema_check.h"
#include "core/db/sqlite.h"
#include "core/exchange/archive.h"
#include "core/form/codes.h"
#include "core/platform/disk_files.h"
#include "core/platform/event_log.h"
#include "core/platform/failure.h"
#include "core/platform/lockable_file.h"
#include "core/platform/paths.h"
#include "core/platform/private_files.h"
#include "core/platform/private_folder.h"
#include "core/platform/system_messages.h"
#include "core/platform/utf8_text.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace kmt3::exchange {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRestoreTag = ".restore-";

// A message that ends as a sentence does.
std::string sentence(std::string text) {
    if (!text.empty() && text.back() != '.') text += '.';
    return text;
}

fs::path withSuffix(const fs::path& file, const char* suffix) {
    fs::path named = file;
    return named += suffix;
}

// The lock file taken exclusively: no connection is open anywhere, and none
// opens until it is let go. The file stays: someone may be waiting on it.
class ExclusiveLock {
public:
    explicit ExclusiveLock(const fs::path& database) {
        try {
            file_ = db::LockFile::lockExclusively(database);
        } catch (const Failure& e) {
            if (e.kind() != FailureKind::Database) throw;
            throw Failure(FailureKind::Exchange, "Резервная копия БД не восстановлена: " + std::string(e.what()) + ".");
        }
    }
    bool held() const { return file_.valid(); }

private:
    LockableFile file_;
};

void syncPath(const fs::path& path) {
    std::error_code error;
    switch (syncFile(path, error)) {
    case SyncStep::None: return;
    case SyncStep::Open:
        throw Failure(FailureKind::Exchange,
                      "Не удалось открыть " + quotedPath(path) + ": " + systemErrorText(error) + ".");
    case SyncStep::Flush:
        throw Failure(FailureKind::Exchange,
                      "Не удалось записать на диск " + quotedPath(path) + ": " + systemErrorText(error) + ".");
    }
}

bool hasEntry(const fs::path& archive, std::string_view name) {
    for (const auto& entry : archiveEntryNames(archive)) {
        const std::string base = entry.substr(entry.find_last_of('/') == std::string::npos ? 0 : entry.find_last_of('/') + 1);
        if (equalsNoCase(base, name)) return true;
    }
    return false;
}

struct ConnectionClose {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};

// Commits still in the database's write-ahead log go into its file, so that
// neither the copy kept nor the file that comes in its place meets a log
// that is not its own. False when the database cannot be opened (damaged,
// or its log is): it is then kept together with its log.
bool foldWriteAheadLog(const fs::path& database, const std::string& password) {
    const fs::path wal = withSuffix(database, "-wal");
    std::error_code ec;
    if (fs::exists(wal, ec) && fs::file_size(wal, ec) > 0) {
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(toUtf8(database).c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        std::unique_ptr<sqlite3, ConnectionClose> conn(raw);
        if (rc == SQLITE_OK) rc = sqlite3_key(conn.get(), password.data(), static_cast<int>(password.size()));
        if (rc == SQLITE_OK) rc = sqlite3_exec(conn.get(), "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
        conn.reset();
        if (rc != SQLITE_OK || (fs::exists(wal, ec) && fs::file_size(wal, ec) > 0)) return false;
    }
    fs::remove(wal, ec);
    fs::remove(withSuffix(database, "-shm"), ec);
    return true;
}

// A second name for a file (a copy where the disk has no links), made whole
// on the disk. True when it is a link: the same file under two names.
bool linkOrCopy(const fs::path& from, const fs::path& to, const fs::path& shownAs, bool link = true) {
    std::error_code ec;
    fs::remove(to, ec);
    if (link) {
        fs::create_hard_link(from, to, ec);
        if (!ec) return true;
        ec.clear();
    }
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec)
        throw Failure(FailureKind::Exchange,
                      "Не удалось сохранить копию базы данных " + quotedPath(shownAs) + ": " + systemErrorText(ec) + ".");
    syncPath(to);
    return false;
}

// The database as it was, once: "<database>.bak", with every commit of its
// log folded in; or, when it cannot be opened (damaged, or its log is),
// as it is with its log beside it as "<database>.bak-wal". Both are given
// their second names before the engine is let near them (it may drop a log
// it cannot read), and made whole before they replace the copy kept
// before. Returns whether the log was folded in.
bool keepPrevious(const fs::path& database, const std::string& password) {
    const fs::path bak = withSuffix(database, ".bak");
    const fs::path wal = withSuffix(database, "-wal");
    const fs::path nextBak = withSuffix(database, ".bak.new");
    const fs::path nextWal = withSuffix(database, ".bak-wal.new");
    std::error_code ec;
    const bool linked = linkOrCopy(database, nextBak, bak);
    // A link (or another special file) where the engine keeps its log, its
    // index or its journal is none of the database's: the engine is not let
    // near them, and only a log that is a file of its own is kept.
    const bool foreignLog = db::journalNotAFile(database).has_value();
    const bool hasLog = fs::is_regular_file(fs::symlink_status(wal, ec)) && fs::file_size(wal, ec) > 0;
    // The log is copied: the engine may empty it where it lies.
    if (hasLog) linkOrCopy(wal, nextWal, bak, false);
    const bool folded = !foreignLog && foldWriteAheadLog(database, password);
    if (folded) {
        if (!linked) linkOrCopy(database, nextBak, bak);  // the copy with the log folded in
        fs::remove(nextWal, ec);
    }
    // A log left beside the old copy would be read into the new one.
    fs::remove(withSuffix(bak, "-wal"), ec);
    fs::remove(withSuffix(bak, "-shm"), ec);
    fs::rename(nextBak, bak, ec);
    if (!ec && !folded && hasLog) fs::rename(nextWal, withSuffix(bak, "-wal"), ec);
    if (ec)
        throw Failure(FailureKind::Exchange,
                      "Не удалось сохранить копию базы данных " + quotedPath(bak) + ": " + systemErrorText(ec) + ".");
    return folded;
}

// The database file in place, as much as the disk allows it to be said.
void syncDatabaseFolder(const fs::path& database) { syncFolder(folderOf(database)); }

// Room on the disk for a file of this size in the folder.
void requireRoom(const fs::path& folder, std::uintmax_t bytes, const std::string& what) {
    std::error_code ec;
    const auto space = fs::space(folder, ec);
    if (!ec && space.available < bytes)
        throw Failure(FailureKind::Exchange, "на диске нет места для " + what + " (нужно " +
                                                 std::to_string(bytes / (1024 * 1024) + 1) + " МБ, свободно " +
                                                 std::to_string(space.available / (1024 * 1024)) + " МБ)");
}

}  // namespace

void checkRestorable(const fs::path& file, const std::string& databasePassword, const std::string& shownAs) {
    const std::string named = "Файл «" + shownAs + "»";
    // The engine's sentences name the file by its path; the user knows it
    // by what it is.
    const auto reworded = [&](std::string message) {
        const std::string path = toUtf8(file);
        for (std::size_t at; (at = message.find(path)) != std::string::npos;) message.replace(at, path.size(), shownAs);
        return message;
    };
    try {
        auto db = db::Database::open(file, databasePassword);
        // Every table, column and stored query the program works with: a
        // backup without one would be restored and then fail at every use.
        if (const auto gaps = db::schemaGaps(db); !gaps.empty())
            throw Failure(FailureKind::Exchange, named + " не подходит программе: " + gaps.text() + ".");
        if (db.scalarInt("SELECT count(*) FROM T_Forms WHERE ID = ?1", 0, form::kFormId) == 0)
            throw Failure(FailureKind::Exchange,
                          named + " не содержит описания формы " + std::to_string(form::kFormId) + ".");
        db::Statement check = db.prepare("PRAGMA integrity_check");
        const std::string verdict = check.step() ? check.getText(0) : "";
        if (verdict != "ok")
            throw Failure(FailureKind::Exchange, named + " повреждён (проверка целостности базы данных не пройдена).");
    } catch (const Failure& e) {
        if (e.kind() != FailureKind::Database) throw;
        throw Failure(FailureKind::Exchange, reworded(e.what()));
    }
}

namespace {

RestoreOutcome restoreOnce(const fs::path& database, const fs::path& archive, const std::string& databasePassword) {
    const ExclusiveLock lock(database);
    if (!lock.held()) return RestoreOutcome::InUse;
    // A copy whose lock file was removed under it still has the database
    // open: the engine's own locks on the file say so.
    if (db::LockFile::engineLocksHeld(database)) return RestoreOutcome::InUse;

    const std::string refused = "Резервная копия БД не восстановлена: ";
    const std::string unchanged = "\r\nТекущая БД не изменена.";
    bool existed = false;
    try {
        if (!hasEntry(archive, kBackupEntryName))
            throw Failure(FailureKind::Exchange, "в архиве " + quotedPath(archive) + " нет файла " + kBackupEntryName +
                                                     ", это не резервная копия БД");
        // What a restore killed halfway left goes first.
        std::optional<PrivateFolder> folder;
        folder.emplace(database, kRestoreTag);
        const fs::path candidate = folder->path() / kBackupEntryName;
        const std::uintmax_t size = archiveEntrySize(archive, kBackupEntryName);
        if (size > kMaxRestoredBytes)
            throw Failure(FailureKind::Exchange,
                          "файл " + std::string(kBackupEntryName) + " архива " + quotedPath(archive) + " занимает " +
                              std::to_string(size / (1024 * 1024)) + " МБ, а база данных формы не бывает больше " +
                              std::to_string(kMaxRestoredBytes / (1024 * 1024)) + " МБ");
        requireRoom(folderOf(database), size, "базы данных из резервной копии");
        extractArchiveEntry(archive, kBackupEntryName, {}, candidate, kMaxRestoredBytes);
        checkRestorable(candidate, databasePassword, std::string(kBackupEntryName) + " архива " + quotedPath(archive));
        // The check's connection is closed: the file stands alone.
        std::error_code ec;
        if (fs::exists(withSuffix(candidate, "-wal"), ec) && fs::file_size(withSuffix(candidate, "-wal"), ec) > 0)
            throw Failure(FailureKind::Exchange, "проверенный файл не закрылся");
        // The database that comes back may be read and written by whoever
        // could the one it replaces.
        existed = fs::exists(database, ec);
        if (const std::error_code error = takePermissionsOf(database, candidate))
            throw Failure(FailureKind::Exchange,
                          "не удалось задать права файла " + quotedPath(candidate) + ": " + systemErrorText(error));
        syncPath(candidate);

        // A database that cannot be opened (what a crash leaves, and when a
        // backup is wanted most) is kept as it is, with its log.
        const bool folded = existed ? keepPrevious(database, databasePassword) : true;
        // No log or journal of the old file may meet the new one.
        for (const char* journal : {"-wal", "-shm", "-journal"}) fs::remove(withSuffix(database, journal), ec);
        if (fs::exists(withSuffix(database, "-wal"), ec))
            throw Failure(FailureKind::Exchange, "не удалось удалить журнал " + quotedPath(withSuffix(database, "-wal")));
        // One rename: the database is the old file or the new one, never a part.
        fs::rename(candidate, database, ec);
        if (ec) {
            const std::string why = systemErrorText(ec);
            // The old file stays: so does its log.
            if (!folded && fs::exists(withSuffix(database, ".bak-wal"), ec))
                fs::create_hard_link(withSuffix(database, ".bak-wal"), withSuffix(database, "-wal"), ec);
            throw Failure(FailureKind::Exchange, "не удалось заменить файл " + quotedPath(database) + ": " + why);
        }
    } catch (const std::runtime_error& e) {
        throw Failure(FailureKind::Exchange, refused + sentence(e.what()) + unchanged);
    }
    // The rename on the disk too; the database is in place whatever this says.
    syncDatabaseFolder(database);
    return existed ? RestoreOutcome::Restored : RestoreOutcome::RestoredFirst;
}

}  // namespace

RestoreOutcome restoreBackup(const fs::path& database, const fs::path& archive, const std::string& databasePassword) {
    try {
        const RestoreOutcome outcome = restoreOnce(database, archive, databasePassword);
        eventlog::record(eventlog::Event::Restore, archive,
                         outcome == RestoreOutcome::InUse ? "не восстановлена: база данных занята" : "восстановлена");
        return outcome;
    } catch (const std::exception& e) {
        eventlog::record(eventlog::Event::Restore, archive, std::string("ошибка: ") + e.what());
        throw;
    }
}

}  // namespace kmt3::exchange
