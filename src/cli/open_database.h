#pragma once

#include "cli/command.h"
#include "core/db/database.h"

namespace kmt3::cli {

// The database a command works on: --db PATH, else the program folder's.
db::Database openDatabase(Context& ctx, const Args& args);

}  // namespace kmt3::cli
