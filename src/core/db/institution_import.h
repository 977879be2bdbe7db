#pragma once

#include "core/db/database.h"

#include <filesystem>

namespace kmt3::db {

// Fills T_INSTITUTION from the institution list file: each child element of
// the document element is one institution, each of its child elements one
// column (named like the column, any case; "okogu" and empty elements are
// skipped). Runs in one transaction: a failure throws and leaves the table
// as it was. Returns false when the file does not exist.
bool importInstitutionFromXml(Database& db, const std::filesystem::path& file);

}  // namespace kmt3::db
