#include "cli/backup_command.h"

#include "cli/open_database.h"
#include "cli/protocol_output.h"
#include "core/exchange/backup.h"
#include "core/platform/paths.h"
#include "core/platform/system_messages.h"

#include <filesystem>
#include <ostream>

namespace kmt3::cli {

std::string BackupCommand::usage() const {
    return "Usage: kmt3-cli backup [--out DIR] [--db PATH]\n"
           "  Copies the database into dbkmt3.zip (the entry dbkmt3.mdb, no password) in DIR, by\n"
           "  default the folder Copy of the program folder, created when missing. The copy is the\n"
           "  database engine's own and holds every commit, also while another program has the\n"
           "  database open. An archive already there keeps its other entries.\n"
           "  Exit code: 0 written, 2 an error.\n";
}

int BackupCommand::run(Context& ctx, Args& args) {
    const std::string out = args.option("--out");
    db::Database db = openDatabase(ctx, args);
    if (!args.positionals().empty()) throw UsageError("backup takes no arguments");
    const std::filesystem::path folder = out.empty() ? ctx.folder.copyFolder() : fromUtf8(out);
    createFolders(folder);
    exchange::makeBackup(db, folder, ctx.settings.databasePassword);
    ctx.out << terminalText(exchange::backupWrittenMessage(folder)) << "\n";
    return kExitOk;
}

}  // namespace kmt3::cli
