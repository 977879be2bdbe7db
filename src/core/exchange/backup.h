#pragma once

#include "core/db/database.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace kmt3::exchange {

// The backup archive of the database and its one entry.
inline constexpr const char* kBackupArchiveName = "dbkmt3.zip";
inline constexpr const char* kBackupEntryName = "dbkmt3.mdb";
// The largest database a backup holds and a restore takes. One institution
// with every row of the form filled in takes about 2 MB, so this is room for
// hundreds of branches; an entry that declares more is refused before
// anything is written to the disk, and a database that is larger is not
// backed up (it could not be restored).
inline constexpr std::uintmax_t kMaxRestoredBytes = std::uintmax_t{1024} * 1024 * 1024;

// What a backup wrote: the archive, and the earlier archive of the folder
// kept under a dated name (none when there was none).
struct BackupWritten {
    std::filesystem::path archive;
    std::optional<std::filesystem::path> earlier;
};

// "Копия БД КМТ-3 сформирована." with the folder, and where the earlier copy
// was kept (caption "Сообщение", information).
std::string backupWrittenMessage(const BackupWritten& written);
inline constexpr const char* kRestoredMessage = "Резервная копия БД восстановлена";
enum class RestoreOutcome {
    Restored,       // the database replaced; the one it replaced kept as "<database>.bak"
    RestoredFirst,  // no database was there: nothing was replaced or kept
    InUse,          // another connection holds the database: nothing was touched
};

// The question before a restore (caption "Сообщение", warning, Yes and No)
// and the message after it, which says where the database it replaced is
// (when there was one).
std::string restoreQuestion(const std::filesystem::path& archive, const std::filesystem::path& database);
std::string restoredMessage(const std::filesystem::path& database, RestoreOutcome outcome);
// Where a restore keeps the database it replaces.
std::filesystem::path replacedDatabaseFile(const std::filesystem::path& database);
inline constexpr const char* kNoBackupChosenMessage = "Файл dbkmt3.zip не выбран.";
inline constexpr const char* kRestoreInUseMessage =
    "Невозможно восстановить резервную копию БД.\n\rНаличие активных подключений к БД.";

// `MakeBackup`: a consistent copy of the open database, made by the
// engine's own backup from the connection (the last commit included),
// written to a private temporary file and packed as the entry "dbkmt3.mdb"
// of "dbkmt3.zip" in `folder`: no password, deflated; an existing archive
// keeps its other entries and is replaced only once complete. The earlier
// archive is not lost: a copy of it stays in the folder, named by the time
// it was written ("dbkmt3 2026-12-13 14-01-40.zip", a number added to the
// name of a second one written within the same second), so the newest copy is
// always "dbkmt3.zip" and every earlier one is there beside it; a backup
// that fails leaves no such copy. A file named "dbkmt3.zip" that is no
// archive (empty, damaged) is kept so and a new archive made in its place.
// A database larger than kMaxRestoredBytes is refused.
// Throws a Failure; the folder then holds what it held. The
// copy is made in a private folder beside the database
// ("DBKMT3.mdb.backup-XXXXXX"), which the next backup removes if a killed
// one left it.
BackupWritten makeBackup(const db::Database& db, const std::filesystem::path& folder,
                         const std::string& databasePassword);

// The name an archive written at this time is kept under.
std::string datedBackupName(std::time_t written);

// Puts the database `database` back from the entry "dbkmt3.mdb" (any case)
// of a backup archive. Every connection of this process to it must be
// closed first; while another one holds the lock file, or has the database
// file open (the engine's own locks on it, which a removed lock file does
// not take away), nothing is done (InUse), and nobody opens the database
// until this returns. The entry is
// extracted into a private temporary file beside the database and checked
// before it takes the database's place: it opens with the database
// password, has the form's tables and passes the engine's integrity check;
// otherwise Failure says why and the database stays as it was. The
// replacement is a rename, so the database is the old file or the new one
// whenever the program stops; the old one, where there was one
// (RestoredFirst when there was none), is kept once as
// "<database>.bak" (with every commit of its write-ahead log folded in),
// and a database that cannot be opened (damaged, or its log is) as it is,
// with its log beside it as "<database>.bak-wal"; a symbolic link where
// the engine keeps its log, index or journal ("-wal", "-shm", "-journal")
// is removed, never written through. The database that comes
// back gets the permissions of the one it replaces. An entry larger than
// kMaxRestoredBytes, or than the room on the disk, is refused before
// anything is written. Checked first: every table, column and stored query
// of the program is there.
RestoreOutcome restoreBackup(const std::filesystem::path& database, const std::filesystem::path& archive,
                             const std::string& databasePassword);

// Checks a database file as the restore does before it takes it: it opens
// with the password (and is of this program's schema version), has the
// form's tables and passes the engine's integrity check. Throws
// Failure saying what is wrong, naming the file as `shownAs`.
void checkRestorable(const std::filesystem::path& file, const std::string& databasePassword,
                     const std::string& shownAs);

}  // namespace kmt3::exchange
