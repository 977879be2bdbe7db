/*
 * Decides how each value cell of a fixed page's grid is drawn and whether it takes typing.
 * fixedPageCellRule first checks the section and the column against the page's value columns.
 * Speciality grids then mark only GR14 of section 5, and totals grids defer to totalsRule.
 * totalsRule works on the printed row number, which printedRowNumber parses from the row's display
 * text.
 */
#include "core/entry/row_rules.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string>

namespace kmt3::entry {

namespace {

bool between(int v, int lo, int hi) { return v >= lo && v <= hi; }

constexpr int kGr14 = 14;

// Row 04 of 2.1.2 and 2.1.3: the columns that do not apply to it are
// shaded with "X" and locked.
bool row4NotApplicable(int section, int column) {
    // GR14 is in neither range of section 5, so in row 04 of section 5 GR14 is not marked and
    // takes typing.
    if (section == 4) return between(column, 7, 11);
    if (section == 5) return between(column, 9, 13) || between(column, 15, 24);
    return false;
}

CellRule totalsRule(int section, int row, int column) {
    switch (section) {
    case 3:  // 2.1.1: rows 01-05 shaded; the whole grid is computed
        // Fields are {shaded, showX, locked}: rows 01–05 are shaded, and every row, including
        // those past 05, is locked.
        return {between(row, 1, 5), false, true};
    case 4:  // 2.1.2 and 2.1.3: rows 01-03 computed; row 04 partly not applicable
    case 5:
        if (between(row, 1, 3)) return {true, false, true};
        if (row == 4) {
            const bool x = row4NotApplicable(section, column);
            // Shading, X and lock go together: section 4 column 8 gives {true, true, true}, and
            // column 4 gives all false.
            return {x, x, x};
        }
        return {false, false, true};
    case 12:  // 2.8: rows 01-03 computed, rows 04-06 typed
        if (between(row, 1, 3)) return {true, false, true};
        // Rows 04–06 are open; any other number, including 0 from an unreadable label, is locked.
        return {false, false, !between(row, 4, 6)};
    case 13: {  // 2.9: rows 02, 04, 05 computed, rows 01, 03, 06 typed
        const bool computed = row == 2 || row == 4 || row == 5;
        // Row 3 gives {false, false, false}, row 4 gives {true, false, true}, and row 7 gives
        // {false, false, true}.
        return {computed, false, computed || !between(row, 1, 6)};
    }
    default: break;
    }
    return {false, false, true};
}

}  // namespace

bool hasFixedPage(int section) {
    return section == 3 || section == 4 || section == 5 || section == 12 || section == 13;
}

std::vector<int> fixedPageValueColumns(int section) {
    int last = 0;
    switch (section) {
    case 3:
    case 4: last = 11; break;
    case 5: last = 24; break;
    case 12: last = 15; break;
    case 13: last = 9; break;
    default: return {};
    }
    std::vector<int> columns;
    // Value columns always start at GR4, so section 5 yields GR4 … GR24, which is 21 columns.
    for (int c = 4; c <= last; ++c) columns.push_back(c);
    return columns;
}

CellRule fixedPageCellRule(int section, FixedGrid grid, int printedRow, int column) {
    if (!hasFixedPage(section))
        throw std::invalid_argument("section " + std::to_string(section) + " has no fixed page");
    const auto columns = fixedPageValueColumns(section);
    // A column outside the page's range is locked but neither shaded nor marked.
    if (std::find(columns.begin(), columns.end(), column) == columns.end()) return {false, false, true};
    if (grid == FixedGrid::Speciality) {
        // In speciality grids the row does not matter; only GR14 of section 5 is marked and
        // locked.
        const bool x = section == 5 && column == kGr14;
        return {x, x, x};
    }
    return totalsRule(section, printedRow, column);
}

bool specialityFooterShowsX(int section, int column) { return section == 5 && column == kGr14; }

int printedRowNumber(std::string_view display) {
    int value = 0;
    const auto [ptr, ec] = std::from_chars(display.data(), display.data() + display.size(), value);
    // Only text that is wholly a number counts: "02" gives 2, while "2a", " 2" and "" give 0.
    return ec == std::errc() && ptr == display.data() + display.size() ? value : 0;
}

}  // namespace kmt3::entry
