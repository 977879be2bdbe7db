/*
 * Implements the hash command: it builds a PrintRequest for a report or, with --summary, a
 * summary. It fills in the selected institution and its head, then prints the documentDigest for
 * that request.
 */
#include "cli/hash_command.h"

#include "cli/open_database.h"
#include "cli/selected_institution.h"
#include "core/print/printed_form.h"

#include <ostream>

namespace kmt3::cli {

std::vector<Syntax> HashCommand::syntaxes() const {
    return {{.options = {databaseOption(),
                         institutionOption("учреждение (по умолчанию головное, в базе данных филиала\n"
                                           "её единственное учреждение)"),
                         {"--summary", "", "сумма группы головного учреждения (его и филиалов) строка к\n"
                                          "строке, какое бы учреждение группы ни было указано"}}}};
}

std::string HashCommand::description() const {
    return "  Выводит MD5 текста контрольной суммы учреждения — то, что выходной файл несёт в\n"
           "  Hash, а печатная форма печатает.\n"
           "  Код завершения: 0 — выведено, 2 — ошибка.\n";
}

int HashCommand::run(Context& ctx, const Args& args) {
    const bool summary = args.has("--summary");
    const db::Database db = openDatabase(ctx, args);
    const int institution = selectedInstitution(args, db);
    // The digest the printed document carries: a summary's is that of the
    // head's group, whichever of its institutions is given.
    print::PrintRequest request;
    request.type = summary ? print::DocumentType::Summary : print::DocumentType::Report;
    request.institution = institution;
    // The head is always filled from parentOf, so a summary covers the same group whichever member
    // is selected.
    request.head = parentOf(db, institution);
    ctx.out << print::documentDigest(db, request) << "\n";
    return kExitOk;
}

}  // namespace kmt3::cli
