/*
 * Provides the file work the rest of the platform layer builds on: flushing a named file or a
 * folder to disk, checking write permission, copying permissions, and NewFile. NewFile creates a
 * file that must not exist yet, then writes and flushes it through its own handle. Each function
 * has a Windows and a POSIX body; on Windows, syncFolder and takePermissionsOf do nothing. Errors
 * come back through an error_code out-parameter filled from lastSystemError right after the call
 * that failed, and syncFile also says which step failed.
 */
#include "core/platform/disk_files.h"

#include "core/platform/file_descriptor.h"
#include "core/platform/private_files.h"
#include "core/platform/system_messages.h"

#include <utility>

#ifdef _WIN32
#include <windows.h>

#include <io.h>
#else
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kmt3 {

namespace fs = std::filesystem;

// open_ is taken from the source, so only the new object closes the handle.
NewFile::NewFile(NewFile&& other) noexcept : handle_(other.handle_), open_(std::exchange(other.open_, false)) {}

// Swapping hands this object's previous handle to `other`, whose destructor closes it.
NewFile& NewFile::operator=(NewFile&& other) noexcept {
    std::swap(handle_, other.handle_);
    std::swap(open_, other.open_);
    return *this;
}

#ifdef _WIN32

SyncStep syncFile(const fs::path& file, std::error_code& error) {
    // The file is opened for writing because FlushFileBuffers needs write access to the handle.
    const HANDLE h = ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = lastSystemError();
        return SyncStep::Open;
    }
    const BOOL flushed = ::FlushFileBuffers(h);
    // The error is cleared on success, so a value left from an earlier call is not reported.
    error = flushed ? std::error_code() : lastSystemError();
    ::CloseHandle(h);
    return flushed ? SyncStep::None : SyncStep::Flush;
}

void syncFolder(const fs::path&) {}

// Mode 2 asks _waccess about write permission only.
bool mayWrite(const fs::path& path) { return ::_waccess(path.c_str(), 2) == 0; }

std::error_code takePermissionsOf(const fs::path&, const fs::path&) { return {}; }

NewFile NewFile::create(const fs::path& path, std::error_code& error) {
    // CREATE_NEW fails when anything already stands at the path, and share mode 0 keeps others
    // from opening the file while it is written.
    const HANDLE h =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = lastSystemError();
        // The default NewFile returned here has open_ false, so valid() reports the failure.
        return {};
    }
    error.clear();
    return NewFile(h);
}

NewFile::~NewFile() {
    if (open_) ::CloseHandle(handle_);
}

bool NewFile::write(const char* data, std::size_t size, std::error_code& error) {
    while (size > 0) {
        // WriteFile takes a DWORD length, so large buffers go in 1 GiB chunks; 3 GiB takes three
        // calls, more if a call writes less.
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!::WriteFile(handle_, data, chunk, &written, nullptr)) {
            error = lastSystemError();
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool NewFile::sync(std::error_code& error) {
    if (::FlushFileBuffers(handle_)) return true;
    error = lastSystemError();
    return false;
}

#else

SyncStep syncFile(const fs::path& file, std::error_code& error) {
    // fsync works on a descriptor opened read-only, so the file need not be writable by this user.
    const FileDescriptor fd{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    if (!fd.valid()) {
        error = lastSystemError();
        return SyncStep::Open;
    }
    const int rc = ::fsync(fd.get());
    error = rc != 0 ? lastSystemError() : std::error_code();
    return rc != 0 ? SyncStep::Flush : SyncStep::None;
}

void syncFolder(const fs::path& folder) {
    // Best effort: some file systems cannot sync a folder.
    const FileDescriptor fd{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (fd.valid()) ::fsync(fd.get());
}

bool mayWrite(const fs::path& path) { return ::access(path.c_str(), W_OK) == 0; }

std::error_code takePermissionsOf(const fs::path& like, const fs::path& file) {
    struct stat old {};
    const bool exists = ::stat(like.c_str(), &old) == 0;
    // stat follows links, so the permissions copied are those of the file a link names. The mask
    // 07777 keeps the permission bits and setuid, setgid and sticky, and drops the file-type bits.
    if (::chmod(file.c_str(), exists ? (old.st_mode & 07777) : static_cast<mode_t>(kPrivateFilePerms)) != 0)
        return lastSystemError();
    return {};
}

NewFile NewFile::create(const fs::path& path, std::error_code& error) {
    // O_EXCL with O_CREAT fails on any existing entry, a symbolic link included. The 0600 mode is
    // then narrowed by the umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = lastSystemError();
        return {};
    }
    error.clear();
    return NewFile(fd);
}

NewFile::~NewFile() {
    if (open_) ::close(handle_);
}

bool NewFile::write(const char* data, std::size_t size, std::error_code& error) {
    while (size > 0) {
        const ssize_t written = ::write(handle_, data, size);
        if (written < 0) {
            // A write interrupted by a signal is retried; a short write loops on with the rest of
            // the bytes.
            if (errno == EINTR) continue;
            error = lastSystemError();
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool NewFile::sync(std::error_code& error) {
    if (::fsync(handle_) == 0) return true;
    error = lastSystemError();
    return false;
}

#endif

}  // namespace kmt3
