/*
 * Adds or deletes a branch through the details functions, and the word accepted by Args::parse
 * chooses the path. delete reads the ID argument, only asks its question unless --yes is given,
 * and refuses whatever deleteBranch refuses. add creates the branch under the parent of the
 * selected institution and prints its new ID. Refusals and an unanswered question exit with 1.
 */
#include "cli/branch_command.h"

#include "cli/open_database.h"
#include "cli/protocol_output.h"
#include "cli/selected_institution.h"
#include "core/details/branches.h"
#include "core/details/institution_details.h"
#include "core/startup/startup.h"

#include <ostream>

namespace kmt3::cli {

std::vector<Syntax> BranchCommand::syntaxes() const {
    // Both syntaxes have words, so a call must begin with add or delete; delete's ID argument is
    // required and marked integer.
    return {
        {.word = "add",
         .summary = "филиал с наименованием НАИМЕНОВАНИЕ, как оно набрано, под номером MAX(ID) + 1 и с\n"
                    "PARENT_ID учреждения --institution (по умолчанию головного); выводит новый ID",
         .options = {institutionOption("учреждение, чей PARENT_ID получает филиал (по умолчанию головное)"),
                     databaseOption()},
         .arguments = {{"НАИМЕНОВАНИЕ", "наименование нового филиала"}}},
        {.word = "delete",
         .summary = "учреждение ID вместе с его строками; сначала вопрос: он выводится, и ничего не\n"
                    "меняется, если на него не ответить --yes. Головное учреждение и последнее\n"
                    "учреждение не удаляются.",
         .options = {{"--yes", "", "ответ «да» на вопрос об удалении"}, databaseOption()},
         .arguments = {{"ID", "номер удаляемого филиала", false, true}}},
    };
}

std::string BranchCommand::description() const {
    return "  Добавляет или удаляет филиал, как окно реквизитов.\n"
           "  Код завершения: 0 — сделано, 1 — отказ или нет ответа на вопрос, 2 — ошибка.\n";
}

int BranchCommand::run(Context& ctx, const Args& args) {
    if (args.word() == "delete") {
        const int id = args.intArgument(0);
        db::Database db = openDatabase(ctx, args);
        // The name only fills the question; when the Name field is absent, it is empty.
        const auto name = details::readDetails(db, id)[details::Field::Name].value_or("");
        // Without --yes nothing changes: the question is printed and the exit code is 1.
        if (!args.has("--yes")) {
            ctx.out << details::deleteQuestion(name) << "\n(ответа нет: удалить позволяет --yes)\n";
            return kExitFinding;
        }
        if (!details::deleteBranch(db, id)) {
            ctx.out << details::kDeleteForbiddenMessage << "\n";
            return kExitFinding;
        }
        ctx.out << "Удалено учреждение " << id << "\n";
        return kExitOk;
    }
    db::Database db = openDatabase(ctx, args);
    const int selected = selectedInstitution(args, db);
    // The name is passed as typed, and the new branch gets the parent of the selected institution
    // as its parent.
    const auto id = details::addBranch(db, args.arguments().front(), parentOf(db, selected));
    if (!id) {
        ctx.out << terminalText(startup::kBranchNameEmptyMessage) << "\n";
        return kExitFinding;
    }
    ctx.out << *id << "\n";
    return kExitOk;
}

}  // namespace kmt3::cli
