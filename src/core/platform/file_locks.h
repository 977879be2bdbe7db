#pragma once

#include <cstdint>
#include <filesystem>

namespace kmt3 {

// Whether a lock is held on any byte of a range of the file: the locks a
// database engine keeps on its file while a connection has it open, which
// last when every other sign of the connection (a lock file, say) has been
// removed. Locks of any process count, this one's included where the system
// tells them (Linux); false when the file cannot be opened.
//
// POSIX: closing a descriptor of a file lets go of every lock the process
// holds on it, so this is asked only when no connection of this process
// has the file open.
bool rangeLocked(const std::filesystem::path& file, std::uint64_t offset, std::uint64_t length);

}  // namespace kmt3
