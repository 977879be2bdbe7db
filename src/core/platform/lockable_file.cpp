/*
 * Wraps a file handle that can take a shared or exclusive lock without waiting, and can tell
 * whether a path still names the same file. open returns an invalid object and sets the error
 * rather than throwing. tryLock and unlock keep locked_ and held_ current, and close lets go of
 * the lock and the handle. The destructor and move assignment both close first. Windows locks byte
 * 0 with LockFileEx; POSIX uses flock on the descriptor.
 */
#include "core/platform/lockable_file.h"

#include "core/platform/system_messages.h"

#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kmt3 {

namespace fs = std::filesystem;

LockableFile::~LockableFile() { close(); }

// The moved-from object is left not open, so its destructor closes nothing. handle_ and held_ are
// copied as they stand, since they count only while open_ is true.
LockableFile::LockableFile(LockableFile&& other) noexcept
    : handle_(other.handle_), open_(std::exchange(other.open_, false)), locked_(std::exchange(other.locked_, false)),
      held_(other.held_) {}

LockableFile& LockableFile::operator=(LockableFile&& other) noexcept {
    if (this != &other) {
        // The lock and handle held here are let go before the other's are taken.
        close();
        handle_ = other.handle_;
        open_ = std::exchange(other.open_, false);
        locked_ = std::exchange(other.locked_, false);
        held_ = other.held_;
    }
    return *this;
}

bool LockableFile::valid() const { return open_; }

#ifdef _WIN32

namespace {

// The file's identity: its volume and its index on it.
bool identity(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) { return ::GetFileInformationByHandle(h, &info) != 0; }

}  // namespace

LockableFile LockableFile::open(const fs::path& path, bool create, std::error_code& error) {
    const HANDLE h = ::CreateFileW(path.c_str(), create ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = lastSystemError();
        return {};
    }
    error.clear();
    return LockableFile(h);
}

void LockableFile::close() {
    if (!open_) return;
    unlock();
    ::CloseHandle(handle_);
    open_ = false;
}

bool LockableFile::tryLock(Lock lock) {
    if (!open_) return false;
    // Asking for the kind of lock already held succeeds without a system call.
    if (locked_ && held_ == lock) return true;
    // Windows turns no lock into another: the one held goes first, and comes
    // back when the new one cannot be had.
    const bool hadShared = locked_;
    unlock();
    OVERLAPPED at{};
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (lock == Lock::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    // Only byte 0 is locked, and the offset zero comes from the zeroed OVERLAPPED.
    if (::LockFileEx(handle_, flags, 0, 1, 0, &at)) {
        locked_ = true;
        held_ = lock;
        return true;
    }
    if (hadShared) {
        OVERLAPPED again{};
        if (::LockFileEx(handle_, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &again)) {
            locked_ = true;
            held_ = Lock::Shared;
        }
    }
    return false;
}

void LockableFile::unlock() {
    if (!open_ || !locked_) return;
    OVERLAPPED at{};
    ::UnlockFileEx(handle_, 0, 1, 0, &at);
    locked_ = false;
}

bool LockableFile::stillAt(const fs::path& path) const {
    if (!open_) return false;
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its target, so a link to this
    // file does not count as the same file.
    const HANDLE byPath = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // A path that cannot be opened no longer leads to this file.
    if (byPath == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    const bool same = identity(byPath, a) && identity(handle_, b) &&
                      a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
                      a.nFileIndexLow == b.nFileIndexLow;
    ::CloseHandle(byPath);
    return same;
}

#else

LockableFile LockableFile::open(const fs::path& path, bool create, std::error_code& error) {
    // Without create the file is opened read-only, which flock can still lock; with create, a
    // missing file is made with mode 0644.
    const int fd = create ? ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)
                          : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = lastSystemError();
        return {};
    }
    error.clear();
    return LockableFile(fd);
}

// Closing the descriptor lets go of its flock lock, so locked_ is only cleared here.
void LockableFile::close() {
    if (!open_) return;
    ::close(handle_);
    open_ = false;
    locked_ = false;
}

bool LockableFile::tryLock(Lock lock) {
    if (!open_) return false;
    // flock puts the requested kind in place of a lock already held; LOCK_NB makes a lock held
    // elsewhere fail at once instead of waiting.
    if (::flock(handle_, (lock == Lock::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) return false;
    locked_ = true;
    held_ = lock;
    return true;
}

void LockableFile::unlock() {
    if (!open_ || !locked_) return;
    ::flock(handle_, LOCK_UN);
    locked_ = false;
}

bool LockableFile::stillAt(const fs::path& path) const {
    struct stat byPath {};
    struct stat byFd {};
    // stat follows links, so a link to this file counts as the same file here, unlike the Windows
    // check.
    return open_ && ::stat(path.c_str(), &byPath) == 0 && ::fstat(handle_, &byFd) == 0 &&
           byPath.st_dev == byFd.st_dev && byPath.st_ino == byFd.st_ino;
}

#endif

}  // namespace kmt3
