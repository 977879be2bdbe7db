#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kmt3::entry {

// A block of cells as spreadsheets put it on the clipboard: cells separated
// by tabs, lines by "\n" or "\r\n", a line break after the last line.
using ClipboardRows = std::vector<std::vector<std::string>>;

// Splits clipboard text into rows of cells. A trailing line break is
// ignored (so "\n" is one empty cell and "" no cell at all); a cell in
// double quotes, as spreadsheets write a cell holding a tab, a line break or
// a quote, is unquoted ("" inside stands for one quote). A line without a
// tab that holds figures separated by blanks ("12 5 7", as text editors and
// PDF readers copy them) gives a cell for each figure. Rows may differ in
// length.
ClipboardRows parseClipboardBlock(std::string_view text);

// A copied cell: nothing, a value, or a text (row names, printed row numbers).
using CopiedCell = std::variant<std::monostate, double, std::string>;

// The clipboard text of a block of cells: values as the form writes them
// (formatValue: comma decimals, no separators), texts quoted when they hold
// a tab, a line break or a quote, each line ended by "\n".
std::string formatClipboardBlock(const std::vector<std::vector<CopiedCell>>& cells);

}  // namespace kmt3::entry
