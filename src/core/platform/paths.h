#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kmt3 {

// Paths cross the core boundary as UTF-8 text.
inline std::string toUtf8(const std::filesystem::path& path) {
    const std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

inline std::filesystem::path fromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// A path in a sentence of a message: «C:\Колледж\kmt3.ini». A path that
// stands alone on its own line of a message is written bare.
inline std::string quotedPath(const std::filesystem::path& path) { return "«" + toUtf8(path) + "»"; }

// The folder a file is in: "." for a bare name.
inline std::filesystem::path folderOf(const std::filesystem::path& file) {
    return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

}  // namespace kmt3
