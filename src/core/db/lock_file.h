#pragma once

#include "core/platform/lockable_file.h"

#include <chrono>
#include <filesystem>
#include <functional>

namespace kmt3::db {

// How long taking the lock file waits while another process holds it
// exclusively (a backup or restore under way), and who hears of the wait.
struct LockWait {
    std::chrono::milliseconds timeout{5000};
    // Called about ten times a second while waiting (done false), then once
    // when the wait ends, taken or not (done true). Not called when the lock
    // is free at once.
    std::function<void(std::chrono::milliseconds waited, std::chrono::milliseconds timeout, bool done)> progress;
};

// The rule of the whole process; the front ends set it once at start.
void setLockWait(LockWait wait);
const LockWait& lockWait();

// The engine's lock file ("dbkmt3.ldb" beside "DBKMT3.mdb"). A connection
// holds a shared advisory lock on it while open, so a file left behind by a
// crash does not count as a connection. The last connection out removes the
// file; whoever locks checks afterwards that the path still names the file
// locked (it may have been removed between the opening and the locking) and
// takes the new one otherwise, so no lock is ever held on a removed file.
class LockFile {
public:
    LockFile() = default;
    // Takes the shared lock, waiting as lockWait() says while someone holds
    // it exclusively; throws a Failure (the database is in use) when the wait
    // runs out.
    explicit LockFile(const std::filesystem::path& databaseFile);
    ~LockFile();
    LockFile(LockFile&& other) noexcept;
    LockFile& operator=(LockFile&& other) noexcept;
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    void release();

    // The lock file that belongs to a database file: its lower-case stem
    // with the extension ".ldb", in the same folder.
    static std::filesystem::path pathFor(const std::filesystem::path& databaseFile);

    // True when some open connection (of any process, including this one)
    // holds the database's lock file.
    static bool isHeld(const std::filesystem::path& databaseFile);

    // True when a connection of any process has the database file itself
    // open: the engine's own locks on it, which hold also when the lock
    // file has been removed under a running copy. Asked only while no
    // connection of this process is open (see rangeLocked).
    static bool engineLocksHeld(const std::filesystem::path& databaseFile);

    // The lock file taken exclusively, as a backup or restore takes it: the
    // open file that holds it (letting it go lets go), or one that is not
    // valid() when a connection holds it. Throws a Failure when the file
    // cannot be made.
    static LockableFile lockExclusively(const std::filesystem::path& databaseFile);

private:
    std::filesystem::path path_;
    LockableFile file_;
};

namespace detail {
// For tests: run between opening the lock file and locking it, where
// another process may remove it.
void setBetweenOpenAndLock(std::function<void()> hook);
}  // namespace detail

}  // namespace kmt3::db
