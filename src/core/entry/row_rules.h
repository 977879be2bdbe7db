#pragma once

#include <string_view>
#include <vector>

namespace kmt3::entry {

// The grids of the five pages designed into the main window (sections 2.1.1,
// 2.1.2, 2.1.3, 2.8, 2.9): the speciality grids of the inner pages and the
// totals grid of the "Итоговые строки" page.
enum class FixedGrid { Speciality, Totals };

// How one value cell of a fixed page's grid is drawn and whether it takes
// typing.
struct CellRule {
    bool shaded = false;  // filled with the light 3-D face colour
    bool showX = false;   // "X" drawn instead of the value (the cell is shaded too)
    bool locked = false;  // refuses typing
    bool operator==(const CellRule&) const = default;
};

// Sections that have a fixed page: 3, 4, 5, 12, 13.
bool hasFixedPage(int section);

// The value columns (GR numbers, in grid order) of a fixed page's grids;
// empty for any other section.
std::vector<int> fixedPageValueColumns(int section);

// The row rules of the fixed pages. printedRow is the row's printed number
// (ID_ROW_NUM_Display read as an integer; see printedRowNumber); it does not
// matter in speciality grids. column is the GR number of the value column.
// The total rows computed from speciality rows are always locked; a column
// that is not in the section's grid is locked. Throws std::invalid_argument
// for a section without a fixed page.
CellRule fixedPageCellRule(int section, FixedGrid grid, int printedRow, int column);

// The footer of a speciality grid shows "X" instead of the column's sum
// (GR14 of section 2.1.3, which is computed for total rows only).
bool specialityFooterShowsX(int section, int column);

// The printed row number ("01", "02", …) as an integer; 0 when it is not a
// number.
int printedRowNumber(std::string_view display);

}  // namespace kmt3::entry
