#include "core/platform/system_messages.h"

#include "core/platform/paths.h"

#include <cerrno>

namespace kmt3 {

namespace {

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
    case ETXTBSY: return "файл занят";
    case EFBIG: return "файл достиг наибольшего размера, разрешённого системой";
    case ENOSPC: return "на диске нет места";
    case EROFS: return "диск доступен только для чтения";
    case EMLINK: return "слишком много ссылок на файл";
    case EPIPE: return "канал закрыт";
    case ENAMETOOLONG: return "слишком длинное имя файла";
    case ELOOP: return "слишком много символических ссылок в пути";
    case ENOTEMPTY: return "папка не пуста";
    case EDQUOT: return "превышена дисковая квота";
    case EOPNOTSUPP: return "операция не поддерживается файловой системой";
    case ESTALE: return "файл на сетевом диске больше недоступен";
    case ETIMEDOUT: return "время ожидания истекло";
    case ENOLCK: return "блокировки файлов недоступны";
    default: return nullptr;
    }
}

}  // namespace

std::string systemErrorText(int errorNumber) {
    const char* text = phrase(errorNumber);
    return std::string(text != nullptr ? text : "системная ошибка") + " (код " + std::to_string(errorNumber) + ")";
}

std::string systemErrorText(const std::error_code& error) {
    if (error.category() == std::generic_category() || error.category() == std::system_category())
        return systemErrorText(error.value());
    return "ошибка файловой системы (код " + std::to_string(error.value()) + ")";
}

}  // namespace kmt3
