/*
 * Names a cell's place for the user from the form description, with fallbacks when the description
 * lacks the section or the row.
 */
#include "core/form/cell_room.h"

namespace kmt3::form {

std::string cellRoom(const FormDescription& description, int section, int row, int column) {
    std::string number = description.sectionNumber(section);
    if (number.empty()) number = std::to_string(section);
    std::string rowText;
    // A row with no display text, or one the description lacks, is padded to two figures below 10:
    // row 7 gives "07", row 12 gives "12".
    if (const FormRow* r = description.row(section, row); r != nullptr && !r->display.empty())
        rowText = r->display;
    else
        rowText = (row >= 0 && row < 10 ? "0" : "") + std::to_string(row);
    return "Раздел " + number + ", строка " + rowText + ", графа " + std::to_string(column);
}

}  // namespace kmt3::form
