#pragma once

#include "core/db/database.h"
#include "core/entry/clipboard_block.h"
#include "core/entry/data_rows.h"
#include "core/entry/enter_value.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kmt3::entry {

// The grid cell a pasted cell lands on.
using PasteCell = EntryCell;

// Tells, for a cell of the block (0-based row and column within the block),
// which grid cell it lands on; nullopt when it falls outside the grid.
using PasteTarget = std::function<std::optional<PasteCell>(int row, int column)>;

struct PasteRefusal {
    int row = 0;     // position within the block, 0-based
    int column = 0;
    Refusal reason = Refusal::BadFormat;
    std::string message;  // the text to list for it
};

struct PasteResult {
    int written = 0;
    std::vector<PasteRefusal> refusals;  // in block order
    std::vector<CellChange> changes;     // every cell written, in block order
};

inline constexpr const char* kPasteOutsideMessage = "Ячейка вне таблицы.";

// Pastes a block of cells: each cell's text is entered as if typed
// (enterValue: signs, a dot, a "2" on the section 1.1 page are refused).
// Accepted values are written in one transaction; refused cells are skipped
// and listed. A database failure writes nothing and goes up.
PasteResult pasteBlock(db::Database& db, const ClipboardRows& block, const PasteTarget& target);

}  // namespace kmt3::entry
