#include "cli/open_database.h"

#include "core/platform/paths.h"

#include <ostream>
#include <utility>

namespace kmt3::cli {

db::Database openDatabase(Context& ctx, const Args& args) {
    const std::string path = args.value("--db");
    // Said once, so that a wait for another copy's writing is not taken for
    // a hang.
    auto waiting = [&err = ctx.err, seconds = ctx.settings.databaseWaitSeconds, told = false]() mutable {
        if (told) return;
        told = true;
        err << kProgram << "в базу данных записывает другая копия программы, ожидание до " << seconds << " с…\n";
    };
    return db::Database::open(path.empty() ? ctx.folder.database() : fromUtf8(path), ctx.settings.databasePassword,
                              {ctx.settings.databaseWait(), std::move(waiting)});
}

}  // namespace kmt3::cli
