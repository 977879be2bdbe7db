#include "core/exchange/backup.h"

#include "core/db/database_copy.h"
#include "core/exchange/archive.h"
#include "core/exchange/exchange_error.h"
#include "core/platform/event_log.h"
#include "core/platform/paths.h"
#include "core/platform/private_folder.h"

#include <stdexcept>

namespace kmt3::exchange {

namespace fs = std::filesystem;

std::string backupWrittenMessage(const fs::path& folder) {
    return "Копия БД КМТ-3 сформирована.\r\nПроверьте наличие файла dbkmt3.zip в папке\r\n" + toUtf8(folder);
}

namespace {

fs::path backupOnce(const db::Database& db, const fs::path& folder, const std::string& databasePassword) {
    const auto bytes = static_cast<std::uintmax_t>(db.scalarInt("PRAGMA page_count", 0)) *
                       static_cast<std::uintmax_t>(db.scalarInt("PRAGMA page_size", 0));
    if (bytes > kMaxRestoredBytes)
        throw ExchangeError("Резервная копия БД не создана: база данных занимает " +
                            std::to_string(bytes / (1024 * 1024)) + " МБ, а восстановить программа может базу не "
                            "больше " + std::to_string(kMaxRestoredBytes / (1024 * 1024)) + " МБ.");
    // The copy is made beside the database, whose folder has room for it,
    // and leaves with its folder whatever happens.
    const PrivateFolder temporary = [&] {
        try {
            return PrivateFolder(db.path(), ".backup-");
        } catch (const std::runtime_error& e) {
            throw ExchangeError(e.what());
        }
    }();
    const fs::path copy = temporary.path() / kBackupEntryName;
    db::copyDatabase(db, copy, databasePassword);
    const fs::path archive = folder / kBackupArchiveName;
    writeArchiveFileEntry(archive, kBackupEntryName, copy);
    return archive;
}

}  // namespace

fs::path makeBackup(const db::Database& db, const fs::path& folder, const std::string& databasePassword) {
    try {
        fs::path archive = backupOnce(db, folder, databasePassword);
        eventlog::record(eventlog::Event::Backup, archive, "создана");
        return archive;
    } catch (const std::exception& e) {
        eventlog::record(eventlog::Event::Backup, folder / kBackupArchiveName, std::string("ошибка: ") + e.what());
        throw;
    }
}

}  // namespace kmt3::exchange
