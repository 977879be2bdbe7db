/*
 * Turns the engine's failures into sentences for the user. engineError reads the connection's
 * message, main file name and system errno, and picks a sentence by the primary result code. The
 * folder's writability, the extended code and errno then choose between variants, and the numeric
 * code is appended. Failures of statements go to statementFailure, which recognises a few engine
 * message shapes and keeps the names they carry. The *Message functions build the same sentences
 * for checks made before the engine is asked.
 */
#include "core/db/engine_error.h"

#include "core/db/sqlite.h"
#include "core/platform/disk_files.h"
#include "core/platform/paths.h"

#include <cerrno>
#include <optional>
#include <string_view>

namespace kmt3::db {

namespace fs = std::filesystem;

namespace {

// A bare file name has an empty parent path and lives in the current folder, hence ".".
bool folderWritable(const fs::path& folder) {
    return mayWrite(folder.empty() ? fs::path(".") : folder);
}

// systemErrno 0 means the cause is unknown (SQLITE_FULL passes 0), so the sentence names both a
// full disk and the size limit. EFBIG or ENOSPC picks one of them, and any other errno gives a
// general write error.
std::string writeFailure(const fs::path& file, int systemErrno) {
    std::string why;
    if (systemErrno == EFBIG)
        why = "файл достиг наибольшего размера, разрешённого системой";
    else if (systemErrno == ENOSPC)
        why = "на диске нет места";
    else if (systemErrno == 0)
        why = "на диске нет места или файл достиг наибольшего размера, разрешённого системой";
    else
        why = "ошибка записи на диск";
    return "Не удалось записать в базу данных " + quotedPath(file) + ": " + why + ". Изменения не сохранены";
}

// The engine's text names what it could not find or what a row broke; the
// names are the database's own and stay, the words around them are said in
// Russian. Any other text (a trigger's own message included) is not the
// engine's English and is kept.
std::string statementFailure(const std::string& engine, int rc) {
    // Returns the rest of the text when it starts with prefix, else nullopt, e.g. "no such table:
    // T_X" with prefix "no such table: " gives "T_X".
    const auto after = [&](std::string_view prefix) -> std::optional<std::string> {
        if (engine.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
        return engine.substr(prefix.size());
    };
    if (const auto name = after("no such table: "))
        return "В базе данных нет таблицы " + *name + ": база данных не подходит этой версии программы";
    if (const auto name = after("no such column: "))  // "d.GR28": the alias of a statement's table goes
        return "В базе данных нет столбца " + name->substr(name->rfind('.') == std::string::npos ? 0 : name->rfind('.') + 1) +
               ": база данных не подходит этой версии программы";
    // E.g. "table T_INSTITUTION has no column named X" gives table "T_INSTITUTION" and column "X".
    if (const auto rest = after("table "); rest && rest->find(" has no column named ") != std::string::npos) {
        const auto at = rest->find(" has no column named ");
        return "В таблице " + rest->substr(0, at) + " базы данных нет столбца " +
               rest->substr(at + std::string_view(" has no column named ").size()) +
               ": база данных не подходит этой версии программы";
    }
    if (const auto names = after("UNIQUE constraint failed: "))
        return "Такая запись уже есть в базе данных (совпадают значения " + *names + ")";
    if (const auto names = after("NOT NULL constraint failed: ")) return "Не заполнено обязательное поле " + *names;
    // This is a prefix match: the engaged optional, even when the rest is empty, is all that is
    // tested.
    if (after("FOREIGN KEY constraint failed"))
        return "Запись ссылается на учреждение, которого нет в базе данных, или на неё ссылаются другие записи";
    if (after("CHECK constraint failed")) return "Значение не подходит для поля базы данных";
    // A constraint failure whose text differs from the engine's generic text for its code, such as
    // a message raised by a trigger, is shown as it stands.
    if ((rc & 0xff) == SQLITE_CONSTRAINT && engine != sqlite3_errstr(rc)) return engine;
    // Any other engine text is replaced by a general sentence, so the engine's English never
    // reaches the user.
    return "Ошибка базы данных при выполнении запроса";
}

}  // namespace

std::string notADatabaseMessage(const fs::path& file) {
    return "Файл " + quotedPath(file) + " не является базой данных программы или зашифрован другим паролем";
}

std::string readOnlyFileMessage(const fs::path& file) {
    return "Файл базы данных " + quotedPath(file) +
           " доступен только для чтения. Программе нужно записывать в него: разрешите запись в файл";
}

std::string readOnlyFolderMessage(const fs::path& folder) {
    return "Папка " + quotedPath(folder) +
           " недоступна для записи. Рядом с базой данных программа создаёт её служебные файлы (журнал, "
           "файл блокировки dbkmt3.ldb): разрешите запись в папку";
}

std::string databaseInUseMessage(const fs::path& file) {
    return "База данных " + quotedPath(file) +
           " используется другой копией программы (например, идёт создание или восстановление резервной "
           "копии). Дождитесь окончания и повторите действие";
}

std::string databaseBusyMessage(const fs::path& file) {
    return "База данных " + quotedPath(file) +
           " занята: в неё записывает другая копия программы, и за время ожидания она не закончила. "
           "Повторите действие позже";
}

std::string databaseReplacedMessage(const fs::path& file) {
    return "Файл базы данных " + quotedPath(file) +
           " заменён или удалён, пока программа работала с ним (например, другая копия программы восстановила "
           "резервную копию). Изменение не сохранено. Закройте программу и откройте базу данных заново";
}

Failure engineError(sqlite3* db, int rc) {
    // Without a connection only the code's generic text is available, with no file name and errno
    // 0.
    const std::string engine = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const char* name = db != nullptr ? sqlite3_db_filename(db, "main") : nullptr;
    const fs::path file = name != nullptr ? fromUtf8(name) : fs::path();
    const int systemErrno = db != nullptr ? sqlite3_system_errno(db) : 0;
    std::string sentence;
    // The low byte is the primary code of an extended one, e.g. SQLITE_IOERR_WRITE (778) gives
    // SQLITE_IOERR (10).
    switch (rc & 0xff) {
    case SQLITE_NOTADB: sentence = notADatabaseMessage(file); break;
    case SQLITE_CORRUPT:
        sentence = "Файл базы данных " + quotedPath(file) + " повреждён. Восстановите его из резервной копии";
        break;
    case SQLITE_READONLY: sentence = readOnlyFileMessage(file); break;
    case SQLITE_CANTOPEN:
        // An unopenable file in a folder that cannot be written is blamed on the folder; otherwise
        // the sentence only says the file did not open.
        sentence = !folderWritable(file.parent_path()) ? readOnlyFolderMessage(file.parent_path())
                                                        : "Не удалось открыть файл базы данных " + quotedPath(file);
        break;
    case SQLITE_FULL: sentence = writeFailure(file, 0); break;
    case SQLITE_IOERR: {
        // The connection's extended code is used because rc may carry only the primary code.
        const int extended = db != nullptr ? sqlite3_extended_errcode(db) : rc;
        // Write, sync, truncate and shared-memory size errors, or an errno of a full disk or an
        // oversized file, count as a failed write; any other I/O error is reported as a read
        // error.
        const bool writing = extended == SQLITE_IOERR_WRITE || extended == SQLITE_IOERR_FSYNC ||
                             extended == SQLITE_IOERR_TRUNCATE || extended == SQLITE_IOERR_SHMSIZE ||
                             systemErrno == EFBIG || systemErrno == ENOSPC;
        sentence = writing ? writeFailure(file, systemErrno)
                           : "Ошибка чтения файла базы данных " + quotedPath(file);
        break;
    }
    case SQLITE_BUSY:
    case SQLITE_LOCKED: sentence = databaseBusyMessage(file); break;
    case SQLITE_NOMEM: sentence = "Недостаточно памяти для работы с базой данных"; break;
    case SQLITE_CONSTRAINT:
        // The commit hook's constraint code is taken as the file having been replaced under the
        // connection; any other constraint goes through the message text.
        sentence = db != nullptr && sqlite3_extended_errcode(db) == SQLITE_CONSTRAINT_COMMITHOOK
                       ? databaseReplacedMessage(file)
                       : statementFailure(engine, rc);
        break;
    default: sentence = statementFailure(engine, rc); break;
    }
    // The engine's code, not its English, for support.
    return Failure(FailureKind::Database, sentence + " (код " + std::to_string(rc) + ")", rc);
}

}  // namespace kmt3::db
