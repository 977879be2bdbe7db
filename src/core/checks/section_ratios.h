#pragma once

#include "core/checks/ratio_types.h"

namespace kmt3::checks {

// The ratios within one section: check group k evaluates the table of the
// section whose ID_SECTION is k. nullptr for a group without ratios.
const SectionTable* sectionTable(int section);

// The two halves of the tables, by the form's parts.
const SectionTable* sectionTable2x(int section);  // sections 1.2, 2.1.2 … 2.10
const SectionTable* sectionTable3x(int section);  // sections 3.1.1 … 3.3

inline const SectionTable* sectionTable(int section) {
    if (const SectionTable* t = sectionTable2x(section)) return t;
    return sectionTable3x(section);
}

}  // namespace kmt3::checks
