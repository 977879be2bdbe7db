#include "cli/export_command.h"

#include "cli/open_database.h"
#include "cli/protocol_output.h"
#include "cli/selected_institution.h"
#include "core/checks/check_run.h"
#include "core/exchange/output_files.h"
#include "core/platform/paths.h"
#include "core/platform/system_messages.h"

#include <filesystem>
#include <ostream>

namespace kmt3::cli {

std::string ExportCommand::usage() const {
    return "Usage: kmt3-cli export --head|--federal [--out DIR] [--db PATH] [--institution ID]\n"
           "  Runs the checks before output and, when they let it through, writes the archive:\n"
           "  --head     a branch's file for its head institution, dbkmt3f.zip\n"
           "             (default folder: SubmitData in the program folder)\n"
           "  --federal  the final file for the federal body, named from the OKPO of the head\n"
           "             institution (PARENT_ID of --institution, default the head), the OKUD,\n"
           "             the date and the year (default folder: Outputdata in the program folder)\n"
           "  --out DIR  the folder to write into; created when missing\n"
           "  Prints the archive's path; when the checks refuse, their message and the protocol.\n"
           "  Exit code: 0 written, 1 refused, 2 an error.\n";
}

int ExportCommand::run(Context& ctx, Args& args) {
    const bool head = args.flag("--head");
    const bool federal = args.flag("--federal");
    if (head == federal) throw UsageError("give one of --head and --federal");
    const std::string out = args.option("--out");
    db::Database db = openDatabase(ctx, args);
    const int institution = federal ? selectedInstitution(args, db) : 0;
    if (!args.positionals().empty()) throw UsageError("export takes no arguments");

    const int headId = federal ? parentOf(db, institution) : 0;
    const auto gate = federal ? checks::checkOutputXml(db, headId) : checks::checkOutputXmlForFil(db);
    if (!gate.pass) {
        ctx.out << "Output refused.\n";
        if (gate.message) ctx.out << terminalText(gate.message->text) << "\n";
        if (gate.showProtocolOfAll) printProtocol(ctx.out, gate.records);
        return kExitFinding;
    }
    const std::filesystem::path folder =
        !out.empty() ? fromUtf8(out) : federal ? ctx.folder.outputDataFolder() : ctx.folder.submitDataFolder();
    createFolders(folder);
    const std::string base =
        federal ? exchange::createOutputXml(db, folder, headId, gate.headWithoutData, ctx.settings.archivePassword)
                : exchange::createOutputXmlForFil(db, folder, ctx.settings.archivePassword);
    ctx.out << toUtf8(exchange::outputArchivePath(folder, base)) << "\n";
    return kExitOk;
}

}  // namespace kmt3::cli
