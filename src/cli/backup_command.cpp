/*
 * Copies the database into dbkmt3.zip. It opens the database and takes the target folder from
 * --out, or else from the working folder's Copy folder, then creates that folder.
 * exchange::makeBackup writes the archive with the database password from the settings, and the
 * message built from its result is printed.
 */
#include "cli/backup_command.h"

#include "cli/open_database.h"
#include "cli/protocol_output.h"
#include "core/exchange/backup.h"
#include "core/platform/paths.h"
#include "core/platform/private_files.h"
#include "core/platform/system_messages.h"

#include <filesystem>
#include <ostream>

namespace kmt3::cli {

std::vector<Syntax> BackupCommand::syntaxes() const {
    return {{.options = {{"--out", "ПАПКА", "папка архива (по умолчанию Copy рабочей папки)"}, databaseOption()}}};
}

std::string BackupCommand::description() const {
    return "  Копирует базу данных в архив dbkmt3.zip (элемент dbkmt3.mdb, без пароля) в папке\n"
           "  ПАПКА, по умолчанию в папке Copy рабочей папки; недостающая папка создаётся. Копию\n"
           "  делает сам движок базы данных, и в ней есть всё сохранённое, даже когда базу\n"
           "  данных держит открытой другая программа. Другие элементы архива сохраняются.\n"
           "  Код завершения: 0 — копия записана, 2 — ошибка.\n";
}

int BackupCommand::run(Context& ctx, const Args& args) {
    db::Database db = openDatabase(ctx, args);
    const std::string out = args.value("--out");
    // An empty --out means it was not given, since parse refuses an empty value.
    const std::filesystem::path folder = out.empty() ? ctx.folder.copyFolder() : fromUtf8(out);
    // The folder is created before the archive is written into it.
    createPrivateFolders(folder);
    ctx.out << terminalText(exchange::backupWrittenMessage(exchange::makeBackup(db, folder, ctx.settings.databasePassword)))
            << "\n";
    return kExitOk;
}

}  // namespace kmt3::cli
