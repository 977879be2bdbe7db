#pragma once

#include "core/db/database.h"
#include "core/platform/program_folder.h"
#include "core/platform/settings.h"

#include <QObject>

#include <filesystem>
#include <functional>

class QWidget;

namespace kmt3::app {

// The backup of the database into "dbkmt3.zip" (the work of the folder
// window's "OK") and "Восстановить резервную копию БД".
class BackupCommands : public QObject {
    Q_OBJECT
public:
    struct Context {
        db::Database& db;
        ProgramFolder folder;
        Settings settings;
        QWidget* window;
        // Finishes what is pending and closes the window's connection.
        std::function<void()> disconnect;
        // Reconnects to the database and shows the data of the page in view.
        std::function<void()> reconnect;
    };
    explicit BackupCommands(Context context, QObject* parent = nullptr);

    // `MakeBackup`: a consistent copy of the open database into
    // "dbkmt3.zip" in the folder; throws on failure.
    // Returns the message that says what was written.
    QString makeBackup(const std::filesystem::path& folder);
    // "Восстановить резервную копию БД": the archive chosen, checked and put
    // in the database's place (exchange::restoreBackup); the window
    // reconnects whatever happened.
    void loadFromBackup();

private:
    Context ctx_;
};

}  // namespace kmt3::app
