#include "core/db/engine_error.h"

#include "core/db/sqlite.h"
#include "core/platform/paths.h"

#include <cerrno>

#include <unistd.h>

namespace kmt3::db {

namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path& path) { return "«" + toUtf8(path) + "»"; }

bool folderWritable(const fs::path& folder) {
    return ::access((folder.empty() ? fs::path(".") : folder).c_str(), W_OK) == 0;
}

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
    return "Не удалось записать в базу данных " + quoted(file) + ": " + why + ". Изменения не сохранены";
}

}  // namespace

std::string notADatabaseMessage(const fs::path& file) {
    return "Файл " + quoted(file) + " не является базой данных программы или зашифрован другим паролем";
}

std::string readOnlyFileMessage(const fs::path& file) {
    return "Файл базы данных " + quoted(file) +
           " доступен только для чтения. Программе нужно записывать в него: разрешите запись в файл";
}

std::string readOnlyFolderMessage(const fs::path& folder) {
    return "Папка " + quoted(folder) +
           " недоступна для записи. Рядом с базой данных программа создаёт её служебные файлы (журнал, "
           "файл блокировки dbkmt3.ldb): разрешите запись в папку";
}

std::string databaseInUseMessage(const fs::path& file) {
    return "База данных " + quoted(file) +
           " используется другой копией программы (например, идёт создание или восстановление резервной "
           "копии). Дождитесь окончания и повторите действие";
}

DbError engineError(sqlite3* db, int rc) {
    const std::string engine = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const char* name = db != nullptr ? sqlite3_db_filename(db, "main") : nullptr;
    const fs::path file = name != nullptr ? fromUtf8(name) : fs::path();
    const int systemErrno = db != nullptr ? sqlite3_system_errno(db) : 0;
    std::string sentence;
    switch (rc & 0xff) {
    case SQLITE_NOTADB: sentence = notADatabaseMessage(file); break;
    case SQLITE_CORRUPT:
        sentence = "Файл базы данных " + quoted(file) + " повреждён. Восстановите его из резервной копии";
        break;
    case SQLITE_READONLY: sentence = readOnlyFileMessage(file); break;
    case SQLITE_CANTOPEN:
        sentence = !folderWritable(file.parent_path()) ? readOnlyFolderMessage(file.parent_path())
                                                        : "Не удалось открыть файл базы данных " + quoted(file);
        break;
    case SQLITE_FULL: sentence = writeFailure(file, 0); break;
    case SQLITE_IOERR: {
        const int extended = db != nullptr ? sqlite3_extended_errcode(db) : rc;
        const bool writing = extended == SQLITE_IOERR_WRITE || extended == SQLITE_IOERR_FSYNC ||
                             extended == SQLITE_IOERR_TRUNCATE || extended == SQLITE_IOERR_SHMSIZE ||
                             systemErrno == EFBIG || systemErrno == ENOSPC;
        sentence = writing ? writeFailure(file, systemErrno)
                           : "Ошибка чтения файла базы данных " + quoted(file);
        break;
    }
    case SQLITE_BUSY:
    case SQLITE_LOCKED: sentence = databaseInUseMessage(file); break;
    case SQLITE_NOMEM: sentence = "Недостаточно памяти для работы с базой данных"; break;
    default: return DbError(engine, rc);
    }
    return DbError(sentence + " (" + engine + ")", rc);
}

}  // namespace kmt3::db
