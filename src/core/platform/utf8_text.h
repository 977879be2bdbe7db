#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kmt3 {

// Characters (not bytes) of a UTF-8 text, as the database's length() counts
// them: every byte that does not continue a sequence starts a character.
std::size_t characterCount(std::string_view utf8);

// Whether two names are the same but for the case of ASCII letters, as the
// database and the form's files compare column, element and entry names;
// other bytes must be equal (whatever the locale).
bool equalsNoCase(std::string_view a, std::string_view b);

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
// The text with each control character (as controlCharacter finds them,
// line breaks and tabs among them) replaced by U+FFFD "�": text from a file
// printed on one line of a terminal, where it neither steers the terminal
// nor breaks the line or its fields, and shows where something was.
std::string withoutControlCharacters(std::string_view utf8);

// The bytes as a message names them: their UTF-8 sequences as they are,
// every other byte written "\xFF".
std::string escapedNonUtf8(std::string_view bytes);

// The character in UTF-8 (a surrogate too, as the three bytes it would be).
void appendUtf8(std::string& out, char32_t c);

// UTF-16 text (the system's names on Windows) as UTF-8. A surrogate
// without its pair is kept as the three bytes it would be, which isUtf8
// refuses: the text is told to be no text, never turned into another.
std::string utf8OfUtf16(std::u16string_view units);

}  // namespace kmt3
