#pragma once

#include "core/db/database.h"

#include <vector>

namespace kmt3::entry {

// What one recomputation did to the total rows of one section.
struct RebuiltSection {
    int section = 0;
    std::vector<int> summed;    // total rows rebuilt as sums of their speciality rows
    std::vector<int> zeroed;    // total rows without speciality rows, re-created with zeros
    std::vector<int> removed;   // total rows without speciality rows, left out until their
                                // totals page is next shown (sections 2.8, 2.9)
    std::vector<int> gr14Rows;  // section 2.1.3: total rows whose GR14 was set from 2.1.2
};

struct TotalsSummary {
    int institution = 0;
    int vo = 0;
    // In the order rebuilt: 2.1.1, 2.1.2, 2.1.3, 2.9, then 2.8 (form of study
    // 1 only). Empty for form of study 0, which has no speciality rows.
    std::vector<RebuiltSection> sections;
};

// UpdateDataR: rebuilds the total rows of the rows that carry speciality
// rows, for one institution and form of study, in this order:
//   1. sections 2.1.1, 2.1.2, 2.1.3: total rows 1 and 2 = sums of their
//      speciality rows, row 3 = sum of the speciality rows of rows 1 and 2;
//   2. addRecord for these three sections (rows without speciality rows
//      come back with zeros);
//   3. GR14 of total rows 1-3 of 2.1.3 = its own GR8 + GR6 of the same row
//      of 2.1.2, the latter rounded to a whole number (to nearest, ties to
//      even) and 0 when that row is missing;
//   4. section 2.9: total rows 2, 4, 5 = sums of their speciality rows;
//   5. form of study 1 only: section 2.8, rows 1, 2 and 3 as in step 1.
// Sums run over every value column GR3 … GR28. A total row without
// speciality rows of 2.8 and 2.9 stays missing until addRecord runs for its
// page. Everything runs in one transaction: on failure nothing is changed
// and the error goes up. Form of study 0 does nothing; a code that is not a
// form of study throws std::invalid_argument.
TotalsSummary updateDataR(db::Database& db, int institution, int vo);

// The rounding of a float field read as an integer: to nearest, ties to
// even (2.5 → 2, 3.5 → 4).
double roundToInteger(double value);

}  // namespace kmt3::entry
