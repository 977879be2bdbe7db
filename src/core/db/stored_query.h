#pragma once

#include "core/db/database.h"

#include <string>
#include <string_view>
#include <vector>

namespace kmt3::db {

// Stored queries live in the database: parameterless ones as views, the
// others as statements in T_QUERY. They are run by name; parameters are
// bound by position, as text, in the order given. A query opened on a const
// connection must only read.
bool storedQueryExists(const Database& db, std::string_view name);
Statement openStoredQuery(const Database& db, std::string_view name,
                          const std::vector<std::string>& params = {});
// Runs a stored query for its effect; returns the number of changed rows.
int execStoredQuery(Database& db, std::string_view name, const std::vector<std::string>& params = {});

}  // namespace kmt3::db
