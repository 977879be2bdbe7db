#pragma once

#include <filesystem>
#include <system_error>

namespace kmt3 {

// A file held open to take advisory locks on as a whole, the way a lock
// file is used: shared or exclusive, never waiting, let go when it closes.
// POSIX: flock(2). Windows: LockFileEx on its first byte; the file is opened
// letting others read, write and delete it, so it can be removed while held.
class LockableFile {
public:
    enum class Lock { Shared, Exclusive };

    LockableFile() = default;
    // Opens the file (with `create`, makes it, rw-r--r--, when missing);
    // an object that is not valid(), with `error` set, when it cannot.
    static LockableFile open(const std::filesystem::path& path, bool create, std::error_code& error);
    ~LockableFile();
    LockableFile(LockableFile&& other) noexcept;
    LockableFile& operator=(LockableFile&& other) noexcept;
    LockableFile(const LockableFile&) = delete;
    LockableFile& operator=(const LockableFile&) = delete;

    bool valid() const;
    // Takes the lock, or turns the one held into it, at once; false when
    // another holder's lock stands in the way.
    bool tryLock(Lock lock);
    void unlock();
    // Whether the path still names the file held open (it may have been
    // removed, or replaced by another, since).
    bool stillAt(const std::filesystem::path& path) const;

private:
#ifdef _WIN32
    using Handle = void*;
#else
    using Handle = int;
#endif
    explicit LockableFile(Handle handle) : handle_(handle), open_(true) {}
    void close();

    Handle handle_{};
    bool open_ = false;
    bool locked_ = false;
    Lock held_ = Lock::Shared;
};

}  // namespace kmt3
