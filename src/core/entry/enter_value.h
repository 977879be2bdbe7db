#pragma once

#include "core/db/database.h"
#include "core/entry/data_rows.h"
#include "core/entry/value_entry.h"

#include <optional>
#include <string>
#include <string_view>

namespace kmt3::entry {

// The value cell a text is entered into.
struct EntryCell {
    RowKey key;           // the T_DATA row shown in the grid row
    int column = 0;       // GR number of the value column
    std::string mask;     // display mask of the field ("0.0", "0" or empty)
    bool locked = false;  // refuses typing: a locked cell, a row rule, a caption column
};

// One value cell as a write left it: its value before and after (nullopt for
// a NULL that a hand-edited database may hold).
struct CellChange {
    RowKey key;
    int column = 0;
    std::optional<double> before;
    std::optional<double> after;
};

inline constexpr const char* kLockedCellMessage = "Ячейка недоступна для ввода.";
inline constexpr const char* kMissingRowMessage = "Строки нет в базе данных.";

struct EnteredValue {
    Refusal refusal = Refusal::None;
    std::string message;         // why it was refused; empty when written
    CellChange change;           // written: the cell before and after
    std::optional<DataRow> row;  // written: the row as the database now holds it

    bool written() const { return refusal == Refusal::None; }
    bool changed() const { return written() && change.before != change.after; }
};

// The rules a text meets before it is stored in a value cell of a section,
// whichever way it comes (typed, pasted, a figure of a branch's file): each
// character through the key filter of the section (a sign, or a "2" on the
// page of section 1.1, refuses the text as one that could not be typed),
// the text through value entry and the field's mask.
EntryResult checkEntry(std::string_view text, std::string_view mask, int section);

// Enters a text into a value cell, the one way typing and pasting take: the
// figure as it was meant (blanks around it and the separators of its digit
// groups left out, figureAsMeant), each character through the key filter of
// the cell's section (a sign, or a "2" on the page of section 1.1, refuses
// the text as one that could not be typed), the text through value entry
// and the field's mask, then the write
// and the row read back. A locked cell and a row that is no longer in the
// database are refused, never written or created. A database failure goes
// up (Failure) with nothing written.
EnteredValue enterValue(db::Database& db, const EntryCell& cell, std::string_view text);

}  // namespace kmt3::entry
