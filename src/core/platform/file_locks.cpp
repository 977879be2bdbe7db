/*
 * Probes whether any process holds a lock over a byte range of a file, without keeping one.
 * Windows tries an exclusive lock and lets it go at once; POSIX asks fcntl which lock would stand
 * in the way.
 */
#include "core/platform/file_locks.h"

#include "core/platform/file_descriptor.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kmt3 {

#ifdef _WIN32

bool rangeLocked(const std::filesystem::path& file, std::uint64_t offset, std::uint64_t length) {
    const HANDLE h = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    // A file that cannot be opened, for any reason, counts as not locked.
    if (h == INVALID_HANDLE_VALUE) return false;
    OVERLAPPED at{};
    // The 64-bit offset and length are split into the 32-bit halves LockFileEx takes; offset
    // 0x100000004 gives Offset 4 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD low = static_cast<DWORD>(length);
    const DWORD high = static_cast<DWORD>(length >> 32);
    // Another's lock on any byte of the range keeps an exclusive one off.
    const bool taken = ::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, low, high, &at) != 0;
    // A lock taken only as a probe is released before the handle closes.
    if (taken) ::UnlockFileEx(h, 0, low, high, &at);
    ::CloseHandle(h);
    return !taken;
}

#else

bool rangeLocked(const std::filesystem::path& file, std::uint64_t offset, std::uint64_t length) {
    // O_NONBLOCK keeps open from waiting on a FIFO; read-only access is enough because the call
    // only asks about locks.
    const FileDescriptor fd{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (!fd.valid()) return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = static_cast<off_t>(offset);
    // For fcntl a length of zero reaches to the end of the file, however it grows.
    probe.l_len = static_cast<off_t>(length);
#ifdef F_OFD_GETLK
    // Open-file-description locks meet the engine's record locks of every
    // process, this one's among them.
    const int rc = ::fcntl(fd.get(), F_OFD_GETLK, &probe);
#else
    const int rc = ::fcntl(fd.get(), F_GETLK, &probe);
#endif
    // fcntl rewrites l_type to F_UNLCK when nothing would conflict; a failing call counts as no
    // lock.
    return rc == 0 && probe.l_type != F_UNLCK;
}

#endif

}  // namespace kmt3
