#include "core/platform/atomic_file.h"

#include "core/platform/disk_files.h"
#include "core/platform/event_log.h"
#include "core/platform/file_descriptor.h"
#include "core/platform/paths.h"
#include "core/platform/system_messages.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <random>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kmt3 {

namespace {

namespace fs = std::filesystem;

// Why a step failed, for the user.
std::string reason(int error, const fs::path& folder) {
    switch (error) {
    case ENOENT: return "папка " + quotedPath(folder) + " не существует";
    case ENOTDIR: return toUtf8(folder) + " — не папка";
    case EACCES:
    case EPERM: return "нет права записи в папку " + quotedPath(folder);
    case ENOSPC: return "на диске нет места";
#ifdef EDQUOT
    case EDQUOT: return "превышена дисковая квота";
#endif
    case EROFS: return "диск доступен только для чтения";
    case EISDIR: return "по этому пути находится папка";
    case ELOOP: return "слишком много символических ссылок";
    case ENAMETOOLONG: return "слишком длинное имя файла";
    case EBUSY: return "файл занят другой программой";
    case EIO: return "ошибка ввода-вывода";
    default: return systemErrorText(error);
    }
}

// The file a path names once its symbolic links are followed (the path
// itself when it is none).
fs::path followLinks(fs::path path, int& error) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
        const fs::path next = fs::read_symlink(path, ec);
        if (ec) {
            error = ec.value();
            return path;
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    error = ELOOP;
    return path;
}

// A refused write, said once: recorded in the event log and thrown to the
// caller.
[[noreturn]] void refused(const fs::path& file, const std::string& why) {
    const std::string sentence = "Не удалось записать файл " + quotedPath(file) + ": " + why + ".";
    eventlog::record(eventlog::Event::RefusedWrite, file, sentence);
    throw Failure(FailureKind::FileSystem, sentence);
}

// Where a write of `file` goes: the file its links lead to and that file's
// folder; the reason it cannot be written there, or none.
std::optional<std::string> targetOf(const fs::path& file, fs::path& target, fs::path& folder) {
    if (file.filename().empty() || file.filename() == "." || file.filename() == "..")
        return std::string("не указано имя файла");
    int linkError = 0;
    target = followLinks(file, linkError);
    folder = folderOf(target);
    if (linkError != 0) return reason(linkError, folder);
    return std::nullopt;
}

std::string uniqueSuffix() {
    static std::mt19937_64 generator{std::random_device{}()};
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
    return text;
}

}  // namespace

#ifdef _WIN32

namespace {

// What stands at an existing path that is not a regular file, or a file
// the user may not replace; empty when nothing stands there or a regular
// file of the user's does.
std::string notReplaceable(const fs::path& target) {
    const HANDLE h = ::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    std::string what;
    BY_HANDLE_FILE_INFORMATION info{};
    switch (::GetFileType(h)) {
    case FILE_TYPE_DISK:
        if (!::GetFileInformationByHandle(h, &info)) break;
        if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            what = "по этому пути находится папка, а не файл";
        else if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
            what = "файл доступен только для чтения";
        break;
    case FILE_TYPE_PIPE: what = "по этому пути находится именованный канал, а не обычный файл"; break;
    case FILE_TYPE_CHAR: what = "по этому пути находится устройство, а не обычный файл"; break;
    default: what = "по этому пути находится не обычный файл";
    }
    ::CloseHandle(h);
    return what;
}

std::string windowsReason(unsigned long error, const fs::path& folder) {
    if (const int e = errnoOfWindowsError(error); e != 0) return reason(e, folder);
    return systemErrorText(std::error_code(static_cast<int>(error), std::system_category()));
}

bool writeAll(HANDLE h, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!::WriteFile(h, bytes.data(), chunk, &written, nullptr)) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace

void writeFileAtomically(const fs::path& file, std::string_view bytes) {
    const auto fail = [&](const std::string& why) { refused(file, why); };
    fs::path target;
    fs::path folder;
    if (const auto why = targetOf(file, target, folder)) return fail(*why);
    if (const std::string what = notReplaceable(target); !what.empty()) return fail(what);

    fs::path temporary;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; h == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
        temporary = folder / (".kmt3-" + uniqueSuffix() + ".tmp");
        h = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS &&
            ::GetLastError() != ERROR_ALREADY_EXISTS)
            return fail(windowsReason(::GetLastError(), folder));
    }
    if (h == INVALID_HANDLE_VALUE) return fail(reason(EEXIST, folder));
    const auto abandon = [&](unsigned long why) {
        if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
        ::DeleteFileW(temporary.c_str());
        return fail(windowsReason(why, folder));
    };
    if (!writeAll(h, bytes) || !::FlushFileBuffers(h)) return abandon(::GetLastError());
    const BOOL closed = ::CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
    if (!closed) return abandon(::GetLastError());

    // What stands at the target may have changed while the bytes were
    // written: a special file put there since is still not replaced.
    if (const std::string what = notReplaceable(target); !what.empty()) {
        ::DeleteFileW(temporary.c_str());
        return fail(what);
    }
    // One rename, written through to the disk before it returns.
    if (!::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        abandon(::GetLastError());
}

