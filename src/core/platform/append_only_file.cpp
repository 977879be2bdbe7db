/*
 * Opens a file for appending and adds byte strings to its end, one write per string, with a
 * Windows body and a POSIX body for each operation. open refuses anything but a regular file and
 * records its size at that moment. appendWhole writes at the current end and, when only part of
 * the bytes went in, cuts the file back to where it was before. Moves hand the handle over, so
 * only one object ever closes it.
 */
#include "core/platform/append_only_file.h"

#include "core/platform/file_descriptor.h"

#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kmt3 {

// The source is left holding kNone, so its destructor closes nothing; size_ is copied as is.
AppendOnlyFile::AppendOnlyFile(AppendOnlyFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kNone)), size_(other.size_) {}

// Swapping rather than closing: the handle this object held before is closed when `other` is
// destroyed.
AppendOnlyFile& AppendOnlyFile::operator=(AppendOnlyFile&& other) noexcept {
    std::swap(handle_, other.handle_);
    std::swap(size_, other.size_);
    return *this;
}

#ifdef _WIN32

std::optional<AppendOnlyFile> AppendOnlyFile::open(const std::filesystem::path& path) {
    // A reparse point (a link) is opened as itself and then refused.
    const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // OPEN_ALWAYS creates the file when it is absent, so failure here means the path could not be
    // opened or made at all.
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    // A pipe or a device gives a type other than FILE_TYPE_DISK and is refused. So is a folder or
    // a link, which FILE_FLAG_OPEN_REPARSE_POINT opened as itself.
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        ::CloseHandle(h);
        return std::nullopt;
    }
    // The size is joined from its two 32-bit halves, the high half shifted into the upper word.
    return AppendOnlyFile(h, (static_cast<std::uintmax_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
}

AppendOnlyFile::~AppendOnlyFile() {
    if (handle_ != kNone) ::CloseHandle(handle_);
}

bool AppendOnlyFile::appendWhole(std::string_view bytes) {
    LARGE_INTEGER before{};
    // The size before the write is the length to cut back to if the write goes in only in part.
    if (!::GetFileSizeEx(handle_, &before)) return false;
    // An offset of all ones writes at the end of the file as it is then.
    OVERLAPPED atEnd{};
    atEnd.Offset = 0xFFFFFFFF;
    atEnd.OffsetHigh = 0xFFFFFFFF;
    DWORD written = 0;
    const BOOL ok = ::WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &atEnd);
    if (ok && written == bytes.size()) return true;
    // Truncation is tried only when some bytes went in. The file pointer is moved to the old end
    // and SetEndOfFile drops everything after it.
    if (written > 0 && ::SetFilePointerEx(handle_, before, nullptr, FILE_BEGIN)) ::SetEndOfFile(handle_);
    return false;
}

#else

std::optional<AppendOnlyFile> AppendOnlyFile::open(const std::filesystem::path& path) {
    // O_NOFOLLOW refuses a symbolic link and O_NONBLOCK keeps a named pipe from blocking the open.
    // The 0600 mode applies only when the file is created.
    FileDescriptor fd{::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600)};
    if (!fd.valid()) return std::nullopt;
    struct stat st {};
    // Anything opened that is not a regular file, such as a pipe or a device, is refused here.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return AppendOnlyFile(fd.release(), static_cast<std::uintmax_t>(st.st_size));
}

AppendOnlyFile::~AppendOnlyFile() {
    if (handle_ != kNone) ::close(handle_);
}

bool AppendOnlyFile::appendWhole(std::string_view bytes) {
    ssize_t n = 0;
    do {
        n = ::write(handle_, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(bytes.size())) return true;
    // With n bytes written, the old end is offset minus n. For example, at offset 150 after 50
    // bytes, the file is cut back to 100.
    if (n > 0) {
        // Writing to the end leaves the offset after what went in.
        const off_t end = ::lseek(handle_, 0, SEEK_CUR);
        // Best effort: what cannot be taken back stays cut short.
        if (end >= n && ::ftruncate(handle_, end - n) != 0) return false;
    }
    return false;
}

#endif

}  // namespace kmt3
