/*
 * Implements the gen command: it reads numeric options into GenOptions, validates them before the
 * database is opened, then calls generateData. It prints how many rows and institutions were
 * generated, with Russian plural forms.
 */
#include "cli/gen_command.h"

#include "cli/open_database.h"
#include "core/datagen/datagen.h"

#include <ostream>

namespace kmt3::cli {

std::vector<Syntax> GenCommand::syntaxes() const {
    return {{.options = {databaseOption(),
                         {"--branches", "N",
                          "оставить у головного учреждения ровно N филиалов (не больше " +
                              std::to_string(datagen::kMaxBranches) + ")",
                          true},
                         {"--specialities", "K",
                          "строк специальностей на строку формы и форму обучения\n"
                          "(по умолчанию 5)",
                          true},
                         {"--consistent", "",
                          "показатели, выполняющие контрольные соотношения\n"
                          "(по умолчанию случайные)"},
                         {"--seed", "S", "начальное число случайных показателей (по умолчанию 1)", true}}}};
}

std::string GenCommand::description() const {
    return "  Заменяет показатели всех учреждений сформированными. В базе данных без учреждений\n"
           "  сначала появляется головное учреждение (ID 1). С --branches N у головного\n"
           "  учреждения остаётся ровно N филиалов: недостающие добавляются, лишние удаляются\n"
           "  вместе с их показателями. Только для базы данных головного учреждения.\n"
           "  Код завершения: 0 — сформировано, 2 — ошибка.\n";
}

int GenCommand::run(Context& ctx, const Args& args) {
    datagen::GenOptions o;
    // Branches is set only when --branches is given, so without it the option stays empty.
    if (args.has("--branches")) o.branches = args.intValue("--branches", 0);
    o.specialities = args.intValue("--specialities", 5);
    // The seed is cast to unsigned 32 bits, so a negative value wraps; -1 becomes 4294967295.
    o.seed = static_cast<std::uint32_t>(args.intValue("--seed", 1));
    o.consistent = args.has("--consistent");
    // value_or(0) lets an absent --branches pass both checks.
    if (o.branches.value_or(0) < 0 || o.specialities < 0)
        throw Failure(FailureKind::Usage, "число не может быть отрицательным");
    if (o.branches.value_or(0) > datagen::kMaxBranches)
        throw Failure(FailureKind::Usage, "филиалов может быть не больше " + std::to_string(datagen::kMaxBranches));
    db::Database db = openDatabase(ctx, args);
    const auto s = datagen::generateData(db, o);
    // countOf picks the word form for one, few or many, for example 1 строка, 3 строки, 5 строк.
    ctx.out << "Сформировано " << countOf(s.rows, "строка", "строки", "строк") << " для "
            << countOf(s.institutions, "учреждения", "учреждений", "учреждений") << "\n";
    return kExitOk;
}

}  // namespace kmt3::cli
