#include "cli/merge_command.h"

#include "cli/open_database.h"
#include "cli/protocol_output.h"
#include "core/db/institutions.h"
#include "core/exchange/branch_merge.h"
#include "core/platform/date_text.h"
#include "core/platform/paths.h"

#include <optional>
#include <ostream>

namespace kmt3::cli {

std::string MergeCommand::usage() const {
    return "Usage: kmt3-cli merge ARCHIVE [--add | --replace ID [--yes]] [--from N] [--db PATH]\n"
           "  Reads a branch's file for its head institution (dbkmt3f.zip) with the archive password.\n"
           "  Without --add or --replace lists the file's institutions and the branches of the\n"
           "  database (ID, whether it has data, name).\n"
           "  --add         the file's institution and its rows as a new branch of the head\n"
           "                institution, under MAX(ID) + 1\n"
           "  --replace ID  the file's institution in place of the listed branch ID, which keeps its\n"
           "                ID; its old rows go. Asks first: the question is printed and nothing\n"
           "                changes unless --yes answers it\n"
           "  --from N      the file's N-th institution (default 1)\n"
           "  Either runs in one transaction: a failure leaves the database as it was.\n"
           "  Exit code: 0 merged or listed, 1 the question not answered, 2 an error.\n";
}

int MergeCommand::run(Context& ctx, Args& args) {
    const bool add = args.flag("--add");
    const bool yes = args.flag("--yes");
    const bool replace = args.hasOption("--replace");
    const int target = args.intOption("--replace", 0);
    const int from = args.intOption("--from", 1);
    db::Database db = openDatabase(ctx, args);
    const auto positionals = args.positionals();
    if (positionals.size() != 1) throw UsageError("give the branch's archive");
    if (add && replace) throw UsageError("give one of --add and --replace");
    if (from < 1) throw UsageError("--from counts from 1");

    const auto file = exchange::readBranchFile(db, fromUtf8(positionals.front()), ctx.settings.archivePassword);
    if (static_cast<std::size_t>(from) > file.MemTable_OU_FROM_XML.size())
        throw UsageError("the file holds " + std::to_string(file.MemTable_OU_FROM_XML.size()) + " institution(s)");
    const std::size_t index = static_cast<std::size_t>(from - 1);
    const std::string name = file.MemTable_OU_FROM_XML[index].name.value_or("");
    const auto head = db::headInstitution(db);

    if (!add && !replace) {
        ctx.out << "File:\n";
        for (const auto& i : file.MemTable_OU_FROM_XML) {
            std::size_t rows = 0;
            for (const auto& r : file.MemTable_DATA_FROM_XML) rows += i.id && r.id == *i.id ? 1 : 0;
            ctx.out << (i.id ? std::to_string(*i.id) : "") << '\t' << i.name.value_or("") << '\t' << i.okpo.value_or("")
                    << '\t' << (i.data ? formatDateRu(*i.data) : "") << '\t' << rows << " row(s)\n";
        }
        ctx.out << "Branches in the database:\n";
        for (const auto& b : exchange::listBranchesInDb(db))
            ctx.out << b.id << '\t' << (b.CheckData == 1 ? "Есть" : "Нет") << '\t' << b.name << '\n';
        return kExitOk;
    }
    if (!head) throw UsageError("the database has no head institution: branch files go into a head's database");
    if (add) {
        const int id = exchange::addBranchFromFile(db, file, index, *head);
        ctx.out << terminalText(exchange::addedMessage(name)) << "\n" << "ID " << id << "\n";
        return kExitOk;
    }
    std::optional<std::string> targetName;
    for (const auto& b : exchange::listBranchesInDb(db))
        if (b.id == target) targetName = b.name;
    if (!targetName) throw UsageError("the database lists no branch with ID " + std::to_string(target));
    const std::string question = exchange::replaceQuestion(*targetName, name, exchange::hasData(db, target));
    if (!yes) {
        ctx.out << terminalText(question) << "\n(not answered: give --yes to replace)\n";
        return kExitFinding;
    }
    exchange::replaceBranchFromFile(db, file, index, target, *head);
    ctx.out << terminalText(exchange::replacedMessage(name)) << "\n";
    return kExitOk;
}

}  // namespace kmt3::cli
