/*
 * Pastes a block cell by cell inside one transaction. The target function maps each cell's block
 * position to a grid cell. Each cell's text goes through enterValue. A cell that is off the grid
 * or refused is listed with its block position and reason; an accepted cell adds its change and
 * raises the written count.
 */
#include "core/entry/paste_block.h"

#include "core/db/transaction.h"

namespace kmt3::entry {

PasteResult pasteBlock(db::Database& db, const ClipboardRows& block, const PasteTarget& target) {
    PasteResult result;
    db::Transaction tx(db);
    for (std::size_t r = 0; r < block.size(); ++r) {
        for (std::size_t c = 0; c < block[r].size(); ++c) {
            const int row = static_cast<int>(r);
            const int col = static_cast<int>(c);
            const auto cell = target(row, col);
            if (!cell) {
                result.refusals.push_back({row, col, Refusal::OutsideGrid, kPasteOutsideMessage});
                continue;
            }
            EnteredValue entered = enterValue(db, *cell, block[r][c]);
            if (!entered.written()) {
                result.refusals.push_back({row, col, entered.refusal, std::move(entered.message)});
                continue;
            }
            result.changes.push_back(std::move(entered.change));
            ++result.written;
        }
    }
    // The commit also runs when every cell was refused; the result then has no changes and written
    // is 0.
    tx.commit();
    return result;
}

}  // namespace kmt3::entry
