#include "core/exchange/backup.h"

#include "core/db/db_error.h"
#include "core/db/lock_file.h"
#include "core/db/sqlite.h"
#include "core/exchange/archive.h"
#include "core/exchange/exchange_error.h"
#include "core/form/codes.h"
#include "core/platform/paths.h"
#include "core/platform/private_folder.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <strings.h>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kmt3::exchange {

namespace fs = std::filesystem;

namespace {

// The tables of the form the program cannot work without.
constexpr std::array<std::string_view, 14> kFormTables = {
    "T_TYPE_DB",   "T_INSTITUTION",       "T_DATA",   "T_Forms",         "T_SECTION", "T_SECTION_Appendix",
    "T_Form_Row",  "T_Form_Col",          "T_Form_Col_Appendix", "T_Cell_ReadOnly", "T_VO",      "T_ERROR",
    "T_REGION",    "T_TITUL_TYPE",
};

std::string systemError() { return std::strerror(errno); }

constexpr const char* kRestoreTag = ".restore-";

// A message that ends as a sentence does.
std::string sentence(std::string text) {
    if (!text.empty() && text.back() != '.') text += '.';
    return text;
}

fs::path withSuffix(const fs::path& file, const char* suffix) { return fs::path(file.string() + suffix); }

fs::path folderOf(const fs::path& file) { return file.parent_path().empty() ? fs::path(".") : file.parent_path(); }

// The lock file taken exclusively: no connection is open anywhere, and none
// opens until it is let go. The file stays: someone may be waiting on it.
class ExclusiveLock {
public:
    explicit ExclusiveLock(const fs::path& database) {
        const fs::path path = db::LockFile::pathFor(database);
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0)
            throw ExchangeError("Не удалось открыть файл блокировки " + toUtf8(path) + ": " + systemError() + ".");
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~ExclusiveLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// What a restore killed halfway left beside the database.
void removeLeftovers(const fs::path& database) {
    const std::string prefix = PrivateFolder::prefix(database, kRestoreTag);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folderOf(database), ec))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) fs::remove_all(entry.path(), ec);
}

void syncPath(const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) throw ExchangeError("Не удалось открыть " + toUtf8(path) + ": " + systemError() + ".");
    const int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (rc != 0) throw ExchangeError("Не удалось записать на диск " + toUtf8(path) + ": " + std::strerror(error) + ".");
}

bool hasEntry(const fs::path& archive, std::string_view name) {
    for (const auto& entry : archiveEntryNames(archive)) {
        const std::string base = entry.substr(entry.find_last_of('/') == std::string::npos ? 0 : entry.find_last_of('/') + 1);
        if (base.size() == name.size() && strncasecmp(base.data(), name.data(), name.size()) == 0) return true;
    }
    return false;
}

struct ConnectionClose {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};

