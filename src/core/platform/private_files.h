#pragma once

#include <filesystem>

namespace kmt3 {

// The built-in passwords are public: what keeps one user's figures from
// another user of the same computer is who may open the files. What the
// program makes to hold them is its user's alone, whatever the umask:
// folders rwx------, files rw------- (on Windows the user's own profile
// does this, and these are plain makes).

// Makes the folder and every missing folder above it, each made only its
// user may enter. An existing folder is left as it is. Throws
// Failure ("Не удалось создать папку «…»: …").
void createPrivateFolders(const std::filesystem::path& folder);

// The user's own folder of the program: made as createPrivateFolders does,
// and when it exists, group and others lose their rights to it (a folder an
// older version made readable by all). Throws a Failure.
void makePrivateFolder(const std::filesystem::path& folder);

// A new, empty file only its user may read and write. Throws
// Failure when it cannot be made, also when something stands at
// the path.
void createPrivateFile(const std::filesystem::path& file);

// The permissions of a new file of the program's that holds figures.
inline constexpr std::filesystem::perms kPrivateFilePerms = std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_write;

}  // namespace kmt3
