#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace kmt3 {

// A regular file opened to add to its end, as a log is: never through a
// symbolic link, never waiting for a reader (a named pipe, a device is not
// opened at all), made anew for its user alone (rw-------).
class AppendOnlyFile {
public:
    // None when the path names no regular file that can be written.
    static std::optional<AppendOnlyFile> open(const std::filesystem::path& path);
    ~AppendOnlyFile();
    AppendOnlyFile(AppendOnlyFile&& other) noexcept;
    AppendOnlyFile& operator=(AppendOnlyFile&& other) noexcept;
    AppendOnlyFile(const AppendOnlyFile&) = delete;
    AppendOnlyFile& operator=(const AppendOnlyFile&) = delete;

    // The size when it was opened.
    std::uintmax_t size() const { return size_; }
    // Adds the bytes at the end in one write; what a full disk lets through
    // of them is taken back, so the file gains all of them or none.
    bool appendWhole(std::string_view bytes);

private:
#ifdef _WIN32
    using Handle = void*;
    static inline Handle const kNone = nullptr;
#else
    using Handle = int;
    static constexpr Handle kNone = -1;
#endif
    AppendOnlyFile(Handle handle, std::uintmax_t size) : handle_(handle), size_(size) {}
    Handle handle_ = kNone;
    std::uintmax_t size_ = 0;
};

}  // namespace kmt3
