#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kmt3 {

// Writes the bytes into `file` so that it holds either its old content or
// the new one, never a part, even after a power cut: the bytes go into a new
// file of a unique name in the same folder, which is synced (the file, then
// the folder) and renamed over `file`, and the folder synced again so that
// the rename lasts. A file that is
// replaced keeps its permissions; a symbolic link is followed, so the file
// it names is replaced and the link stays.
//
// A target that exists and is not a regular file (a folder, a named pipe, a
// device, a socket) is refused and left as it is: writing "into" it would
// replace it with a regular file. So is one the user may not write: a
// read-only file, or another user's (the rename would give it a new owner).
// The temporary name is short whatever the target's, so a target name of
// the most bytes a name may have is written too.
//
// A file that is not written throws a Failure whose sentence says why (and
// is recorded in the event log); `file` is then as it was and no temporary
// file remains.
void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace kmt3
