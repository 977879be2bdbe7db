#include "app/main/start.h"

#include "app/main/branch_name_dialog.h"
#include "app/main/main_window.h"
#include "app/ui/user_dialogs.h"
#include "core/db/startup.h"

namespace kmt3::app {

MainWindow* startProgram(const ProgramFolder& folder, const Settings& settings) {
    db::Database db;
    const auto outcome = db::runStartup(folder, settings, db);
    if (outcome.window == db::StartWindow::None) {
        dialogs().message(nullptr, QString::fromUtf8(outcome.errorMessage), QStringLiteral("Ошибка"),
                          UserDialogs::Icon::Error);
        return nullptr;
    }
    if (outcome.window == db::StartWindow::BranchName) {
        // The dialog is done before the main window opens, so nothing of it
        // stands between the user and the main window.
        BranchNameDialog dialog(db);
        if (dialog.exec() != QDialog::Accepted) return nullptr;
    }
    auto* window = new MainWindow(folder, settings, std::move(db));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->showMaximized();
    return window;
}

}  // namespace kmt3::app
