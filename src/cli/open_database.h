#pragma once

#include "cli/command.h"
#include "core/db/database.h"

#include <filesystem>

namespace kmt3::cli {

// The database a command works on: --db PATH, else the program folder's.
db::Database openDatabase(Context& ctx, const Args& args);

// Makes a folder a command writes into, with the folders above it; throws
// std::runtime_error with a Russian message (the system's words in
// brackets) when it cannot.
void createFolder(const std::filesystem::path& folder);

}  // namespace kmt3::cli
