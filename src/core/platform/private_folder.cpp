#include "core/platform/private_folder.h"

#include "core/platform/paths.h"
#include "core/platform/system_messages.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>

#include <random>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kmt3 {

namespace fs = std::filesystem;

std::string PrivateFolder::prefix(const fs::path& besideFile, const std::string& tag) {
    return toUtf8(besideFile.filename()) + tag;
}

#ifdef _WIN32

namespace {

// The folder held open with the right to delete it, shared with no one else
// who wants that right: while it is held nobody else takes it or removes it.
// Null when it cannot be opened or someone holds it.
HANDLE holdFolder(const fs::path& folder) {
    const HANDLE h = ::CreateFileW(folder.c_str(), DELETE | FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                   nullptr);
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

bool sameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION x{};
    BY_HANDLE_FILE_INFORMATION y{};
    return ::GetFileInformationByHandle(a, &x) && ::GetFileInformationByHandle(b, &y) &&
           x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
}

// Whether the path still names the folder held, and a folder, not a link.
bool samePlace(const fs::path& path, HANDLE held) {
    const HANDLE byPath = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (byPath == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool same = sameFile(byPath, held) && ::GetFileInformationByHandle(byPath, &info) &&
                      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    ::CloseHandle(byPath);
    return same;
}

std::string randomLetters() {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937_64 generator{std::random_device{}()};
    std::string text(6, 'X');
    for (char& c : text) c = kLetters[generator() % (sizeof kLetters - 1)];
    return text;
}

}  // namespace

void PrivateFolder::removeAbandoned(const fs::path& besideFile, const std::string& tag) {
    const std::string start = prefix(besideFile, tag);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folderOf(besideFile), ec)) {
        const std::string name = toUtf8(entry.path().filename());
        if (name.size() != start.size() + 6 || name.compare(0, start.size(), start) != 0) continue;
        if (!entry.is_directory(ec) || entry.is_symlink(ec)) continue;
        const HANDLE h = holdFolder(entry.path());
        if (h == nullptr) continue;  // in use by a running program
        const bool ours = samePlace(entry.path(), h);
        // Removing needs the right to delete it, which the handle keeps.
        ::CloseHandle(h);
        if (ours) fs::remove_all(entry.path(), ec);
    }
}

PrivateFolder::PrivateFolder(const fs::path& besideFile, const std::string& tag) {
    removeAbandoned(besideFile, tag);
    const fs::path folder = folderOf(besideFile);
    // The folder takes the rights of the folder it is made in: the user's
    // own, in the program folder of an installed copy.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = folder / fromUtf8(prefix(besideFile, tag) + randomLetters());
        std::error_code ec;
        if (!fs::create_directory(candidate, ec)) {
            if (!ec) continue;  // the name is taken
            throw Failure(FailureKind::FileSystem, "Не удалось создать временную папку в «" + toUtf8(folder) +
                                                       "»: " + systemErrorText(ec) + ".");
        }
        const HANDLE h = holdFolder(candidate);
        if (h != nullptr && samePlace(candidate, h)) {
            path_ = candidate;
            handle_ = h;
            return;
        }
        if (h != nullptr) ::CloseHandle(h);
    }
    throw Failure(FailureKind::FileSystem, "Не удалось создать временную папку в «" + toUtf8(folder) + "».");
}

PrivateFolder::~PrivateFolder() {
    // The folder is let go first: the handle keeps it from being removed.
    if (handle_ != nullptr) ::CloseHandle(handle_);
    std::error_code ec;
    fs::remove_all(path_, ec);
}

#else

namespace {

// The folder opened and locked exclusively without waiting; nothing when it
// cannot be opened or someone holds it.
FileDescriptor lockFolder(const fs::path& folder) {
    FileDescriptor fd{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (fd.valid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return {};
    return fd;
}

// Whether the path still names the folder the descriptor holds.
bool samePlace(const fs::path& path, const FileDescriptor& fd) {
    struct stat byPath {};
    struct stat byFd {};
    return ::lstat(path.c_str(), &byPath) == 0 && ::fstat(fd.get(), &byFd) == 0 && byPath.st_dev == byFd.st_dev &&
           byPath.st_ino == byFd.st_ino;
}

}  // namespace

void PrivateFolder::removeAbandoned(const fs::path& besideFile, const std::string& tag) {
    const std::string start = prefix(besideFile, tag);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folderOf(besideFile), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() != start.size() + 6 || name.compare(0, start.size(), start) != 0) continue;
        if (!entry.is_directory(ec) || entry.is_symlink(ec)) continue;
        const FileDescriptor fd = lockFolder(entry.path());
        if (!fd.valid()) continue;  // in use by a running program
        if (samePlace(entry.path(), fd)) fs::remove_all(entry.path(), ec);
    }
}

PrivateFolder::PrivateFolder(const fs::path& besideFile, const std::string& tag) {
    removeAbandoned(besideFile, tag);
    const fs::path folder = folderOf(besideFile);
    // Someone cleaning up may take a folder between its making and its
    // locking: then another one is made.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string pattern = (folder / (prefix(besideFile, tag) + "XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw Failure(FailureKind::FileSystem, "Не удалось создать временную папку в «" + toUtf8(folder) +
                                                       "»: " + systemErrorText(errno) + ".");
        FileDescriptor fd = lockFolder(pattern);
        if (fd.valid() && samePlace(pattern, fd)) {
            path_ = pattern;
            fd_ = std::move(fd);
            return;
        }
    }
    throw Failure(FailureKind::FileSystem, "Не удалось создать временную папку в «" + toUtf8(folder) + "».");
}

PrivateFolder::~PrivateFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

#endif

}  // namespace kmt3
