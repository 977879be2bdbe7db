#pragma once

#include <string>
#include <vector>

namespace kmt3::checks {

// One violated control ratio: a row of T_ERROR, fields in its column order.
struct ProtocolRecord {
    int id = 0;         // ID: the institution whose figures violate the ratio
    int formId = 0;     // Form_ID
    int vo = 0;         // VO_ID: the form of study checked (0 for sections without a split)
    int section = 0;    // Section_ID: the check group's section; 0 across sections
    int strk = 0;       // STRK: the row of a ratio between the columns of one row, else 0
    int dicVal = 0;     // DIC_VAL: the speciality row's dictionary value, else 0
    std::string name;   // Name: the rule text
    std::string err;    // ERR: the values that violate it

    // The cell the user is taken to: the ratio's first operand (a total row's
    // section, row and GR column; the speciality row's for a per-speciality
    // ratio). Not a column of T_ERROR.
    struct Cell {
        int section = 0;
        int row = 0;
        int column = 0;
        bool operator==(const Cell&) const = default;
    } cell;
    // Every cell the ratio reads, on both sides (empty for a record that is
    // not a ratio's). Not a column of T_ERROR.
    std::vector<Cell> cells{};

    // Records are equal when their T_ERROR rows are.
    bool operator==(const ProtocolRecord& o) const {
        return id == o.id && formId == o.formId && vo == o.vo && section == o.section && strk == o.strk &&
               dicVal == o.dicVal && name == o.name && err == o.err;
    }
};

}  // namespace kmt3::checks
