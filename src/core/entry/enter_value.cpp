/*
 * Checks a text against a cell's mask and against its section's key filter, then writes it into an
 * existing T_DATA row and reports the value before and after. checkEntry puts the key filter on
 * top of parseEntry. enterValue adds the lock and row-existence checks, first passes the text
 * through figureAsMeant, writes through writeValue, and then reads the row back.
 */
#include "core/entry/enter_value.h"

#include "core/entry/key_filter.h"
#include "core/form/fields.h"

namespace kmt3::entry {

namespace {

// Whether typing the text key by key would reach the cell unchanged. Only
// ASCII keys are changed or dropped by the filter, so bytes will do.
bool passesKeyFilter(std::string_view text, int section) {
    for (const char c : text) {
        // Each byte is widened to a key on its own. In section 1.1 any byte other than '0', '1', a
        // space or backspace fails.
        const auto key = static_cast<char32_t>(static_cast<unsigned char>(c));
        const auto passed = filterKey(key, section);
        if (!passed || *passed != key) return false;
    }
    return true;
}

EnteredValue refused(Refusal why, std::string_view message) {
    EnteredValue v;
    v.refusal = why;
    v.message = std::string(message);
    return v;
}

}  // namespace

EntryResult checkEntry(std::string_view text, std::string_view mask, int section) {
    EntryResult entry = parseEntry(text, mask);
    // The key filter is applied only to text that parsing accepted, so a parse error comes first.
    if (entry.accepted() && !passesKeyFilter(text, section)) entry.error = Refusal::BadFormat;
    return entry;
}

EnteredValue enterValue(db::Database& db, const EntryCell& cell, std::string_view text) {
    if (cell.locked) return refused(Refusal::Locked, kLockedCellMessage);
    const EntryResult entry = checkEntry(figureAsMeant(text), cell.mask, cell.key.section);
    if (!entry.accepted())
        return refused(entry.error, entry.message());

    const std::optional<DataRow> before = loadRow(db, cell.key);
    // A row that is missing before the write, and a write that finds no row, both give MissingRow.
    if (!before || !writeValue(db, cell.key, cell.column, entry.value))
        return refused(Refusal::MissingRow, kMissingRowMessage);
    EnteredValue v;
    v.row = loadRow(db, cell.key);
    // After is taken from the row as read back, so it is what the database holds; the parsed value
    // is used only when the read-back finds nothing.
    v.change = CellChange{cell.key, cell.column, before->value(cell.column),
                          v.row ? v.row->value(cell.column) : std::optional<double>(entry.value)};
    return v;
}

}  // namespace kmt3::entry
