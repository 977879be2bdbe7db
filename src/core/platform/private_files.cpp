#include "core/platform/private_files.h"

#include "core/platform/file_descriptor.h"
#include "core/platform/paths.h"
#include "core/platform/system_messages.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kmt3 {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void folderFailure(const fs::path& folder, const std::error_code& ec) {
    throw Failure(FailureKind::FileSystem, "Не удалось создать папку «" + toUtf8(folder) + "»: " + systemErrorText(ec));
}

}  // namespace

void createPrivateFolders(const fs::path& folder) {
    std::error_code ec;
    // The missing ones, outermost first.
    std::vector<fs::path> missing;
    // A drive ("C:") is no folder to make.
    for (fs::path p = folder; p.has_relative_path() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        ec.clear();
#ifdef _WIN32
        fs::create_directory(*it, ec);
#else
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) ec.assign(errno, std::generic_category());
#endif
        if (ec) folderFailure(folder, ec);
    }
    ec.clear();
    // An existing path that is no folder is said so, not taken as done.
    if (!fs::is_directory(folder, ec))
        folderFailure(folder, ec ? ec : std::make_error_code(std::errc::not_a_directory));
}

void makePrivateFolder(const fs::path& folder) {
    createPrivateFolders(folder);
#ifndef _WIN32
    struct stat st {};
    // Only a folder of this user's is changed; a link is not followed.
    if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 077) != 0 && ::chmod(folder.c_str(), st.st_mode & 0700) != 0)
        throw Failure(FailureKind::FileSystem, "Не удалось закрыть папку «" + toUtf8(folder) +
                                                   "» от других пользователей: " + systemErrorText(errno));
#endif
}

void createPrivateFile(const fs::path& file) {
#ifdef _WIN32
    // A new file only (the C runtime here knows no "x" mode); the folder's
    // rights are the user's own.
    const HANDLE h = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw Failure(FailureKind::FileSystem,
                      "Не удалось создать файл «" + toUtf8(file) + "»: " + systemErrorText(lastSystemError()));
    ::CloseHandle(h);
#else
    // The umask may take rights away, never give them; 0600 it is.
    const FileDescriptor fd{::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
    if (!fd.valid())
        throw Failure(FailureKind::FileSystem,
                      "Не удалось создать файл «" + toUtf8(file) + "»: " + systemErrorText(errno));
#endif
}

}  // namespace kmt3
