/*
 * Implements the restore command: it checks that the archive is a regular file, takes the database
 * path from --db or else from the program folder, and hands both to restoreBackup with the
 * database password. An in-use outcome gives the finding exit code; any other returned outcome is
 * reported with exit code 0.
 */
#include "cli/restore_command.h"

#include "cli/protocol_output.h"
#include "core/exchange/backup.h"
#include "core/platform/paths.h"

#include <filesystem>
#include <ostream>

namespace kmt3::cli {

std::vector<Syntax> RestoreCommand::syntaxes() const {
    return {{.options = {databaseOption()}, .arguments = {{"АРХИВ", "резервная копия dbkmt3.zip"}}}};
}

std::string RestoreCommand::description() const {
    return "  Возвращает базу данных из элемента dbkmt3.mdb резервной копии. Файл сначала\n"
           "  проверяется (пароль базы данных, версия схемы, таблицы формы, проверка целостности\n"
           "  движком) и заменяет базу данных одним шагом; прежняя база данных остаётся как\n"
           "  DBKMT3.mdb.bak. Пока базу данных держит открытой другая программа, ничего не\n"
           "  делается.\n"
           "  Код завершения: 0 — восстановлено, 1 — база данных занята, 2 — ошибка (база\n"
           "  данных не изменена).\n";
}

int RestoreCommand::run(Context& ctx, const Args& args) {
    const std::string db = args.value("--db");
    const auto archive = fromUtf8(args.arguments().front());
    // A missing path or a directory prints the "no backup chosen" message on standard output and
    // exits with the error code, before any database path is worked out.
    if (!std::filesystem::is_regular_file(archive)) {
        ctx.out << exchange::kNoBackupChosenMessage << "\n";
        return kExitError;
    }
    const auto database = db.empty() ? ctx.folder.database() : fromUtf8(db);
    const auto outcome = exchange::restoreBackup(database, archive, ctx.settings.databasePassword);
    if (outcome == exchange::RestoreOutcome::InUse) {
        ctx.out << terminalText(exchange::kRestoreInUseMessage) << "\n";
        return kExitFinding;
    }
    ctx.out << terminalText(exchange::restoredMessage(database, outcome)) << "\n";
    return kExitOk;
}

}  // namespace kmt3::cli
