#pragma once

#include "core/checks/ratio_types.h"

namespace kmt3::checks {

// The per-speciality ratios of check group k: the family of the section
// whose ID_SECTION is k (3, 4, 5, 12, 13); nullptr for the other groups.
const SpecialityFamily* specialityFamily(int section);

}  // namespace kmt3::checks
