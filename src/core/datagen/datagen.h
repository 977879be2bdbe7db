#pragma once

#include "core/db/database.h"

#include <cstdint>

namespace kmt3::datagen {

struct GenOptions {
    // Branches to create under the head when the database has no institution
    // yet (the head gets id 1, branches 2, 3, …).
    int branches = 0;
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
