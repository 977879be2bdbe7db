/*
 * Turns a failed system call's error into a Russian phrase followed by its number. phrase() maps
 * errno values to text, and systemErrorText builds "phrase (код N)", with a generic phrase as the
 * fallback. On Windows a system error code is first mapped to the nearest errno value to pick the
 * phrase, while the number shown stays the Windows one. lastSystemError captures errno or the last
 * error as an error_code whose category tells systemErrorText which path to take.
 */
#include "core/platform/system_messages.h"

#include "core/platform/paths.h"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kmt3 {

namespace {

// Null for any value without a phrase. The cases under #ifdef are there only where the platform
// defines those names.
const char* phrase(int e) {
    switch (e) {
    case EPERM: return "операция не разрешена";
    case ENOENT: return "файл или папка не найдены";
    case EINTR: return "операция прервана";
    case EIO: return "ошибка ввода-вывода на диске";
    case ENXIO:
    case ENODEV: return "устройство не найдено";
    case EBADF: return "файл не открыт";
    case EAGAIN: return "ресурс временно недоступен";
    case ENOMEM: return "недостаточно памяти";
    case EACCES: return "нет прав доступа";
    case EBUSY: return "файл или устройство заняты";
    case EEXIST: return "файл или папка с таким именем уже существуют";
    case EXDEV: return "файл нельзя перенести на другой диск переименованием";
    case ENOTDIR: return "часть пути не является папкой";
    case EISDIR: return "это папка, а не файл";
    case EINVAL: return "недопустимое значение";
    case ENFILE:
    case EMFILE: return "открыто слишком много файлов";
#ifdef ETXTBSY
    case ETXTBSY: return "файл занят";
#endif
    case EFBIG: return "файл достиг наибольшего размера, разрешённого системой";
    case ENOSPC: return "на диске нет места";
    case EROFS: return "диск доступен только для чтения";
    case EMLINK: return "слишком много ссылок на файл";
    case EPIPE: return "канал закрыт";
    case ENAMETOOLONG: return "слишком длинное имя файла";
    case ELOOP: return "слишком много символических ссылок в пути";
    case ENOTEMPTY: return "папка не пуста";
#ifdef EDQUOT
    case EDQUOT: return "превышена дисковая квота";
#endif
    case EOPNOTSUPP: return "операция не поддерживается файловой системой";
#ifdef ESTALE
    case ESTALE: return "файл на сетевом диске больше недоступен";
#endif
    case ETIMEDOUT: return "время ожидания истекло";
    case ENOLCK: return "блокировки файлов недоступны";
    default: return nullptr;
    }
}

}  // namespace

std::string systemErrorText(int errorNumber) {
    const char* text = phrase(errorNumber);
    // Where EACCES is 13, 13 gives "нет прав доступа (код 13)". An unknown 9999 gives "системная
    // ошибка (код 9999)".
    return std::string(text != nullptr ? text : "системная ошибка") + " (код " + std::to_string(errorNumber) + ")";
}

#ifdef _WIN32

// The phrase of the Windows error nearest in meaning; the number stays the
// system's own.
int errnoOfWindowsError(unsigned long error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_ACCESS:
    case ERROR_PRIVILEGE_NOT_HELD: return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
    case ERROR_USER_MAPPED_FILE: return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_INVALID_HANDLE: return EBADF;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER: return EINVAL;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE: return EIO;
    case ERROR_NOT_SUPPORTED: return EOPNOTSUPP;
    case ERROR_CANT_RESOLVE_FILENAME: return ELOOP;
    // 0 means no phrase, and the caller then uses the generic one.
    default: return 0;
    }
}

std::string systemErrorText(const std::error_code& error) {
    // Generic codes already hold errno values.
    if (error.category() == std::generic_category()) return systemErrorText(error.value());
    if (error.category() == std::system_category()) {
        // Windows codes go through the errno table, so ERROR_SHARING_VIOLATION reads "файл или
        // устройство заняты" yet keeps its own number in the text.
        const int e = errnoOfWindowsError(static_cast<unsigned long>(error.value()));
        const char* text = e != 0 ? phrase(e) : nullptr;
        return std::string(text != nullptr ? text : "системная ошибка") + " (код " + std::to_string(error.value()) +
               ")";
    }
    // Codes of any other category get no phrase, only their number.
    return "ошибка файловой системы (код " + std::to_string(error.value()) + ")";
}

// Must be called right after the failing call, before anything else on the thread can change the
// last error.
std::error_code lastSystemError() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

#else

std::string systemErrorText(const std::error_code& error) {
    // Here both categories hold errno values, so both go through the same table.
    if (error.category() == std::generic_category() || error.category() == std::system_category())
        return systemErrorText(error.value());
    return "ошибка файловой системы (код " + std::to_string(error.value()) + ")";
}

// Reads errno, so it too must directly follow the failing call.
std::error_code lastSystemError() { return {errno, std::generic_category()}; }

#endif

}  // namespace kmt3
