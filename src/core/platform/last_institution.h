#pragma once

#include <filesystem>
#include <optional>

namespace kmt3 {

// "Temp.txt": one line, the decimal id of the institution that was current
// when the main window last closed.

// The id on the file's first line; nullopt when the file is missing or the
// line is not a whole number.
std::optional<int> readLastInstitution(const std::filesystem::path& file);
// Rewrites the file with the id; throws a Failure when it cannot be written.
void writeLastInstitution(const std::filesystem::path& file, int id);

}  // namespace kmt3
