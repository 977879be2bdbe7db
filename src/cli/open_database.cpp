#include "cli/open_database.h"

#include "core/platform/paths.h"

namespace kmt3::cli {

db::Database openDatabase(Context& ctx, const Args& args) {
    const std::string path = args.value("--db");
    return db::Database::open(path.empty() ? ctx.folder.database() : fromUtf8(path), ctx.settings.databasePassword);
}

}  // namespace kmt3::cli
