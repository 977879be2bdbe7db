#include "cli/gate_command.h"

#include "cli/open_database.h"
#include "cli/protocol_output.h"
#include "cli/selected_institution.h"
#include "core/checks/check_run.h"

#include <ostream>

namespace kmt3::cli {

std::string GateCommand::usage() const {
    return "Usage: kmt3-cli gate --head|--federal [--db PATH] [--institution ID]\n"
           "  Checks every institution with data, as output does before it writes a file:\n"
           "  --head     before a branch's file for its head institution\n"
           "  --federal  before the final file and before sending a copy; also tells whether the\n"
           "             head institution (PARENT_ID of --institution, default the head) has no data\n"
           "  Prints whether output may proceed, the message and the protocol of all institutions.\n"
           "  Exit code: 0 output may proceed, 1 refused, 2 an error.\n";
}

int GateCommand::run(Context& ctx, Args& args) {
    const bool head = args.flag("--head");
    const bool federal = args.flag("--federal");
    if (head == federal) throw UsageError("give one of --head and --federal");
    db::Database db = openDatabase(ctx, args);
    const int institution = args.hasOption("--institution") || federal ? selectedInstitution(args, db) : 0;
    if (!args.positionals().empty()) throw UsageError("gate takes no arguments");

    const auto result =
        federal ? checks::checkOutputXml(db, parentOf(db, institution)) : checks::checkOutputXmlForFil(db);
    ctx.out << (result.pass ? "Output may proceed." : "Output refused.") << "\n";
    if (result.message) ctx.out << terminalText(result.message->text) << "\n";
    if (federal) ctx.out << "HeadWithoutData: " << (result.headWithoutData ? "yes" : "no") << "\n";
    if (result.showProtocolOfAll) printProtocol(ctx.out, result.records);
    return result.pass ? kExitOk : kExitFinding;
}

}  // namespace kmt3::cli
