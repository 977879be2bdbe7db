#include "app/exchange/backup_commands.h"

#include "app/ui/user_dialogs.h"
#include "core/exchange/backup.h"
#include "core/platform/paths.h"

#include <system_error>

namespace kmt3::app {

BackupCommands::BackupCommands(Context context, QObject* parent) : QObject(parent), ctx_(std::move(context)) {}

QString BackupCommands::makeBackup(const std::filesystem::path& folder) {
    // The copy is the engine's own, from the open connection: it holds the
    // last commit whoever else has the database open, so the connection
    // stays and nothing needs reopening.
    return QString::fromStdString(
        exchange::backupWrittenMessage(exchange::makeBackup(ctx_.db, folder, ctx_.settings.databasePassword)));
}

void BackupCommands::loadFromBackup() {
    const QString chosen = dialogs().openFile(
        ctx_.window, QStringLiteral("Открыть"),
        QString::fromStdString(toUtf8(ctx_.folder.copyFolder() / exchange::kBackupArchiveName)),
        // Every archive: the earlier copies kept beside dbkmt3.zip carry dated names.
        QStringLiteral("Архив ZIP (*.zip *.ZIP)"));
    if (chosen.isEmpty()) return;
    const auto archive = fromUtf8(chosen.toStdString());
    std::error_code ec;
    if (!std::filesystem::is_regular_file(archive, ec)) {
        showNotice(ctx_.window, QString::fromUtf8(exchange::kNoBackupChosenMessage));
        return;
    }
    // All the data is replaced: asked first ("Нет" is the default).
    if (!askUser(ctx_.window, QString::fromStdString(exchange::restoreQuestion(archive, ctx_.folder.database())),
                 UserDialogs::Icon::Warning, UserDialogs::Buttons::YesNo))
        return;
    ctx_.disconnect();
    exchange::RestoreOutcome outcome = exchange::RestoreOutcome::InUse;
    const bool done = guarded(ctx_.window, [&] {
        outcome = exchange::restoreBackup(ctx_.folder.database(), archive, ctx_.settings.databasePassword);
    });
    // Whatever happened, the window works on a database again.
    ctx_.reconnect();
    if (!done) return;
    if (outcome == exchange::RestoreOutcome::InUse) {
        showNotice(ctx_.window, QString::fromUtf8(exchange::kRestoreInUseMessage), UserDialogs::Icon::Error);
        return;
    }
    showNotice(ctx_.window, QString::fromStdString(exchange::restoredMessage(ctx_.folder.database(), outcome)));
}

}  // namespace kmt3::app
