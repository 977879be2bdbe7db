#pragma once

#include <filesystem>
#include <string_view>

namespace kmt3 {

// Writes the bytes into a new file beside `file` and renames it over `file`,
// so that the file holds either its old content or the new one, never a
// part. Returns false (and leaves `file` as it was) when it cannot.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace kmt3