#else

namespace {

// What stands at a path that is not a regular file; empty when nothing
// stands there or a regular file does.
std::string notARegularFile(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode)) return "по этому пути находится папка, а не файл";
    if (S_ISFIFO(st.st_mode)) return "по этому пути находится именованный канал, а не обычный файл";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "по этому пути находится устройство, а не обычный файл";
    if (S_ISSOCK(st.st_mode)) return "по этому пути находится сокет, а не обычный файл";
    return "по этому пути находится не обычный файл";
}

// Why an existing file is not for this user to replace: a rename needs only
// the folder's permission, so a file the user may not write (read-only, or
// another user's, whose owner and permissions the new file could not keep)
// would be replaced all the same. Empty when it may be.
std::string notOursToReplace(const fs::path& target, const struct stat& st) {
    if (st.st_uid != ::geteuid()) return "файл принадлежит другому пользователю";
    if ((st.st_mode & S_IWUSR) == 0 || ::access(target.c_str(), W_OK) != 0) return "файл доступен только для чтения";
    return {};
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

void writeFileAtomically(const fs::path& file, std::string_view bytes) {
    const auto fail = [&](const std::string& why) { refused(file, why); };
    fs::path target;
    fs::path folder;
    if (const auto why = targetOf(file, target, folder)) return fail(*why);

    struct stat existing {};
    const bool replaces = ::stat(target.c_str(), &existing) == 0;
    if (replaces) {
        if (const std::string what = notARegularFile(existing); !what.empty()) return fail(what);
        if (const std::string why = notOursToReplace(target, existing); !why.empty()) return fail(why);
    }

    fs::path temporary;
    FileDescriptor fd;
    for (int attempt = 0; !fd.valid() && attempt < 100; ++attempt) {
        // A name of its own length, whatever the target's: one of 255 bytes
        // (the most a name may have) leaves no room for more.
        temporary = folder / (".kmt3-" + uniqueSuffix() + ".tmp");
        fd = FileDescriptor(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!fd.valid() && errno != EEXIST) return fail(reason(errno, folder));
    }
    if (!fd.valid()) return fail(reason(EEXIST, folder));
    const auto abandon = [&](int why) {
        fd.close();
        ::unlink(temporary.c_str());
        return fail(reason(why, folder));
    };
    if (replaces) ::fchmod(fd.get(), existing.st_mode & 07777);
    if (!writeAll(fd.get(), bytes) || ::fsync(fd.get()) != 0) return abandon(errno);
    if (fd.close() != 0) return abandon(errno);

    // What stands at the target may have changed while the bytes were
    // written: a special file put there since is still not replaced.
    struct stat now {};
    if (::stat(target.c_str(), &now) == 0 && !S_ISREG(now.st_mode)) {
        ::unlink(temporary.c_str());
        return fail(notARegularFile(now));
    }
    // The new file's entry lasts before it takes the old one's name, and
    // the rename lasts after.
    syncFolder(folder);
    if (::rename(temporary.c_str(), target.c_str()) != 0) return abandon(errno);
    syncFolder(folder);
}

#endif

}  // namespace kmt3
