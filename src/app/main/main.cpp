// kmt3: the program.

#include "app/main/branch_name_dialog.h"
#include "app/main/lock_wait_indicator.h"
#include "app/main/main_window.h"
#include "app/ui/user_dialogs.h"
#include "core/db/startup.h"
#include "front/program_setup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLibraryInfo>
#include <QTranslator>

using namespace kmt3;

int main(int argc, char** argv) {
    front::ignoreFileSizeSignal();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KMT-3"));
    QApplication::setApplicationVersion(QStringLiteral(KMT3_VERSION));
    // File dialogs and standard buttons in Russian.
    QTranslator qtTranslator;
    if (qtTranslator.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);
    app::installLockWaitIndicator();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Форма № КМТ-3 (2012)"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption dirOption(QStringLiteral("dir"), QStringLiteral("The program folder."),
                                       QStringLiteral("PATH"));
    parser.addOption(dirOption);
    parser.process(app);

    const ProgramFolder folder =
        front::resolveProgramFolder(parser.value(dirOption), QCoreApplication::applicationDirPath());
    const Settings settings = front::loadSettings(folder);

    db::Database db;
    const auto outcome = db::runStartup(folder, settings, db);
    if (outcome.window == db::StartWindow::None) {
        app::dialogs().message(nullptr, QString::fromUtf8(outcome.errorMessage), QStringLiteral("Ошибка"),
                               app::UserDialogs::Icon::Error);
        return 0;
    }
    if (outcome.window == db::StartWindow::BranchName) {
        // The branch's first run: its name first; "Отмена" ends the program.
        app::BranchNameDialog dialog(db);
        if (dialog.exec() != QDialog::Accepted) return 0;
    }
    auto* window = new app::MainWindow(folder, settings, std::move(db));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->showMaximized();
    return app.exec();
}
