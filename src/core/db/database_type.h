#pragma once

#include "core/db/database.h"

namespace kmt3::db {

// T_TYPE_DB of the database: 1 marks a branch's database, anything else a
// head institution's.
enum class DatabaseType { Head = 0, Branch = 1 };
DatabaseType databaseType(const Database& db);

}  // namespace kmt3::db
