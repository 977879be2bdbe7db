#pragma once

#ifndef _WIN32

#include <unistd.h>

#include <utility>

namespace kmt3 {

// A POSIX file descriptor owned: closed when it goes, handed on by a move,
// as the library handles are held. -1 holds nothing.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Hands the descriptor to an owner of another kind.
    int release() noexcept { return std::exchange(fd_, -1); }
    // Closes it now: what close() says (0, or -1 with errno), for a file
    // whose last writes the close may still report as failed.
    int close() noexcept { return fd_ >= 0 ? ::close(std::exchange(fd_, -1)) : 0; }

private:
    int fd_ = -1;
};

}  // namespace kmt3

#endif
