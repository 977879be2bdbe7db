#pragma once

#include "core/platform/file_descriptor.h"

#include <filesystem>
#include <string>

namespace kmt3 {

// A new folder that only this user may enter, made beside a file (so a file
// inside it can be renamed over that file) and removed with everything in it
// when it goes. Named after the file with `tag` and six random characters
// ("DBKMT3.mdb.backup-Ab12Cd"). While it exists its maker holds a lock on
// it, so a folder of that name that nobody holds is what a killed program
// left: making a new one removes those first. A folder another process is
// working in is never touched.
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
    // Removes the folders of that prefix beside the file that nobody holds.
    static void removeAbandoned(const std::filesystem::path& besideFile, const std::string& tag);

private:
    std::filesystem::path path_;
#ifdef _WIN32
    void* handle_ = nullptr;  // the folder, held open so that no one else takes it
#else
    FileDescriptor fd_;  // the folder, locked
#endif
};

}  // namespace kmt3
