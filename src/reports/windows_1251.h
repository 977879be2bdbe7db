#pragma once

#include <optional>

namespace kmt3::reports {

// The windows-1251 byte of a character, or none when the code page lacks
// it. The table is the program's own: the Windows build's Qt has no code
// pages beside Unicode and Latin-1.
std::optional<unsigned char> windows1251Byte(char32_t c);

}  // namespace kmt3::reports
