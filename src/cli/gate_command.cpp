/*
 * Implements the gate command: it runs the checks that output performs first, without writing
 * anything. Run chooses the federal check on the selected institution's head, or the head-file
 * check. It prints the gate, and exits 0 if output may proceed and 1 if not.
 */
#include "cli/gate_command.h"

#include "cli/open_database.h"
#include "cli/protocol_output.h"
#include "cli/selected_institution.h"
#include "core/checks/check_run.h"

#include <ostream>

namespace kmt3::cli {

std::vector<Syntax> GateCommand::syntaxes() const {
    return {{.options = {{"--head", "", "контроль перед файлом филиала для головного учреждения"},
                         {"--federal", "", "контроль перед итоговым файлом и отправкой копии; также\n"
                                            "сообщает, нет ли данных у головного учреждения"},
                         databaseOption(),
                         institutionOption("учреждение, чьё головное проверяется (по умолчанию\n"
                                           "головное)")},
             .oneOf = {{"--head", "--federal"}}}};
}

std::string GateCommand::description() const {
    return "  Проверяет все учреждения с данными, как вывод проверяет их перед записью файла.\n"
           "  Выводит, можно ли выводить, сообщение контроля и протокол всех учреждений.\n"
           "  Код завершения: 0 — вывод возможен, 1 — вывод отклонён, 2 — ошибка.\n";
}

int GateCommand::run(Context& ctx, const Args& args) {
    const bool federal = args.has("--federal");
    db::Database db = openDatabase(ctx, args);
    // An institution is resolved only when --institution is given or --federal is set; for --head
    // the value is not used afterwards.
    const int institution = args.has("--institution") || federal ? selectedInstitution(args, db) : 0;

    // Federal checks take the head of the selected institution; the head-file check takes only the
    // database.
    const auto gate =
        federal ? checks::checkOutputXml(db, parentOf(db, institution)) : checks::checkOutputXmlForFil(db);
    printGate(ctx.out, gate, federal);
    // Usage and database failures surface as exceptions, so only pass/fail map to 0/1 here.
    return gate.pass ? kExitOk : kExitFinding;
}

}  // namespace kmt3::cli
