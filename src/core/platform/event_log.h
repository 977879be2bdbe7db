#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kmt3::eventlog {

// The operations a clerk's support call asks about: each leaves one line
// (what, which file, the outcome, when) in the working folder's kmt3.log.
enum class Event { Upload, Merge, Backup, Restore, RefusedWrite };

// How the line names the operation.
std::string_view eventName(Event event);

struct Entry {
    Event event = Event::Upload;
    std::filesystem::path file;
    std::string outcome;  // the result as the user was told it; never a password
};

// Where core's entries go; the front ends set it once at start. Without one
// nothing is recorded. Called from any thread, one entry at a time.
using Sink = std::function<void(const Entry&)>;
void setSink(Sink sink);

// Hands the entry to the sink; a sink that fails does not fail the
// operation.
void record(Event event, const std::filesystem::path& file, std::string outcome);

// "dd.MM.yyyy HH:mm:ss", the operation, the file and the outcome, separated
// by tabs, on one line (line breaks and tabs of the file and the outcome
// become blanks).
std::string formatLine(const Entry& entry, std::time_t when);

inline constexpr std::string_view kLogFileName = "kmt3.log";
inline constexpr std::uintmax_t kDefaultMaxLogBytes = 1024 * 1024;

// A log file kept to a bounded size: when a line would take it past
// `maxBytes`, the file becomes "<name>.1" (replacing the older one) and a new
// one begins, so the two together never hold much more than twice the bound.
//
// The log is a plain file or nothing: only a regular file is written, opened
// without following a symbolic link (which could lead anywhere) and without
// waiting (a named pipe with no reader would hold every operation that logs).
// A new log file is its user's alone (rw-------): it names the files and
// the institutions worked on.
class LogFile {
public:
    explicit LogFile(std::filesystem::path path, std::uintmax_t maxBytes = kDefaultMaxLogBytes)
        : path_(std::move(path)), maxBytes_(maxBytes) {}
    // Appends the line and a line break, whole or not at all (a line the
    // disk has no room for is taken back); false, at once, when the file
    // cannot be written or is no regular file.
    bool append(std::string_view line) const;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path olderPath() const;

private:
    std::filesystem::path path_;
    std::uintmax_t maxBytes_;
};

}  // namespace kmt3::eventlog
