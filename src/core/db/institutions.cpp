#include "core/db/institutions.h"

#include "core/db/stored_query.h"

namespace kmt3::db {

std::vector<InstitutionEntry> listInstitutions(const Database& db) {
    std::vector<InstitutionEntry> list;
    Statement st = openStoredQuery(db, "Q_INSTITUTION");
    const int id = st.columnIndex("ID"), parent = st.columnIndex("PARENT_ID"), name = st.columnIndex("NAME"),
              image = st.columnIndex("iii");
    while (st.step())
        list.push_back(InstitutionEntry{st.getInt(id), st.getInt(parent), st.getText(name), st.getInt(image)});
    return list;
}

}  // namespace kmt3::db
