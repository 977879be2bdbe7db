#include "app/main/start.h"

#include "app/widgets/branch_name_dialog.h"
#include "app/main/first_start_dialog.h"
#include "app/main/main_window.h"
#include "app/ui/focus_style.h"
#include "app/ui/screen_fit.h"
#include "app/ui/user_dialogs.h"
#include "core/startup/startup.h"
#include "front/program_setup.h"

#include <QApplication>

namespace kmt3::app {

QIcon programIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/images/icons/kmt3-%1.png").arg(size), QSize(size, size));
    return icon;
}

MainWindow* startProgram(const ProgramFolder& folder, const Settings& settings, SettingsReader reread) {
    // Every window without an icon of its own shows the application's; the
    // desktop name ties the windows to the menu entry kmt3.desktop.
    QApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("kmt3"));
    keepWindowsOnScreen();
    useClearFocusStyle();
    front::FirstDatabase first;
    if (front::isFirstStart(folder)) {
        FirstStartDialog dialog(folder);
        if (dialog.exec() != QDialog::Accepted) return nullptr;
        first = dialog.choice();
    }
    if (!guarded(nullptr, [&] { front::prepareProgramFolder(folder, settings, first); })) return nullptr;
    db::Database db;
    startup::StartWindow start = startup::StartWindow::Main;
    if (!guarded(nullptr, [&] { start = startup::runStartup(folder, settings, db); })) return nullptr;
    if (start == startup::StartWindow::BranchName) {
        // The dialog is done before the main window opens, so nothing of it
        // stands between the user and the main window.
        BranchNameDialog dialog(db);
        if (dialog.exec() != QDialog::Accepted) return nullptr;
    }
    auto* window = new MainWindow(folder, settings, std::move(db));
    if (reread) window->readSettingsWith(std::move(reread));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->showMaximized();
    return window;
}

}  // namespace kmt3::app
