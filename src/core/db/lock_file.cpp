#include "core/db/lock_file.h"

#include "core/db/engine_error.h"
#include "core/db/sqlite.h"

#include <algorithm>
#include <cctype>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kmt3::db {

namespace fs = std::filesystem;

namespace {
LockWait& processLockWait() {
    static LockWait wait;
    return wait;
}
}  // namespace

void setLockWait(LockWait wait) { processLockWait() = std::move(wait); }

const LockWait& lockWait() { return processLockWait(); }

fs::path LockFile::pathFor(const fs::path& databaseFile) {
    std::string stem = databaseFile.stem().string();
    std::transform(stem.begin(), stem.end(), stem.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return databaseFile.parent_path() / (stem + ".ldb");
}

LockFile::LockFile(const fs::path& databaseFile) : path_(pathFor(databaseFile)) {
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A folder we cannot write to still lets the database be read; the lock
    // is advisory and simply not taken then.
    if (fd_ < 0 || ::flock(fd_, LOCK_SH | LOCK_NB) == 0) return;
    // Someone holds it exclusively (a backup or restore in progress): share
    // it as soon as they let go, but not forever.
    using Clock = std::chrono::steady_clock;
    const LockWait& wait = lockWait();
    const auto start = Clock::now();
    bool taken = false;
    for (;;) {
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        if (waited >= wait.timeout) break;
        if (wait.progress) wait.progress(waited, wait.timeout, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (::flock(fd_, LOCK_SH | LOCK_NB) == 0) {
            taken = true;
            break;
        }
    }
    if (wait.progress) {
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        wait.progress(waited, wait.timeout, true);
    }
    if (!taken) {
        ::close(fd_);
        fd_ = -1;
        throw DbError(databaseInUseMessage(databaseFile), SQLITE_BUSY);
    }
}

LockFile::~LockFile() { release(); }

LockFile::LockFile(LockFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
    if (this != &other) {
        release();
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void LockFile::release() {
    if (fd_ < 0) return;
    // The last connection out removes the file, as the engine does.
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        std::error_code ec;
        fs::remove(path_, ec);
    }
    ::close(fd_);
    fd_ = -1;
}

bool LockFile::isHeld(const fs::path& databaseFile) {
    const fs::path path = pathFor(databaseFile);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!held) ::flock(fd, LOCK_UN);
    ::close(fd);
    return held;
}

}  // namespace kmt3::db
