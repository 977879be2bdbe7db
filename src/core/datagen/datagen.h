#pragma once

#include "core/db/database.h"

#include <cstdint>
#include <optional>

namespace kmt3::datagen {

// The most branches generated figures are made for: far more than a head
// institution has, and about what one database holds before it is too
// large to back up (some 2 MB an institution, every row filled in).
inline constexpr int kMaxBranches = 500;

struct GenOptions {
    // The head institution's branches after the run: missing ones are added
    // (ids after the largest), surplus ones removed with their figures. A
    // database without institutions first gets a head institution (id 1).
    // Unset: the institutions stay as they are. Not for a branch's database.
    // At most kMaxBranches (std::invalid_argument).
    std::optional<int> branches;
    // Speciality rows per speciality row of the form (section, row) and form
    // of study.
    int specialities = 5;
    // Figures that satisfy the control ratios of the form, or random ones.
    bool consistent = false;
    std::uint32_t seed = 1;
};

struct GenSummary {
    int institutions = 0;
    std::int64_t rows = 0;
};

// Replaces the figures of every institution of the database with generated
// ones: total rows for every section, form of study and row of the form
// description, and speciality rows with their total rows summed from them.
// Runs in one transaction.
GenSummary generateData(db::Database& db, const GenOptions& options);

}  // namespace kmt3::datagen
