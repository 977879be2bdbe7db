/*
 * Implements the totals command. `run` reads the institution and form-of-study codes, rejects an
 * invalid code, opens the database and confirms the institution exists. It then hands the rebuild
 * to `entry::updateDataR` and prints one line for each rebuilt section it reports. `describe` and
 * `rowList` turn each section's row lists into that line, and the form description supplies the
 * printed section number.
 */
#include "cli/totals_command.h"

#include "cli/open_database.h"
#include "core/db/institutions.h"
#include "core/entry/totals_recomputation.h"
#include "core/form/codes.h"
#include "core/form/form_description.h"

#include <ostream>
#include <stdexcept>

namespace kmt3::cli {

// Both options are listed as required. The database option is not, so it falls back to whatever
// `openDatabase` does without it.
std::vector<Syntax> TotalsCommand::syntaxes() const {
    return {{.options = {institutionOption("учреждение"),
                         {"--vo", "КОД", "форма обучения: 1, 3, 5, 7 (у 0 нет строк специальностей)", true},
                         databaseOption()},
             .required = {"--institution", "--vo"}}};
}

std::string TotalsCommand::description() const {
    return "  Пересчитывает итоговые строки разделов 2.1.1, 2.1.2, 2.1.3, 2.9 (и 2.8 при форме\n"
           "  обучения 1) по их строкам специальностей, как программа при выходе из таблицы\n"
           "  специальностей, и выводит, что пересчитано.\n"
           "  Код завершения: 0 — пересчитано, 2 — ошибка.\n";
}

namespace {

// The singular label is used only for exactly one row. For example, {3, 5} gives "строки 3, 5".
// Callers pass only non-empty lists.
std::string rowList(const std::vector<int>& rows) {
    std::string text = rows.size() == 1 ? "строка " : "строки ";
    for (std::size_t i = 0; i < rows.size(); ++i) text += (i > 0 ? ", " : "") + std::to_string(rows[i]);
    return text;
}

// Parts appear in a fixed order: summed, zeroed, removed, then GR14, joined by "; ". For example,
// summed {1} and removed {2, 4} give "строка 1 — сумма строк специальностей; строки 2, 4 — удалены
// (нет строк специальностей)".
std::string describe(const entry::RebuiltSection& s) {
    std::vector<std::string> parts;
    if (!s.summed.empty()) parts.push_back(rowList(s.summed) + " — сумма строк специальностей");
    const auto done = [](const std::vector<int>& rows, const char* one, const char* several) {
        return rows.size() == 1 ? one : several;
    };
    if (!s.zeroed.empty())
        parts.push_back(rowList(s.zeroed) + " — " + done(s.zeroed, "создана", "созданы") + " заново с нулями");
    if (!s.removed.empty())
        parts.push_back(rowList(s.removed) + " — " + done(s.removed, "удалена", "удалены") +
                        " (нет строк специальностей)");
    if (!s.gr14Rows.empty()) parts.push_back("GR14 (" + rowList(s.gr14Rows) + ") = GR8 + GR6 раздела 2.1.2");
    if (parts.empty()) return "пересчитывать нечего";
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i > 0 ? "; " : "") + parts[i];
    return text;
}

}  // namespace

int TotalsCommand::run(Context& ctx, const Args& args) {
    const int institution = args.intValue("--institution", 0);
    const int vo = args.intValue("--vo", 0);
    // The code is validated before any database is opened, so a bad value is reported as a usage
    // failure.
    if (!form::isValidVo(vo))
        throw Failure(FailureKind::Usage, "параметру --vo нужно значение 0, 1, 3, 5 или 7, а не " + std::to_string(vo));
    db::Database db = openDatabase(ctx, args);
    if (!db::institutionExists(db, institution))
        throw Failure(FailureKind::Database, "в базе данных нет учреждения с ID " + std::to_string(institution));

    const auto summary = entry::updateDataR(db, institution, vo);
    // This is used only to map each section ID to its printed number.
    const auto description = form::FormDescription::load(db, form::kFormId);
    ctx.out << "Итоги учреждения " << institution << ", форма обучения " << vo << ":\n";
    if (summary.sections.empty()) ctx.out << "  пересчитывать нечего: у формы обучения 0 нет строк специальностей\n";
    for (const auto& s : summary.sections)
        ctx.out << "  раздел " << description.sectionNumber(s.section) << ": " << describe(s) << "\n";
    // Errors leave through thrown `Failure`s, so reaching this line always means success.
    return kExitOk;
}

}  // namespace kmt3::cli
