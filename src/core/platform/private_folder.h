#pragma once

#include <filesystem>
#include <string>

namespace kmt3 {

// A new folder that only this user may enter, made beside a file (so a file
// inside it can be renamed over that file) and removed with everything in it
// when it goes. Named after the file with `tag` and six random characters,
// so what a killed program left is found again by that prefix.
class PrivateFolder {
public:
    // Throws std::runtime_error with a message for the user when the folder
    // cannot be made.
    PrivateFolder(const std::filesystem::path& besideFile, const std::string& tag);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The prefix of the names of such folders beside a file.
    static std::string prefix(const std::filesystem::path& besideFile, const std::string& tag);

private:
    std::filesystem::path path_;
};

}  // namespace kmt3
