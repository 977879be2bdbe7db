/*
 * Creates missing total rows through two stored queries that share one parameter list.
 */
#include "core/entry/add_record.h"

#include "core/db/stored_query.h"

#include <string>
#include <vector>

namespace kmt3::entry {

bool addRecord(db::Database& db, int institution, int formId, int section, int vo) {
    // The text parameters go as institution, form, form of study, section: vo before section,
    // unlike the function's own argument order.
    const std::vector<std::string> params = {std::to_string(institution), std::to_string(formId), std::to_string(vo),
                                             std::to_string(section)};
    {
        // The block ends the check's statement before Q_Primary_Add runs on the same connection.
        db::Statement missing = db::openStoredQuery(db, "Q_Count_Primary_Add", params);
        // When the check returns no row, nothing is missing and nothing is written.
        if (!missing.step()) return false;
    }
    return db::execStoredQuery(db, "Q_Primary_Add", params) > 0;
}

}  // namespace kmt3::entry
