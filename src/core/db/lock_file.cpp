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
    std::string stem = toUtf8(databaseFile.stem());
    std::transform(stem.begin(), stem.end(), stem.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return databaseFile.parent_path() / fromUtf8(stem + ".ldb");
}

namespace {

std::function<void()>& betweenOpenAndLock() {
    static std::function<void()> hook;
    return hook;
}

LockableFile openLockFile(const fs::path& path, std::error_code& error) {
    LockableFile file = LockableFile::open(path, true, error);
    if (file.valid() && betweenOpenAndLock()) betweenOpenAndLock()();
    return file;
}

enum class Taken { Yes, Busy, Gone };

// One try at the lock on the open file: taken, held by someone, or taken on
// a file the path no longer names.
Taken tryLock(const fs::path& path, LockableFile& file, LockableFile::Lock lock) {
    if (!file.tryLock(lock)) return Taken::Busy;
    if (file.stillAt(path)) return Taken::Yes;
    file.unlock();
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
        std::error_code error;
        file_ = openLockFile(path_, error);
        // A folder we cannot write to still lets the database be read; the
        // lock is advisory and simply not taken then.
        if (!file_.valid()) return;
        Taken taken = tryLock(path_, file_, LockableFile::Lock::Shared);
        // Someone holds it exclusively (a backup or restore in progress):
        // share it as soon as they let go, but not forever.
        while (taken == Taken::Busy) {
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            if (waited >= wait.timeout) break;
            if (wait.progress) wait.progress(waited, wait.timeout, false);
            waiting = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            taken = tryLock(path_, file_, LockableFile::Lock::Shared);
        }
        if (taken == Taken::Yes) break;
        file_ = LockableFile();
        if (taken == Taken::Busy) {
            if (wait.progress) {
                const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
                wait.progress(waited, wait.timeout, true);
            }
            throw Failure(FailureKind::Database, databaseInUseMessage(databaseFile), SQLITE_BUSY);
        }
        // Taken on a removed file: take the one the path names now.
    }
    if (waiting && wait.progress) {
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        wait.progress(waited, wait.timeout, true);
    }
}

LockableFile LockFile::lockExclusively(const fs::path& databaseFile) {
    const fs::path path = pathFor(databaseFile);
    for (;;) {
        std::error_code error;
        LockableFile file = openLockFile(path, error);
        if (!file.valid())
            throw Failure(FailureKind::Database,
                          "Не удалось открыть файл блокировки «" + toUtf8(path) + "»: " + systemErrorText(error));
        const Taken taken = tryLock(path, file, LockableFile::Lock::Exclusive);
        if (taken == Taken::Yes) return file;
        if (taken == Taken::Busy) return {};
    }
}

LockFile::~LockFile() { release(); }

LockFile::LockFile(LockFile&& other) noexcept : path_(std::move(other.path_)), file_(std::move(other.file_)) {}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
    if (this != &other) {
        release();
        path_ = std::move(other.path_);
        file_ = std::move(other.file_);
    }
    return *this;
}

void LockFile::release() {
    if (!file_.valid()) return;
    // The last connection out removes the file, as the engine does.
    if (file_.tryLock(LockableFile::Lock::Exclusive)) {
        std::error_code ec;
        fs::remove(path_, ec);
    }
    file_ = LockableFile();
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
    std::error_code error;
    LockableFile file = LockableFile::open(path, false, error);
    if (!file.valid()) return false;
    const bool held = !file.tryLock(LockableFile::Lock::Exclusive);
    if (!held) file.unlock();
    return held;
}

}  // namespace kmt3::db
