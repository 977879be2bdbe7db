#pragma once

#include "core/db/database.h"

#include <string>
#include <vector>

namespace kmt3::db {

// A row of Q_INSTITUTION: the institutions for the selectors.
struct InstitutionEntry {
    int id = 0;
    int parentId = 0;
    std::string name;
    int image = 0;  // iii: 0 head, 1 branch
    bool isHead() const { return id == parentId; }
};

std::vector<InstitutionEntry> listInstitutions(const Database& db);

}  // namespace kmt3::db
