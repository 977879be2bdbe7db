#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kmt3::exchange {

// Writes `data` as the entry `entryName` (a bare name, no folder) of the
// archive, encrypted with the traditional PKWARE method under the password
// and compressed with deflate or stored, whichever is smaller. An existing
// archive keeps its other entries; an entry of the same name is replaced.
// The archive is written to a temporary file beside it and renamed over the
// old one only when complete: a failure leaves the old archive as it was.
// Throws ExchangeError.
void writeArchiveEntry(const std::filesystem::path& archive, const std::string& entryName, std::string_view data,
                       const std::string& password);

// The names of the archive's entries, in archive order.
std::vector<std::string> archiveEntryNames(const std::filesystem::path& archive);

// The bytes of one entry (name compared without regard to case), decrypted
// with the password, read into memory and never onto disk. An entry larger
// than maxBytes is refused. Throws ExchangeError.
std::string readArchiveEntry(const std::filesystem::path& archive, const std::string& entryName,
                             const std::string& password, std::size_t maxBytes);

namespace detail {
// writeArchiveEntry with a step run after the entry is added and before the
// archive is closed; an exception from it discards every change.
void writeArchiveEntry(const std::filesystem::path& archive, const std::string& entryName, std::string_view data,
                       const std::string& password, const std::function<void()>& beforeClose);
}  // namespace detail

}  // namespace kmt3::exchange
