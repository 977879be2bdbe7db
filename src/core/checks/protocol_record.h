#pragma once

#include <string>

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

    bool operator==(const ProtocolRecord&) const = default;
};

}  // namespace kmt3::checks
