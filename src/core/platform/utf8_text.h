#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kmt3 {

// Whether the bytes are UTF-8 as the standard has it: no overlong forms, no
// surrogates, nothing past U+10FFFF, no sequence cut short.
bool isUtf8(std::string_view bytes);

// The first control character of a UTF-8 text (C0, DEL and C1: line
// breaks, tabs, ESC among them), or none. With `lineBreaks` CR, LF and TAB
// are let through (the text of a memo). A text from outside that is shown
// on one line (a name, an address) holds none: ESC would steer a terminal,
// a line break would make one record look like two.
std::optional<char32_t> controlCharacter(std::string_view utf8, bool lineBreaks = false);
// How a message names one: "управляющий знак с кодом 27".
std::string controlCharacterText(char32_t c);

}  // namespace kmt3
