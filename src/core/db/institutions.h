#pragma once

#include "core/db/database.h"

#include <optional>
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

int institutionCount(const Database& db);
bool institutionExists(const Database& db, int id);
// The head institution (ID = PARENT_ID, the smallest such ID); nullopt in a
// branch's database or one without institutions.
std::optional<int> headInstitution(const Database& db);
// PARENT_ID of an institution; nullopt when it does not exist or has none.
std::optional<int> parentOf(const Database& db, int id);

}  // namespace kmt3::db
