/*
 * Picks the institution a command works on and finds its parent, falling back to the institution
 * itself.
 */
#include "cli/selected_institution.h"

#include "core/db/institutions.h"

#include <string>

namespace kmt3::cli {

int selectedInstitution(const Args& args, const db::Database& db) {
    if (args.has("--institution")) {
        const int id = args.intValue("--institution", 0);
        if (!db::institutionExists(db, id))
            throw Failure(FailureKind::Usage, "в базе данных нет учреждения с ID " + std::to_string(id));
        return id;
    }
    if (const auto head = db::headInstitution(db)) return *head;
    // A database with several institutions and no head is refused; one with exactly one
    // institution uses it even though it is not a head.
    if (const auto all = db::listInstitutions(db); all.size() == 1) return all.front().id;
    throw Failure(FailureKind::Usage, "в базе данных нет головного учреждения: укажите --institution ID");
}

int parentOf(const db::Database& db, int institutionId) {
    // An institution with no parent found counts as its own parent, as a head does.
    return db::parentOf(db, institutionId).value_or(institutionId);
}

}  // namespace kmt3::cli
