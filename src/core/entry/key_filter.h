#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kmt3::entry {

inline constexpr char32_t kBackspace = U'\b';

// The key filter of the value grids, for a typed character. "+" and "-"
// do nothing: a sign cannot be typed (the key turns into a blank that a
// numeric cell does not take, so it is dropped here without a message). On the page of section 1.1 only "0", "1", Backspace and the blank
// pass: its cells take only the digits 0 and 1.
// Returns the key to pass on, or nullopt when the key is dropped.
std::optional<char32_t> filterKey(char32_t key, int sectionId);

// Why filterKey drops a key, for the status bar: the clerk sees that the key
// was taken and refused.
std::string refusedKeyText(char32_t key, int sectionId);

// A key typed into the editor of a value cell, judged with the text the
// editor would hold once it is in. Besides what filterKey drops, a key that
// can never be part of a figure (a letter, a point, a second comma) and one
// that would make the text longer than a cell takes are dropped at the key:
// the clerk hears a beep and reads why beside the grid, and no message box
// stops the typing. Digits, the comma and the blank are taken.
// Returns why the key is dropped; empty when it is taken.
std::string typedKeyRefusal(char32_t key, std::string_view textAfter, int sectionId);

}  // namespace kmt3::entry
