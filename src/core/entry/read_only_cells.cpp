/*
 * Checks by linear search whether the pair of row id and grid column is in the locked list.
 */
#include "core/entry/read_only_cells.h"

#include <algorithm>

namespace kmt3::entry {

bool isReadOnlyCell(const std::vector<form::CellRef>& cells, int idRow, int gridColumn) {
    return std::find(cells.begin(), cells.end(), form::CellRef{idRow, gridColumn}) != cells.end();
}

}  // namespace kmt3::entry
