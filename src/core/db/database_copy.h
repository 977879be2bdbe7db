#pragma once

#include "core/db/database.h"

#include <filesystem>
#include <string>

namespace kmt3::db {

// A consistent copy of an open database in one file: every committed change,
// those still in the write-ahead log included, keyed with `password` (the
// password the source was opened with). The copy is built beside `target`
// and renamed over it, so `target` is whole or untouched. The source must
// not be inside a transaction (the copy holds the last commit). Throws
// Failure.
void copyDatabase(const Database& source, const std::filesystem::path& target, const std::string& password);

}  // namespace kmt3::db
