#pragma once

#include "core/db/database.h"
#include "core/exchange/output_files.h"
#include "core/exchange/upload.h"
#include "core/platform/program_folder.h"
#include "core/platform/settings.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

class QWidget;

namespace kmt3::app {

class ProtocolController;

// The commands that hand the figures on: the file for the head institution,
// the file for the federal body, a copy sent to the collection server (and
// the backup of the database, which takes the same folder window).
class OutputCommands : public QObject {
    Q_OBJECT
public:
    // The operation codes of the four commands.
    enum class Operation { HeadFile = 1, FederalFile = 2, SendCopy = 3, Backup = 4 };

    struct Context {
        db::Database& db;
        ProgramFolder folder;
        // Read when a command runs: the server's address, the proxy and the
        // archive password are those kmt3.ini gives then.
        SettingsReader settings;
        ProtocolController& checks;
        // The PARENT_ID of the institution selected in the main window.
        std::function<int()> selectedParent;
        QWidget* window;
    };
    explicit OutputCommands(Context context, QObject* parent = nullptr);

    // `OperationINOUT`: the gate of the operation, then the folder window (or
    // the upload), the file, the message, the folder in the file browser.
    void OperationINOUT(Operation operation);

    // Backup writes "dbkmt3.zip" into a folder; set by the backup feature.
    // Writes the backup into the folder; returns the message to show.
    using BackupWriter = std::function<QString(const std::filesystem::path& folder)>;
    void setBackupWriter(BackupWriter writer) { backup_ = std::move(writer); }

private:
    // Gate, then write: the refused gate shown, else the folder window from
    // the default folder and the file written where the user chose. None
    // when nothing was written.
    std::optional<exchange::GatedOutput> writeOutputFile(const exchange::OutputRequest& request);
    // The folder window from the default folder; true when the work was done
    // in `chosen`.
    bool chooseFolderAndWrite(const std::filesystem::path& start, const QString& title, const QString& written,
                              const std::function<void(const std::filesystem::path&)>& work,
                              std::filesystem::path& chosen);
    void sendXmlToServer(const Settings& settings);
    // Posts the archive while a progress window shows it going; "Отмена"
    // stops it. The progress window is gone when this returns.
    exchange::UploadResult upload(const exchange::UploadRequest& request);
    void showDone(const QString& text, const std::filesystem::path& folder);

    Context ctx_;
    BackupWriter backup_;
    // The folder chosen last for each kind of file (by its default folder).
    std::map<std::filesystem::path, std::filesystem::path> lastFolders_;
};

}  // namespace kmt3::app
