/*
 * Runs the data checks for one institution and reports the result on the terminal, and optionally
 * as an Excel workbook as well. The outcome of runChecksForInstitution sets both the output and
 * the exit code: no data is an error (2), no violations gives 0, and violations give 1. Text
 * output goes to the protocol printer and --json output to the JSON printer, while outcome
 * messages go to the error stream.
 */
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

std::vector<Syntax> CheckCommand::syntaxes() const {
    return {{.options = {databaseOption(),
                         institutionOption("учреждение (по умолчанию головное, в базе данных филиала\n"
                                           "её единственное учреждение)"),
                         {"--json", "", "протокол массивом JSON"},
                         {"--xlsx", "ФАЙЛ", "протокол ещё и книгой Excel: нарушение в строке, фильтр\n"
                                            "по столбцам, раздел, строка и графа нарушения в своих\n"
                                            "столбцах (записывается, когда было что проверять)"}}}};
}

std::string CheckCommand::description() const {
    return "  Выполняет контроль данных учреждения и выводит протокол, по нарушению в строке:\n"
           "  ID, Form_ID, VO_ID, Section_ID, STRK, DIC_VAL, Name, ERR через табуляцию.\n"
           "  Код завершения: 0 — нарушений нет, 1 — есть нарушения, 2 — ошибка или нет данных.\n";
}

int CheckCommand::run(Context& ctx, const Args& args) {
    const bool json = args.has("--json");
    const std::string xlsx = args.value("--xlsx");
    if (args.has("--xlsx") && xlsx.empty()) throw Failure(FailureKind::Usage, "имя файла не может быть пустым");
    db::Database db = openDatabase(ctx, args);
    const int institution = selectedInstitution(args, db);

    const auto result = checks::runChecksForInstitution(db, institution);
    // The workbook is written for a clean run as well as for violations, and it is written before
    // anything is printed.
    if (!xlsx.empty() && result.outcome != checks::CheckOutcome::NoData) {
        const auto description = form::FormDescription::load(db, form::kFormId);
        front::writeReportFile(front::protocolWorkbook(db, description, result.records), fromUtf8(xlsx));
    }
    switch (result.outcome) {
    case checks::CheckOutcome::NoData:
        ctx.err << terminalText(result.message->text) << "\n";
        return kExitError;
    case checks::CheckOutcome::Clean:
        // With --json a clean run still prints an empty protocol on standard output; without it
        // the message goes to the error stream and standard output stays empty.
        if (json) printProtocolJson(ctx.out, {});
        else ctx.err << terminalText(result.message->text) << "\n";
        return kExitOk;
    case checks::CheckOutcome::Violations:
        if (json) printProtocolJson(ctx.out, result.records);
        else printProtocol(ctx.out, result.records);
        return kExitFinding;
    }
    // Reached only with an outcome outside the three cases.
    return kExitError;
}

}  // namespace kmt3::cli
