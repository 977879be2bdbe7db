#pragma once

#include <filesystem>

namespace kmt3 {

// The folder of the user's own data files, as the XDG Base Directory rules
// give it: $XDG_DATA_HOME when it is an absolute path (a relative one is
// ignored, as the rules say), else $HOME/.local/share. Throws
// Failure when neither tells one (HOME unset, empty or relative):
// the folder is never guessed, and "/.local/share" is nobody's. On Windows
// the user's local application data (%LOCALAPPDATA%).
std::filesystem::path userDataFolder();

}  // namespace kmt3
