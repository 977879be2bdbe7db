#pragma once

#include "core/db/database_type.h"

#include <filesystem>
#include <string>

namespace kmt3::db {

// Builds a new database file from the SQL files of dataDir/sql (run in the
// order of their names, in one transaction) and marks its type. A failure
// removes the half-built file and throws a Failure naming the file at fault.
void createDatabase(const std::filesystem::path& file, const std::string& password,
                    const std::filesystem::path& dataDir, DatabaseType type);

}  // namespace kmt3::db
