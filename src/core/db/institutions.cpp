/*
 * Reads T_INSTITUTION, either through the stored query Q_INSTITUTION to build the selector list or
 * through direct SQL for the count, existence, the head and a parent. Each function opens its own
 * statement on the given connection and keeps no state between calls.
 */
#include "core/db/institutions.h"

#include "core/db/stored_query.h"

namespace kmt3::db {

std::vector<InstitutionEntry> listInstitutions(const Database& db) {
    std::vector<InstitutionEntry> list;
    Statement st = openStoredQuery(db, "Q_INSTITUTION");
    // Indexes are looked up once by name, case-insensitively, so the list does not depend on the
    // order of columns in the stored query.
    const int id = st.columnIndex("ID"), parent = st.columnIndex("PARENT_ID"), name = st.columnIndex("NAME"),
              image = st.columnIndex("iii");
    while (st.step())
        list.push_back(InstitutionEntry{st.getInt(id), st.getInt(parent), st.getText(name), st.getInt(image)});
    return list;
}

int institutionCount(const Database& db) {
    return static_cast<int>(db.scalarInt("SELECT count(*) FROM T_INSTITUTION", 0));
}

bool institutionExists(const Database& db, int id) {
    return db.scalarInt("SELECT EXISTS (SELECT 1 FROM T_INSTITUTION WHERE ID = ?1)", 0, id) != 0;
}

std::optional<int> headInstitution(const Database& db) {
    // -1 is passed as the fallback, and any value below zero is reported as no head.
    const auto head = db.scalarInt("SELECT min(ID) FROM T_INSTITUTION WHERE ID = PARENT_ID", -1);
    if (head < 0) return std::nullopt;
    return static_cast<int>(head);
}

std::optional<int> parentOf(const Database& db, int id) {
    Statement st = db.prepare("SELECT PARENT_ID FROM T_INSTITUTION WHERE ID = ?1");
    st.bind(1, id);
    // An unknown ID (no row) and a NULL PARENT_ID both give nullopt.
    if (!st.step() || st.isNull(0)) return std::nullopt;
    return st.getInt(0);
}

}  // namespace kmt3::db
