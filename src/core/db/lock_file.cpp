#include "core/db/lock_file.h"

#include "core/db/engine_error.h"
#include "core/db/sqlite.h"
#include "core/platform/file_locks.h"
#include "core/platform/paths.h"
#include "core/platform/system_messages.h"

#include <algorithm>
#include <cctype>
#include <thread>
#include <utility>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

namespace {

std::function<void()>& betweenOpenAndLock() {
    static std::function<void()> hook;
    return hook;
}

// Whether the path still names the file the descriptor holds.
bool samePlace(const fs::path& path, int fd) {
    struct stat byPath {};
    struct stat byFd {};
    return ::stat(path.c_str(), &byPath) == 0 && ::fstat(fd, &byFd) == 0 && byPath.st_dev == byFd.st_dev &&
           byPath.st_ino == byFd.st_ino;
}

int openLockFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0 && betweenOpenAndLock()) betweenOpenAndLock()();
    return fd;
}

enum class Taken { Yes, Busy, Gone };

// One try at the lock on an open descriptor: taken, held by someone, or
// taken on a file the path no longer names.
Taken tryLock(const fs::path& path, int fd, int operation) {
    if (::flock(fd, operation | LOCK_NB) != 0) return Taken::Busy;
    if (samePlace(path, fd)) return Taken::Yes;
    ::flock(fd, LOCK_UN);
    return Taken::Gone;
}

}  // namespace

void detail::setBetweenOpenAndLock(std::function<void()> hook) { betweenOpenAndLock() = std::move(hook); }

LockFile::LockFile(const fs::path& databaseFile) : path_(pathFor(databaseFile)) {
    using Clock = std::chrono::steady_clock;
    const LockWait& wait = lockWait();
    const auto start = Clock::now();
    bool waiting = false;
    for (;;) {
        fd_ = openLockFile(path_);
        // A folder we cannot write to still lets the database be read; the
        // lock is advisory and simply not taken then.
        if (fd_ < 0) return;
        Taken taken = tryLock(path_, fd_, LOCK_SH);
        // Someone holds it exclusively (a backup or restore in progress):
        // share it as soon as they let go, but not forever.
        while (taken == Taken::Busy) {
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            if (waited >= wait.timeout) break;
            if (wait.progress) wait.progress(waited, wait.timeout, false);
            waiting = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            taken = tryLock(path_, fd_, LOCK_SH);
        }
        if (taken == Taken::Yes) break;
        ::close(fd_);
        fd_ = -1;
        if (taken == Taken::Busy) {
            if (wait.progress) {
                const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
                wait.progress(waited, wait.timeout, true);
            }
            throw DbError(databaseInUseMessage(databaseFile), SQLITE_BUSY);
        }
        // Taken on a removed file: take the one the path names now.
    }
    if (waiting && wait.progress) {
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        wait.progress(waited, wait.timeout, true);
    }
}

int LockFile::lockExclusively(const fs::path& databaseFile) {
    const fs::path path = pathFor(databaseFile);
    for (;;) {
        const int fd = openLockFile(path);
        if (fd < 0)
            throw DbError("Не удалось открыть файл блокировки «" + toUtf8(path) + "»: " + systemErrorText(errno));
        const Taken taken = tryLock(path, fd, LOCK_EX);
        if (taken == Taken::Yes) return fd;
        ::close(fd);
        if (taken == Taken::Busy) return -1;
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

bool LockFile::engineLocksHeld(const fs::path& databaseFile) {
    // The engine locks the bytes from 1 GB on, whatever the file's size:
    // the pending byte, the reserved byte and 510 bytes of shared locks. A
    // connection in write-ahead-log mode holds a shared one while it is open.
    constexpr std::uint64_t kPendingByte = 0x40000000;
    constexpr std::uint64_t kLockBytes = 2 + 510;
    return rangeLocked(databaseFile, kPendingByte, kLockBytes);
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
