#pragma once

#include "core/form/form_description.h"

#include <QString>
#include <Qt>

#include <vector>

namespace kmt3::app {

// One column of a data grid: what it shows and how.
struct GridColumn {
    enum class Kind {
        RowName,        // NAME_TAB_ROW of the row ("ID_ROW_NAME")
        RowNumDisplay,  // the printed row number ("ID_ROW_NUM_Display", "ID_ROW")
        DicName,        // the dictionary entry of a speciality row
        Value,          // GR3 … GR28
    };
    Kind kind = Kind::Value;
    int valueColumn = 0;  // 3 … 28 for Kind::Value
    int num = 0;          // ID_COLUMN_NUM of the form description, 0 for a column of its own
    QString title;        // levels separated by "|"
    int width = 64;
    Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter;
    QString mask;         // display mask of a value column ("0", "0.0", or none)
    bool readOnly = false;
    bool tooltip = false; // caption columns show their full text as a tooltip
};

// The column of the row names (a total row's name or a speciality row's
// dictionary entry); -1 when there is none.
int nameColumnOf(const std::vector<GridColumn>& columns);

// Columns from the form description; fields the grid does not know are
// left out and reported in `unknown` (one text per column).
std::vector<GridColumn> columnsFromDescription(const std::vector<form::FormColumn>& description,
                                               std::vector<QString>* unknown = nullptr);

}  // namespace kmt3::app
