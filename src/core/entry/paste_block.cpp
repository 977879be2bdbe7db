#include "core/entry/paste_block.h"

#include "core/db/transaction.h"
#include "core/entry/key_filter.h"
#include "core/entry/value_entry.h"

namespace kmt3::entry {

namespace {

// Whether typing the text key by key would reach the cell unchanged. Only
// ASCII keys are changed or dropped by the filter, so bytes will do.
bool passesKeyFilter(const std::string& text, int section) {
    for (const char c : text) {
        const auto key = static_cast<char32_t>(static_cast<unsigned char>(c));
        const auto passed = filterKey(key, section);
        if (!passed || *passed != key) return false;
    }
    return true;
}

}  // namespace

PasteResult pasteBlock(db::Database& db, const ClipboardRows& block, const PasteTarget& target) {
    PasteResult result;
    auto refuse = [&](int r, int c, PasteRefusalReason reason, std::string_view message) {
        result.refusals.push_back({r, c, reason, std::string(message)});
    };
    db::Transaction tx(db);
    for (std::size_t r = 0; r < block.size(); ++r) {
        for (std::size_t c = 0; c < block[r].size(); ++c) {
            const int row = static_cast<int>(r);
            const int col = static_cast<int>(c);
            const auto cell = target(row, col);
            if (!cell) {
                refuse(row, col, PasteRefusalReason::OutsideGrid, kPasteOutsideMessage);
                continue;
            }
            if (cell->locked) {
                refuse(row, col, PasteRefusalReason::Locked, kPasteLockedMessage);
                continue;
            }
            const std::string& text = block[r][c];
            EntryResult entry = parseEntry(text, cell->mask);
            if (entry.accepted() && !passesKeyFilter(text, cell->key.section)) entry.error = EntryError::BadFormat;
            if (!entry.accepted()) {
                refuse(row, col,
                       entry.error == EntryError::TooLong ? PasteRefusalReason::TooLong : PasteRefusalReason::BadFormat,
                       entry.message());
                continue;
            }
            if (!writeValue(db, cell->key, cell->column, entry.value)) {
                refuse(row, col, PasteRefusalReason::MissingRow, kPasteMissingRowMessage);
                continue;
            }
            ++result.written;
        }
    }
    tx.commit();
    return result;
}

}  // namespace kmt3::entry