// Commits still in the database's write-ahead log go into its file, so that
// neither the copy kept nor the file that comes in its place meets a log
// that is not its own.
void foldWriteAheadLog(const fs::path& database, const std::string& password) {
    const fs::path wal = withSuffix(database, "-wal");
    std::error_code ec;
    if (fs::exists(wal, ec) && fs::file_size(wal, ec) > 0) {
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(toUtf8(database).c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        std::unique_ptr<sqlite3, ConnectionClose> conn(raw);
        if (rc == SQLITE_OK) rc = sqlite3_key(conn.get(), password.data(), static_cast<int>(password.size()));
        if (rc == SQLITE_OK) rc = sqlite3_exec(conn.get(), "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
        const std::string message = raw != nullptr ? sqlite3_errmsg(raw) : "";
        conn.reset();
        if (rc != SQLITE_OK || (fs::exists(wal, ec) && fs::file_size(wal, ec) > 0))
            throw ExchangeError("Не удалось перенести журнал " + toUtf8(wal) + " в файл базы данных" +
                                (message.empty() ? std::string() : ": " + message) + ".");
    }
    fs::remove(wal, ec);
    fs::remove(withSuffix(database, "-shm"), ec);
}

// The database as it was, once: "<database>.bak", made whole before it
// replaces the one kept before.
void keepPrevious(const fs::path& database) {
    const fs::path bak = withSuffix(database, ".bak");
    const fs::path next = withSuffix(database, ".bak.new");
    std::error_code ec;
    fs::remove(next, ec);
    fs::create_hard_link(database, next, ec);
    if (ec) {
        ec.clear();
        fs::copy_file(database, next, fs::copy_options::overwrite_existing, ec);
        if (ec) throw ExchangeError("Не удалось сохранить копию базы данных " + toUtf8(bak) + ": " + ec.message() + ".");
        syncPath(next, O_RDONLY);
    }
    // A log left beside the old copy would be read into the new one.
    fs::remove(withSuffix(bak, "-wal"), ec);
    fs::remove(withSuffix(bak, "-shm"), ec);
    fs::rename(next, bak, ec);
    if (ec) throw ExchangeError("Не удалось сохранить копию базы данных " + toUtf8(bak) + ": " + ec.message() + ".");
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
        std::string missing;
        for (const auto table : kFormTables)
            if (db.scalarInt("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE", 0,
                             std::string(table)) == 0)
                missing += (missing.empty() ? "" : ", ") + std::string(table);
        if (!missing.empty()) throw ExchangeError(named + " не содержит таблиц формы: " + missing + ".");
        if (db.scalarInt("SELECT count(*) FROM T_Forms WHERE ID = ?1", 0, form::kFormId) == 0)
            throw ExchangeError(named + " не содержит описания формы " + std::to_string(form::kFormId) + ".");
        db::Statement check = db.prepare("PRAGMA integrity_check");
        const std::string verdict = check.step() ? check.getText(0) : "";
        if (verdict != "ok") throw ExchangeError(named + " повреждён (" + verdict + ").");
    } catch (const db::DbError& e) {
        throw ExchangeError(reworded(e.what()));
    }
}

RestoreOutcome restoreBackup(const fs::path& database, const fs::path& archive, const std::string& databasePassword) {
    const ExclusiveLock lock(database);
    if (!lock.held()) return RestoreOutcome::InUse;
    removeLeftovers(database);

    const std::string refused = "Резервная копия БД не восстановлена: ";
    const std::string unchanged = "\r\nТекущая БД не изменена.";
    try {
        if (!hasEntry(archive, kBackupEntryName))
            throw ExchangeError("в архиве " + toUtf8(archive) + " нет файла " + kBackupEntryName +
                                ", это не резервная копия БД");
        std::optional<PrivateFolder> folder;
        folder.emplace(database, kRestoreTag);
        const fs::path candidate = folder->path() / kBackupEntryName;
        extractArchiveEntry(archive, kBackupEntryName, {}, candidate, kMaxRestoredBytes);
        checkRestorable(candidate, databasePassword, std::string(kBackupEntryName) + " архива " + toUtf8(archive));
        // The check's connection is closed: the file stands alone.
        std::error_code ec;
        if (fs::exists(withSuffix(candidate, "-wal"), ec) && fs::file_size(withSuffix(candidate, "-wal"), ec) > 0)
            throw ExchangeError("проверенный файл не закрылся");
        syncPath(candidate, O_RDONLY);

        if (fs::exists(database, ec)) {
            foldWriteAheadLog(database, databasePassword);
            keepPrevious(database);
        } else {
            // A log without its file belongs to nothing and must not meet the new one.
            fs::remove(withSuffix(database, "-wal"), ec);
            fs::remove(withSuffix(database, "-shm"), ec);
        }
        // One rename: the database is the old file or the new one, never a part.
        fs::rename(candidate, database, ec);
        if (ec) throw ExchangeError("не удалось заменить файл " + toUtf8(database) + ": " + ec.message());
    } catch (const std::runtime_error& e) {
        throw ExchangeError(refused + sentence(e.what()) + unchanged);
    }
    // The rename on the disk too; the database is in place whatever this says.
    if (const int fd = ::open(folderOf(database).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return RestoreOutcome::Restored;
}

}  // namespace kmt3::exchange
