#pragma once

#include "core/db/database.h"

#include <string>
#include <vector>

namespace kmt3::details {

// A subject of the Russian Federation (T_REGION): TER is its code, the value
// T_INSTITUTION.TER holds.
struct Region {
    std::string ter;
    std::string er;  // federal district
    std::string name;
};

// A type of institution (T_TITUL_TYPE): ID is what T_INSTITUTION.TYPE_OU holds.
struct InstitutionType {
    int id = 0;
    std::string name;
};

// Ordered by name, as the details window lists them.
std::vector<Region> listRegions(const db::Database& db);
std::vector<InstitutionType> listInstitutionTypes(const db::Database& db);

}  // namespace kmt3::details
