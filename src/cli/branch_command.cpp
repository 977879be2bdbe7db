#include "cli/branch_command.h"

#include "cli/open_database.h"
#include "cli/protocol_output.h"
#include "cli/selected_institution.h"
#include "core/db/startup.h"
#include "core/details/branches.h"
#include "core/details/institution_details.h"

#include <ostream>

namespace kmt3::cli {

std::string BranchCommand::usage() const {
    return "Usage: kmt3-cli branch add NAME [--institution ID] [--db PATH]\n"
           "       kmt3-cli branch delete ID [--yes] [--db PATH]\n"
           "  add     a branch named NAME as typed, under MAX(ID) + 1, with the PARENT_ID of the\n"
           "          institution ID (default: the head institution); prints the new ID\n"
           "  delete  the institution ID with its rows; asks first: the question is printed and\n"
           "          nothing changes unless --yes answers it. The head institution and the last\n"
           "          institution are never deleted.\n"
           "  Exit code: 0 done, 1 refused or not answered, 2 an error.\n";
}

int BranchCommand::run(Context& ctx, Args& args) {
    const std::string action = args.takeWord();
    const bool yes = args.flag("--yes");
    db::Database db = openDatabase(ctx, args);
    if (action == "add") {
        const int selected = selectedInstitution(args, db);
        const auto positionals = args.positionals();
        if (positionals.size() != 1) throw UsageError("give the branch's name");
        const auto id = details::addBranch(db, positionals.front(), parentOf(db, selected));
        if (!id) {
            ctx.out << terminalText(db::kBranchNameEmptyMessage) << "\n";
            return kExitFinding;
        }
        ctx.out << *id << "\n";
        return kExitOk;
    }
    if (action == "delete") {
        const auto positionals = args.positionals();
        if (positionals.size() != 1) throw UsageError("give the ID of the branch");
        Args idArgs({"--id", positionals.front()});
        const int id = idArgs.intOption("--id", 0);
        const auto name = details::readDetails(db, id)[details::Field::Name].value_or("");
        if (!yes) {
            ctx.out << details::deleteQuestion(name) << "\n(not answered: give --yes to delete)\n";
            return kExitFinding;
        }
        if (!details::deleteBranch(db, id)) {
            ctx.out << details::kDeleteForbiddenMessage << "\n";
            return kExitFinding;
        }
        ctx.out << "Deleted " << id << "\n";
        return kExitOk;
    }
    throw UsageError(action.empty() ? "give add or delete" : "unknown action " + action);
}

}  // namespace kmt3::cli
