#include "cli/hash_command.h"

#include "cli/open_database.h"
#include "cli/selected_institution.h"
#include "core/exchange/digest.h"

#include <ostream>

namespace kmt3::cli {

std::vector<Syntax> HashCommand::syntaxes() const {
    return {{.options = {databaseOption(),
                         institutionOption("учреждение (по умолчанию головное, в базе данных филиала\n"
                                           "её единственное учреждение)"),
                         {"--summary", "", "сумма головного учреждения с филиалами, строка к строке"}}}};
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
    ctx.out << exchange::md5(exchange::getHash(db, institution, summary)) << "\n";
    return kExitOk;
}

}  // namespace kmt3::cli
