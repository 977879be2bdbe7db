/*
 * Reads the type from T_TYPE_DB: 1 is a branch; no row, NULL or any other value is head.
 */
#include "core/db/database_type.h"

namespace kmt3::db {

DatabaseType databaseType(const Database& db) {
    return db.scalarInt("SELECT TYPE_DB FROM T_TYPE_DB", 0) == 1 ? DatabaseType::Branch : DatabaseType::Head;
}

}  // namespace kmt3::db
