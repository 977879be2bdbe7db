#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kmt3::exchange {

// An empty archive password: said plainly, with where it is set.
inline constexpr std::string_view kEmptyArchivePasswordMessage =
    "Пароль архива выходных файлов пуст. Задайте его в файле kmt3.ini папки программы (ключ archive/password) "
    "или в переменной окружения KMT3_ARCHIVE_PASSWORD; без них действует пароль по умолчанию.";

// A NUL byte would cut the password short: the archive would open with a
// part of it, or with none.
inline constexpr std::string_view kNulArchivePasswordMessage =
    "Пароль архива выходных файлов содержит нулевой байт. Задайте пароль без него в файле kmt3.ini папки "
    "программы (ключ archive/password) или в переменной окружения KMT3_ARCHIVE_PASSWORD.";

// The archiver's failure (a libzip code, and the system's error number where
// the system failed) as the user reads it: a Russian phrase with the codes,
// never the archiver's English.
std::string archiveErrorText(int zipCode, int systemError = 0);

// The output archives are never written or read without their password:
// throws a Failure (kEmptyArchivePasswordMessage) when it is empty, and
// (kNulArchivePasswordMessage) when a NUL byte would cut it short.
void requireArchivePassword(const std::string& password);

// Writes the archive anew with `data` as its one entry `entryName` (a bare
// name, no folder), encrypted with the traditional PKWARE method under the
// password (none when it is empty) and compressed with deflate or stored,
// whichever is smaller, and marked as a plain file its owner may write and
// others read (rw-r--r--). Nothing of a file already at the path is read
// or kept: the archive holds its own entry and nothing else, and is its
// user's alone (rw-------). The archive is written in a private folder
// beside it ("<archive>.tmp-XXXXXX", which the next write removes if a
// killed one left it) and renamed over the old one only when complete: a
// failure leaves the old file as it was. A path that names no regular file
// (a folder, a pipe, a device) or a symbolic link is never written: the
// archive would go to another file, or keep what another file holds.
// Throws a Failure.
void writeArchiveEntry(const std::filesystem::path& archive, const std::string& entryName, std::string_view data,
                       const std::string& password);

// The names of the archive's entries, in archive order.
std::vector<std::string> archiveEntryNames(const std::filesystem::path& archive);

// The size an entry declares (name compared without regard to case and to
// the folders it is stored under). Throws a Failure when there is no
// such entry.
std::uintmax_t archiveEntrySize(const std::filesystem::path& archive, const std::string& entryName);

// The bytes of one entry (name compared without regard to case), decrypted
// with the password, read into memory and never onto disk. An entry larger
// than maxBytes is refused. Throws a Failure.
//
// Every reading of an entry refuses an archive with two entries of the name
// it looks for (this archiver would read the first, other tools the last),
// and, given a password, an entry that is not encrypted: what the program
// writes with a password is encrypted with it.
std::string readArchiveEntry(const std::filesystem::path& archive, const std::string& entryName,
                             const std::string& password, std::size_t maxBytes);

// One entry read piece by piece, decrypted with the password (empty: none),
// never onto the disk: the entry named (without regard to case, and to the
// folders it is stored under when `ignoreFolders`), at most maxBytes of it.
// Throws a Failure (no such entry, a wrong password, damaged data, past
// the bound).
class ArchiveEntryReader {
public:
    ArchiveEntryReader(const std::filesystem::path& archive, const std::string& entryName, const std::string& password,
                       std::uintmax_t maxBytes, bool ignoreFolders = false);
    ~ArchiveEntryReader();
    ArchiveEntryReader(const ArchiveEntryReader&) = delete;
    ArchiveEntryReader& operator=(const ArchiveEntryReader&) = delete;

    // Up to `size` bytes into the buffer; 0 at the end of the entry.
    std::size_t read(char* buffer, std::size_t size);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Writes the bytes of one entry (name compared without regard to case and
// to the folders it is stored under) into `target`, a file created anew
// (never one that exists) and synced to the disk. Empty password: none. An
// entry larger than maxBytes is refused. Throws a Failure; what was
// written of `target` is the caller's to remove.
void extractArchiveEntry(const std::filesystem::path& archive, const std::string& entryName,
                         const std::string& password, const std::filesystem::path& target, std::uintmax_t maxBytes);

// Writes the file `source` as the entry `entryName` of the archive, without
// a password, deflated, marked rw-r--r--. An existing archive keeps its
// other entries and its permissions; an entry of the same name is
// replaced. A file at the path that is no archive this reads (empty, cut
// short, damaged, another kind of file) has no entries to keep: the
// archive is made anew in its place (the caller keeps that file if it
// wants it). Like writeArchiveEntry, the archive is replaced only once
// complete, and a link or a special file at the path is refused. Throws a
// Failure.
void writeArchiveFileEntry(const std::filesystem::path& archive, const std::string& entryName,
                           const std::filesystem::path& source);

namespace detail {
// writeArchiveEntry with a step run after the entry is added and before the
// archive is closed; an exception from it discards every change.
void writeArchiveEntry(const std::filesystem::path& archive, const std::string& entryName, std::string_view data,
                       const std::string& password, const std::function<void()>& beforeClose);
}  // namespace detail

}  // namespace kmt3::exchange
