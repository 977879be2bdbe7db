#pragma once

#include <string_view>

namespace kmt3::entry {

// Texts of the two refusals of value entry; both are shown with the caption
// kEntryErrorCaption and the error icon.
inline constexpr std::string_view kEntryErrorCaption = "Ошибка";
inline constexpr std::string_view kTooLongMessage = "Значение превышает предельно допустимое.";
inline constexpr std::string_view kBadFormatMessage = "Неверный формат или значение вне допустимого диапазона";

// The longest text a value cell takes, in characters (signs and comma count).
inline constexpr int kMaxEntryLength = 10;

// Why a value was not stored in a cell, wherever it came from (typed,
// pasted, a figure of a branch's file).
enum class Refusal {
    None,
    OutsideGrid,  // a pasted cell beyond the grid
    Locked,       // the cell takes no typing
    TooLong,      // nothing is stored, the field keeps its previous value
    BadFormat,    // the caller puts back the value read from the database
    MissingRow,   // the row is no longer in the database
};

struct EntryResult {
    Refusal error = Refusal::None;
    double value = 0;  // the value to store when accepted

    bool accepted() const { return error == Refusal::None; }
    // The text of the message box; empty when accepted.
    std::string_view message() const;
};

// Value entry, the same for every grid: the text typed (or pasted) into a
// value cell and the display mask of its field ("0.0", "0" or empty) give
// the value to store.
//   - empty text stores 0;
//   - more than 10 characters is refused (TooLong);
//   - digits with a decimal comma are rounded to the mask's decimals, half
//     away from zero on the typed digits ("12,35" with "0.0" → 12.4); without
//     a mask the number is kept as typed;
//   - digits without a comma are stored as typed;
//   - anything else is refused (BadFormat): signs, a dot, blanks, exponents,
//     thousands separators. Figures of the form are never negative.
EntryResult parseEntry(std::string_view typed, std::string_view displayMask);

// A figure as a spreadsheet or a clerk meant it: blanks around it are left
// out, and so are the separators between its groups of digits ("1 234 567"
// with a no-break, narrow no-break, thin or figure space, one kind
// throughout: the first group of one to three digits, every other of three,
// in the whole part only). A plain blank is not such a separator: between
// figures copied from a text it parts them, so "1 234" stays as it is and is
// refused as ambiguous. Any other text is returned unchanged.
std::string figureAsMeant(std::string_view text);

}  // namespace kmt3::entry
