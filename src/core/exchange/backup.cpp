#include "core/exchange/backup.h"

#include "core/db/database_copy.h"
#include "core/exchange/archive.h"
#include "core/platform/date_text.h"
#include "core/platform/event_log.h"
#include "core/platform/failure.h"
#include "core/platform/paths.h"
#include "core/platform/private_folder.h"

#include <chrono>
#include <ctime>
#include <stdexcept>

namespace kmt3::exchange {

namespace fs = std::filesystem;

std::string backupWrittenMessage(const BackupWritten& written) {
    std::string text = "Копия БД КМТ-3 сформирована.\r\nПроверьте наличие файла dbkmt3.zip в папке\r\n" +
                       toUtf8(written.archive.parent_path());
    if (written.earlier)
        text += "\r\nПредыдущая копия сохранена в той же папке как «" + toUtf8(written.earlier->filename()) + "».";
    return text;
}

std::string datedBackupName(std::time_t written) {
    const std::tm local = localTime(written);
    char name[64];
    std::strftime(name, sizeof name, "dbkmt3 %Y-%m-%d %H-%M-%S.zip", &local);
    return name;
}

std::string restoreQuestion(const fs::path& archive, const fs::path& database) {
    return "Восстановить резервную копию БД из файла\r\n" + toUtf8(archive) +
           "?\r\nВсе данные БД будут заменены данными копии. Текущая БД будет сохранена в файле\r\n" +
           toUtf8(replacedDatabaseFile(database));
}

std::string restoredMessage(const fs::path& database, RestoreOutcome outcome) {
    if (outcome != RestoreOutcome::Restored) return kRestoredMessage;
    return std::string(kRestoredMessage) + "\r\nПрежняя БД сохранена в файле\r\n" + toUtf8(replacedDatabaseFile(database));
}

fs::path replacedDatabaseFile(const fs::path& database) {
    fs::path bak = database;
    bak += ".bak";
    return bak;
}

namespace {

// A copy of the folder's archive, named by the time it was written.
std::optional<fs::path> keepEarlier(const fs::path& archive) {
    std::error_code ec;
    // A link there is refused by the writing: it is no earlier copy.
    if (!fs::is_regular_file(fs::symlink_status(archive, ec))) return std::nullopt;
    const auto written = fs::last_write_time(archive, ec);
    if (ec)
        throw Failure(FailureKind::Exchange,
                      "Не удалось прочитать время записи файла «" + toUtf8(archive) + "»: " + ec.message());
    // The file clock's time as the system clock's, by their distance now.
    const auto onSystemClock = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        written - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
    const std::string name = datedBackupName(std::chrono::system_clock::to_time_t(onSystemClock));
    // Two copies made within one second: the second name gets a number.
    fs::path kept = archive.parent_path() / name;
    for (int n = 2; fs::exists(kept, ec) || fs::is_symlink(kept, ec); ++n)
        kept = archive.parent_path() / (name.substr(0, name.size() - 4) + " (" + std::to_string(n) + ").zip");
    if (!fs::copy_file(archive, kept, fs::copy_options::none, ec) || ec)
        throw Failure(FailureKind::Exchange,
                      "Резервная копия БД не создана: не удалось сохранить предыдущую копию как «" + toUtf8(kept) +
                          "»: " + ec.message());
    // The copy keeps the time the archive was written.
    fs::last_write_time(kept, written, ec);
    return kept;
}

fs::path backupOnce(const db::Database& db, const fs::path& folder, const std::string& databasePassword) {
    const auto bytes = static_cast<std::uintmax_t>(db.scalarInt("PRAGMA page_count", 0)) *
                       static_cast<std::uintmax_t>(db.scalarInt("PRAGMA page_size", 0));
    if (bytes > kMaxRestoredBytes)
        throw Failure(FailureKind::Exchange, "Резервная копия БД не создана: база данных занимает " +
                                                 std::to_string(bytes / (1024 * 1024)) +
                                                 " МБ, а восстановить программа может базу не "
                                                 "больше " +
                                                 std::to_string(kMaxRestoredBytes / (1024 * 1024)) + " МБ.");
    // The copy is made beside the database, whose folder has room for it,
    // and leaves with its folder whatever happens.
    const PrivateFolder temporary = [&] {
        try {
            return PrivateFolder(db.path(), ".backup-");
        } catch (const Failure& e) {
            throw Failure(FailureKind::Exchange, e.what());
        }
    }();
    const fs::path copy = temporary.path() / kBackupEntryName;
    db::copyDatabase(db, copy, databasePassword);
    const fs::path archive = folder / kBackupArchiveName;
    writeArchiveFileEntry(archive, kBackupEntryName, copy);
    return archive;
}

}  // namespace

BackupWritten makeBackup(const db::Database& db, const fs::path& folder, const std::string& databasePassword) {
    try {
        BackupWritten written;
        written.earlier = keepEarlier(folder / kBackupArchiveName);
        try {
            written.archive = backupOnce(db, folder, databasePassword);
        } catch (...) {
            // The archive stayed as it was: its copy would only be one more
            // file each time a backup fails.
            std::error_code ec;
            if (written.earlier) fs::remove(*written.earlier, ec);
            throw;
        }
        eventlog::record(eventlog::Event::Backup, written.archive, "создана");
        return written;
    } catch (const std::exception& e) {
        eventlog::record(eventlog::Event::Backup, folder / kBackupArchiveName, std::string("ошибка: ") + e.what());
        throw;
    }
}

}  // namespace kmt3::exchange
