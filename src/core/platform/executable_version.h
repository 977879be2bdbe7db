#pragma once

#include <optional>
#include <string>

namespace kmt3 {

// The version the running executable carries in its own file, "a.b.c.d"
// (Windows: the fixed file information of its version resource, the high
// and low halves of dwFileVersionMS, then of dwFileVersionLS); none where
// executables carry none (elsewhere) or this one lacks it.
std::optional<std::string> executableVersion();

}  // namespace kmt3
