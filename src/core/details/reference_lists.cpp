/*
 * Reads the region and institution-type lists from their tables into plain structs, regions
 * ordered by name and then by code, types by id.
 */
#include "core/details/reference_lists.h"

namespace kmt3::details {

std::vector<Region> listRegions(const db::Database& db) {
    std::vector<Region> list;
    // TER breaks ties between regions with the same name, so their order does not change between
    // reads.
    db::Statement st = db.prepare("SELECT TER, ER, Name FROM T_REGION ORDER BY Name, TER");
    while (st.step()) list.push_back(Region{st.getText(0), st.getText(1), st.getText(2)});
    return list;
}

std::vector<InstitutionType> listInstitutionTypes(const db::Database& db) {
    std::vector<InstitutionType> list;
    db::Statement st = db.prepare("SELECT ID, NAME FROM T_TITUL_TYPE ORDER BY ID");
    while (st.step()) list.push_back(InstitutionType{st.getInt(0), st.getText(1)});
    return list;
}

}  // namespace kmt3::details
