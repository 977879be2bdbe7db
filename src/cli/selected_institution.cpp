#include "cli/selected_institution.h"

#include <string>

namespace kmt3::cli {

int selectedInstitution(Args& args, const db::Database& db) {
    if (args.hasOption("--institution")) {
        const int id = args.intOption("--institution", 0);
        if (db.scalarInt("SELECT count(*) FROM T_INSTITUTION WHERE ID = ?1", 0, id) == 0)
            throw UsageError("no institution with ID " + std::to_string(id));
        return id;
    }
    const auto head = db.scalarInt("SELECT min(ID) FROM T_INSTITUTION WHERE ID = PARENT_ID", -1);
    if (head >= 0) return static_cast<int>(head);
    if (db.scalarInt("SELECT count(*) FROM T_INSTITUTION", 0) == 1)
        return static_cast<int>(db.scalarInt("SELECT ID FROM T_INSTITUTION", -1));
    throw UsageError("the database has no head institution; give --institution ID");
}

int parentOf(const db::Database& db, int institutionId) {
    return static_cast<int>(db.scalarInt("SELECT PARENT_ID FROM T_INSTITUTION WHERE ID = ?1", institutionId, institutionId));
}

}  // namespace kmt3::cli
