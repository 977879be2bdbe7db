#include "cli/send_command.h"

#include "cli/open_database.h"
#include "cli/protocol_output.h"
#include "cli/selected_institution.h"
#include "core/checks/check_run.h"
#include "core/exchange/send_copy.h"

#include <ostream>

namespace kmt3::cli {

std::string SendCommand::usage() const {
    return "Usage: kmt3-cli send [--db PATH] [--institution ID]\n"
           "  Does what \"Сформировать копию выходного файла и отправить на сервер\" does: runs the\n"
           "  checks before output, writes the final file into SendData in the program folder and\n"
           "  posts it to the server of the setting server/url (KMT3_SERVER_URL) with the id of\n"
           "  the head institution (PARENT_ID of --institution, default the head). Prints the\n"
           "  server's message.\n"
           "  Exit code: 0 the server took the file, 1 refused (by the checks or by the server),\n"
           "  2 an error (no server address, the network, an answer that is no result code).\n";
}

int SendCommand::run(Context& ctx, Args& args) {
    db::Database db = openDatabase(ctx, args);
    const int institution = selectedInstitution(args, db);
    if (!args.positionals().empty()) throw UsageError("send takes no arguments");
    if (const auto message = exchange::uploadNotConfigured(ctx.settings)) {
        ctx.err << terminalText(message->text) << "\n";
        return kExitError;
    }

    const int headId = parentOf(db, institution);
    const auto gate = checks::checkOutputXml(db, headId);
    if (!gate.pass) {
        ctx.out << "Output refused.\n";
        if (gate.message) ctx.out << terminalText(gate.message->text) << "\n";
        if (gate.showProtocolOfAll) printProtocol(ctx.out, gate.records);
        return kExitFinding;
    }
    const auto result = exchange::sendXmlToServer(db, ctx.folder, ctx.settings, headId, gate.headWithoutData);
    if (result.status != exchange::UploadStatus::Answered) {
        ctx.err << terminalText(result.message.text) << "\n";
        return kExitError;
    }
    ctx.out << terminalText(result.message.text) << "\n";
    return result.code == 0 ? kExitOk : kExitFinding;
}

}  // namespace kmt3::cli
