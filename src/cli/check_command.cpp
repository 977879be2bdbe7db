#include "cli/check_command.h"

#include "cli/open_database.h"
#include "cli/protocol_output.h"
#include "cli/selected_institution.h"
#include "core/checks/check_run.h"
#include "core/form/codes.h"
#include "core/form/form_description.h"
#include "core/platform/paths.h"
#include "front/protocol_workbook.h"
#include "front/report_file.h"

#include <ostream>

namespace kmt3::cli {

std::string CheckCommand::usage() const {
    return "Usage: kmt3-cli check [--db PATH] [--institution ID] [--json] [--xlsx FILE]\n"
           "  Runs the control checks for the institution (default: the head institution, in a\n"
           "  branch's database its only institution) and prints the protocol, one violation a\n"
           "  line: ID, Form_ID, VO_ID, Section_ID, STRK, DIC_VAL, Name, ERR separated by tabs.\n"
           "  --json       the protocol as a JSON array\n"
           "  --xlsx FILE  the protocol also as an Excel workbook: a row a violation, a filter\n"
           "               over the columns, the violation's section, row and column each in\n"
           "               a column of its own (written when there was something to check)\n"
           "  Exit code: 0 no violation, 1 violations, 2 an error or no data to check.\n";
}

int CheckCommand::run(Context& ctx, Args& args) {
    const bool json = args.flag("--json");
    const std::string xlsx = args.option("--xlsx");
    db::Database db = openDatabase(ctx, args);
    const int institution = selectedInstitution(args, db);
    if (!args.positionals().empty()) throw UsageError("check takes no arguments");

    const auto result = checks::runChecksForInstitution(db, institution);
    if (!xlsx.empty() && result.outcome != checks::CheckOutcome::NoData) {
        std::string error;
        const auto description = form::FormDescription::load(db, form::kFormId);
        if (!front::writeReportFile(front::protocolWorkbook(db, description, result.records), fromUtf8(xlsx), &error)) {
            ctx.err << "kmt3-cli check: " << error << "\n";
            return kExitError;
        }
    }
    switch (result.outcome) {
    case checks::CheckOutcome::NoData:
        ctx.err << terminalText(result.message->text) << "\n";
        return kExitError;
    case checks::CheckOutcome::Clean:
        if (json) printProtocolJson(ctx.out, {});
        else ctx.err << terminalText(result.message->text) << "\n";
        return kExitOk;
    case checks::CheckOutcome::Violations:
        if (json) printProtocolJson(ctx.out, result.records);
        else printProtocol(ctx.out, result.records);
        return kExitFinding;
    }
    return kExitError;
}

}  // namespace kmt3::cli
