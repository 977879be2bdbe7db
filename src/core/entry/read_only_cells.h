#pragma once

#include "core/form/form_description.h"

#include <vector>

namespace kmt3::entry {

// Locked cells of built pages (T_Cell_ReadOnly, loaded with the form
// description). A listed cell is drawn shaded with "X" instead of its value
// and refuses typing; only value columns (fields GR…) are ever locked.
// idRow is T_DATA.ID_ROW, gridColumn the 1-based position of the column.
bool isReadOnlyCell(const std::vector<form::CellRef>& cells, int idRow, int gridColumn);

}  // namespace kmt3::entry
