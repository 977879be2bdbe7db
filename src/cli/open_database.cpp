#include "cli/open_database.h"

#include "core/platform/paths.h"

namespace kmt3::cli {

db::Database openDatabase(Context& ctx, Args& args) {
    const std::string path = args.option("--db");
    return db::Database::open(path.empty() ? ctx.folder.database() : fromUtf8(path), ctx.settings.databasePassword);
}

}  // namespace kmt3::cli
