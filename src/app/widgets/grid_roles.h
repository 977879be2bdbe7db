#pragma once

#include <Qt>

namespace kmt3::app {

// Extra data roles of the models shown in a FormGrid.
enum GridRole {
    // int, a CellShade: how a locked cell is drawn.
    ShadeRole = Qt::UserRole + 1,
    // headerData(column, Horizontal, FooterRole): the footer text of a column.
    FooterRole,
    // bool: the cell carries the ellipsis button of a row menu.
    EllipsisRole,
    // double: the stored value of a value cell (invalid for captions and
    // empty values), for copying.
    RawValueRole,
    // bool: a violated control ratio reads the cell (a red corner; its tool
    // tip names the ratio).
    ViolationRole,
    // QString: why the value last typed or pasted into the cell was not
    // written (a dashed red frame); empty when the cell holds what was
    // entered last.
    RefusedRole,
};

enum class CellShade {
    None = 0,
    Shaded = 1,   // light 3-D face, value shown
    ShadedX = 2,  // light 3-D face, "X" instead of the value
};

}  // namespace kmt3::app
