/*
 * Loads one institution's figures, evaluates every ratio in memory, and gives each record that
 * lists no read cells its own jump cell.
 */
#include "core/checks/live_check.h"

#include "core/checks/check_run.h"

namespace kmt3::checks {

Protocol checkInMemory(const db::Database& db, int institutionId, int formId) {
    Protocol records = evaluateInstitution(loadCheckData(db, institutionId, formId), institutionId, formId);
    for (ProtocolRecord& r : records)
        if (r.cells.empty()) r.cells.push_back(r.cell);
    return records;
}

}  // namespace kmt3::checks
