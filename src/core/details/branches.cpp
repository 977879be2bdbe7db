/*
 * Adds and deletes institutions in T_INSTITUTION, each change inside one Transaction so that the
 * checks and the write see the same state; a new name is validated through checkValue before
 * anything is written.
 */
#include "core/details/branches.h"

#include "core/db/database_type.h"
#include "core/db/institutions.h"
#include "core/db/transaction.h"
#include "core/details/institution_details.h"
#include "core/platform/failure.h"

namespace kmt3::details {

int storedDatabaseType(const db::Database& db) {
    return static_cast<int>(db.scalarInt("SELECT TYPE_DB FROM T_TYPE_DB", -1));
}

std::optional<int> addBranch(db::Database& db, const std::string& name, int parentId) {
    if (isBlank(name)) return std::nullopt;
    checkValue(db, Field::Name, name);
    db::Transaction tx(db);
    // The new id is one above the largest; an outermost Transaction has already taken the write
    // lock, so two writers cannot pick the same id.
    const int id = static_cast<int>(db.scalarInt("SELECT MAX(T_INSTITUTION.ID) AS MAXID FROM T_INSTITUTION", 0)) + 1;
    db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (?1, ?2, ?3)", id, parentId, name);
    tx.commit();
    return id;
}

std::string deleteQuestion(const std::string& name) { return "Удалить " + name + "?"; }

bool deleteBranch(db::Database& db, int id) {
    db::Transaction tx(db);
    if (!db::institutionExists(db, id))
        throw Failure(FailureKind::Details, "Нет учреждения с кодом " + std::to_string(id) + ".");
    // Returning false here leaves the transaction uncommitted; its destructor rolls back, and
    // nothing has been written.
    if (db::institutionCount(db) < 2) return false;
    // In a head database the head institution is its own parent (parentOf(id) == id) and is kept.
    if (db::databaseType(db) == db::DatabaseType::Head && db::parentOf(db, id) == id) return false;
    db.exec("DELETE FROM T_INSTITUTION WHERE ID = ?1", id);
    tx.commit();
    return true;
}

}  // namespace kmt3::details
