/*
 * Implements the merge command: it reads a branch file with the archive password, then either
 * lists the file's institutions and the database's branches, adds the chosen institution as a new
 * branch, or replaces a listed branch with it. Adding and replacing need a head institution. A
 * replacement only happens with --yes, whether it was asked for by --replace or met when --add
 * finds the branch already listed; otherwise the question is printed and the finding code
 * returned. The file, the chosen index and the head ID all go to the exchange functions that do
 * the writing.
 */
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

// --add and --replace may not be given together.
std::vector<Syntax> MergeCommand::syntaxes() const {
    return {{.options = {{"--add", "", "учреждение файла с его строками как новый филиал головного\n"
                                       "учреждения, под номером MAX(ID) + 1; если такой филиал\n"
                                       "уже есть (то же ОКПО или наименование) — вопрос о его\n"
                                       "замене: без --yes ничего не меняется"},
                         {"--replace", "ID", "учреждение файла вместо филиала ID из списка; ID\n"
                                             "сохраняется, прежние строки удаляются. Сначала вопрос:\n"
                                             "он выводится, и ничего не меняется без --yes", true},
                         {"--yes", "", "ответ «да» на вопрос о замене"},
                         {"--from", "N", "N-е учреждение файла (по умолчанию 1)", true},
                         databaseOption()},
             .arguments = {{"АРХИВ", "файл филиала для головного учреждения (dbkmt3f.zip)"}},
             .atMostOne = {{"--add", "--replace"}}}};
}

std::string MergeCommand::description() const {
    return "  Читает файл филиала для головного учреждения с паролем архивов. Без --add и\n"
           "  --replace выводит учреждения файла и филиалы базы данных (ID, есть ли данные,\n"
           "  наименование). Добавление и замена выполняются одной транзакцией: при сбое база\n"
           "  данных остаётся прежней.\n"
           "  Код завершения: 0 — объединено или выведено, 1 — нет ответа на вопрос, 2 — ошибка.\n";
}

int MergeCommand::run(Context& ctx, const Args& args) {
    const bool add = args.has("--add");
    const bool yes = args.has("--yes");
    const bool replace = args.has("--replace");
    // With no --replace the target defaults to 0; it is only used on the replace path, after
    // listing and adding have returned.
    const int target = args.intValue("--replace", 0);
    const int from = args.intValue("--from", 1);
    // --from counts from one: --from 1 picks index 0, and zero or negative values are refused
    // before the database is opened.
    if (from < 1) throw Failure(FailureKind::Usage, "--from считает с 1");
    db::Database db = openDatabase(ctx, args);

    const auto file = exchange::readBranchFile(db, fromUtf8(args.arguments().front()), ctx.settings.archivePassword);
    // A --from beyond the file's count is a usage error naming how many institutions the file
    // holds, e.g. --from 3 in a file of 2.
    if (static_cast<std::size_t>(from) > file.MemTable_OU_FROM_XML.size())
        throw Failure(FailureKind::Usage, "в файле " + countOf(static_cast<long long>(file.MemTable_OU_FROM_XML.size()),
                                                               "учреждение", "учреждения", "учреждений"));
    const std::size_t index = static_cast<std::size_t>(from - 1);
    // A missing name becomes an empty string in the messages below.
    const std::string name = file.MemTable_OU_FROM_XML[index].name.value_or("");
    // Looked up before the listing, but required only for adding and replacing.
    const auto head = db::headInstitution(db);

    if (!add && !replace) {
        ctx.out << "Файл:\n";
        for (const auto& i : file.MemTable_OU_FROM_XML) {
            std::size_t rows = 0;
            // Counts the file rows whose id equals the institution's id; an institution without an
            // id gets zero rows.
            for (const auto& r : file.MemTable_DATA_FROM_XML) rows += i.id && r.id == *i.id ? 1 : 0;
            ctx.out << (i.id ? std::to_string(*i.id) : "") << '\t' << i.name.value_or("") << '\t' << i.okpo.value_or("")
                    << '\t' << (i.data ? formatDateRu(*i.data) : "") << '\t'
                    << countOf(static_cast<long long>(rows), "строка", "строки", "строк") << "\n";
        }
        ctx.out << "Филиалы в базе данных:\n";
        for (const auto& b : exchange::listBranchesInDb(db))
            ctx.out << b.id << '\t' << (b.CheckData == 1 ? "Есть" : "Нет") << '\t' << b.name << '\n';
        return kExitOk;
    }
    if (!head)
        throw Failure(FailureKind::Usage,
                      "в базе данных нет головного учреждения: файлы филиалов принимает база данных головного");
    if (add) {
        // The same branch is not added twice: the one listed is replaced, on a yes.
        const auto added = exchange::addBranchFromFile(db, file, index, *head);
        // Set when addBranchFromFile found the branch already listed instead of adding it; that
        // branch is then replaced under its own ID.
        if (const auto& listed = added.listed) {
            ctx.out << terminalText(exchange::alreadyListedQuestion(*listed, name)) << "\n";
            if (!yes) {
                ctx.out << "(ответа нет: заменить позволяет --yes)\n";
                // Without --yes the question is printed, nothing changes, and the exit code is 1.
                return kExitFinding;
            }
            exchange::replaceBranchFromFile(db, file, index, listed->id, *head);
            ctx.out << terminalText(exchange::replacedMessage(name)) << "\n" << "ID " << listed->id << "\n";
            return kExitOk;
        }
        // added.id is read only here, on the path where no listed branch came back.
        ctx.out << terminalText(exchange::addedMessage(name)) << "\n" << "ID " << *added.id << "\n";
        return kExitOk;
    }
    std::optional<std::string> targetName;
    // The target must be among the listed branches; if several share the ID, the last one's name
    // is taken.
    for (const auto& b : exchange::listBranchesInDb(db))
        if (b.id == target) targetName = b.name;
    if (!targetName) throw Failure(FailureKind::Usage, "в базе данных нет филиала с ID " + std::to_string(target));
    // The question depends on whether the branch being replaced already holds data.
    const std::string question = exchange::replaceQuestion(*targetName, name, exchange::hasData(db, target));
    if (!yes) {
        ctx.out << terminalText(question) << "\n(ответа нет: заменить позволяет --yes)\n";
        return kExitFinding;
    }
    exchange::replaceBranchFromFile(db, file, index, target, *head);
    ctx.out << terminalText(exchange::replacedMessage(name)) << "\n";
    return kExitOk;
}

}  // namespace kmt3::cli
