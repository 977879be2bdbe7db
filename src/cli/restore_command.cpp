#include "cli/restore_command.h"

#include "cli/protocol_output.h"
#include "core/exchange/backup.h"
#include "core/platform/paths.h"

#include <filesystem>
#include <ostream>

namespace kmt3::cli {

std::string RestoreCommand::usage() const {
    return "Usage: kmt3-cli restore ARCHIVE [--db PATH]\n"
           "  Puts the database back from the entry dbkmt3.mdb of a backup archive. The file is\n"
           "  checked first (the database password, the schema version, the form's tables, the\n"
           "  engine's integrity check) and replaces the database in one step; the database it\n"
           "  replaces is kept as DBKMT3.mdb.bak. Nothing is done while another program has the\n"
           "  database open.\n"
           "  Exit code: 0 restored, 1 the database is in use, 2 an error (the database unchanged).\n";
}

int RestoreCommand::run(Context& ctx, Args& args) {
    const std::string db = args.option("--db");
    const auto positionals = args.positionals();
    if (positionals.size() != 1) throw UsageError("give the backup archive");
    const auto archive = fromUtf8(positionals.front());
    if (!std::filesystem::is_regular_file(archive)) {
        ctx.out << exchange::kNoBackupChosenMessage << "\n";
        return kExitError;
    }
    const auto outcome = exchange::restoreBackup(db.empty() ? ctx.folder.database() : fromUtf8(db), archive,
                                                 ctx.settings.databasePassword);
    if (outcome == exchange::RestoreOutcome::InUse) {
        ctx.out << terminalText(exchange::kRestoreInUseMessage) << "\n";
        return kExitFinding;
    }
    ctx.out << exchange::kRestoredMessage << "\n";
    return kExitOk;
}

}  // namespace kmt3::cli
