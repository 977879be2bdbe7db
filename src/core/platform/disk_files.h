#pragma once

#include <cstddef>
#include <filesystem>
#include <system_error>

namespace kmt3 {

// What a file's content on the disk needs beyond the standard library:
// flushing it through the system's caches, and the permissions of a file
// that holds figures.

// Where making a file's content last failed.
enum class SyncStep { None, Open, Flush };

// Flushes what was written to the file onto the disk (POSIX fsync,
// Windows FlushFileBuffers). Returns the step that failed, with `error`.
SyncStep syncFile(const std::filesystem::path& file, std::error_code& error);

// Makes the entries of the folder last (a file made, renamed or removed in
// it), as far as the system lets a folder be synced: best effort, and on
// Windows nothing (its file systems keep their entries in their journal,
// and a rename asks itself to be written through).
void syncFolder(const std::filesystem::path& folder);

// Whether this user may write to the file or into the folder.
bool mayWrite(const std::filesystem::path& path);

// Gives `file` the permissions of `like`, or its user's alone
// (rw-------) when `like` does not exist. On Windows a file takes the
// rights of its folder, so nothing is changed there.
std::error_code takePermissionsOf(const std::filesystem::path& like, const std::filesystem::path& file);

// A new file for its user alone, written from its start and flushed to
// the disk; it is never made over anything already there.
class NewFile {
public:
    // Not valid(), with `error` set, when it cannot be made.
    static NewFile create(const std::filesystem::path& path, std::error_code& error);
    NewFile() = default;
    ~NewFile();
    NewFile(NewFile&& other) noexcept;
    NewFile& operator=(NewFile&& other) noexcept;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    bool valid() const { return open_; }
    // The whole of the bytes, or false with `error`.
    bool write(const char* data, std::size_t size, std::error_code& error);
    bool sync(std::error_code& error);

private:
#ifdef _WIN32
    using Handle = void*;
#else
    using Handle = int;
#endif
    explicit NewFile(Handle handle) : handle_(handle), open_(true) {}
    Handle handle_{};
    bool open_ = false;
};

}  // namespace kmt3
