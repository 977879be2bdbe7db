#include "core/platform/private_folder.h"

#include "core/platform/paths.h"
#include "core/platform/system_messages.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kmt3 {

namespace fs = std::filesystem;

namespace {

fs::path folderOf(const fs::path& file) { return file.parent_path().empty() ? fs::path(".") : file.parent_path(); }

// The folder opened and locked exclusively without waiting; -1 when it
// cannot be opened or someone holds it.
int lockFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the path still names the folder the descriptor holds.
bool samePlace(const fs::path& path, int fd) {
    struct stat byPath {};
    struct stat byFd {};
    return ::lstat(path.c_str(), &byPath) == 0 && ::fstat(fd, &byFd) == 0 && byPath.st_dev == byFd.st_dev &&
           byPath.st_ino == byFd.st_ino;
}

}  // namespace

std::string PrivateFolder::prefix(const fs::path& besideFile, const std::string& tag) {
    return besideFile.filename().string() + tag;
}

void PrivateFolder::removeAbandoned(const fs::path& besideFile, const std::string& tag) {
    const std::string start = prefix(besideFile, tag);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folderOf(besideFile), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() != start.size() + 6 || name.compare(0, start.size(), start) != 0) continue;
        if (!entry.is_directory(ec) || entry.is_symlink(ec)) continue;
        const int fd = lockFolder(entry.path());
        if (fd < 0) continue;  // in use by a running program
        if (samePlace(entry.path(), fd)) fs::remove_all(entry.path(), ec);
        ::close(fd);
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
            throw std::runtime_error("Не удалось создать временную папку в «" + toUtf8(folder) + "»: " +
                                     systemErrorText(errno) + ".");
        const int fd = lockFolder(pattern);
        if (fd >= 0 && samePlace(pattern, fd)) {
            path_ = pattern;
            fd_ = fd;
            return;
        }
        if (fd >= 0) ::close(fd);
    }
    throw std::runtime_error("Не удалось создать временную папку в «" + toUtf8(folder) + "».");
}

PrivateFolder::~PrivateFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace kmt3
