#include "cli/gen_command.h"

#include "cli/open_database.h"
#include "core/datagen/datagen.h"

#include <ostream>

namespace kmt3::cli {

std::string GenCommand::usage() const {
    return "Usage: kmt3-cli gen [--db PATH] [--branches N] [--specialities K] [--consistent] [--seed S]\n"
           "  Replaces the figures of every institution with generated ones. A database without\n"
           "  institutions first gets a head institution (id 1). --branches N leaves the head with\n"
           "  exactly N branches: missing ones are added, surplus ones removed with their figures.\n"
           "  --specialities K  speciality rows per row and form of study (default 5)\n"
           "  --consistent      figures that satisfy the control ratios (default: random)\n";
}

int GenCommand::run(Context& ctx, Args& args) {
    datagen::GenOptions o;
    if (args.hasOption("--branches")) o.branches = args.intOption("--branches", 0);
    o.specialities = args.intOption("--specialities", 5);
    o.seed = static_cast<std::uint32_t>(args.intOption("--seed", 1));
    o.consistent = args.flag("--consistent");
    db::Database db = openDatabase(ctx, args);
    if (!args.positionals().empty()) throw UsageError("gen takes no arguments");
    if (o.branches.value_or(0) < 0 || o.specialities < 0) throw UsageError("counts cannot be negative");
    const auto s = datagen::generateData(db, o);
    ctx.out << "Generated " << s.rows << " rows for " << s.institutions << " institution(s)\n";
    return kExitOk;
}

}  // namespace kmt3::cli
