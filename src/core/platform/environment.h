#pragma once

#include <optional>
#include <string>

namespace kmt3 {

// The value of an environment variable as it stands, byte for byte (a
// password in it may be any bytes, UTF-8 or not); none when it is not set.
// On Windows, where the environment is UTF-16, its UTF-8 form (utf8OfUtf16).
std::optional<std::string> environmentValue(const char* name);

}  // namespace kmt3
