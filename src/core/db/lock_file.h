#pragma once

#include <filesystem>

namespace kmt3::db {

// The engine's lock file ("dbkmt3.ldb" beside "DBKMT3.mdb"). A connection
// holds a shared advisory lock on it while open, so a file left behind by a
// crash does not count as a connection.
class LockFile {
public:
    LockFile() = default;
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

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

}  // namespace kmt3::db
