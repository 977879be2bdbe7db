// kmt3: the program.

#include "app/main/lock_wait_indicator.h"
#include "app/main/russian_locale.h"
#include "app/main/start.h"
#include "app/ui/user_dialogs.h"
#include "core/platform/command_line.h"
#include "core/platform/executable_version.h"
#include "front/event_log_file.h"
#include "front/program_setup.h"

#include <QApplication>
#include <QCommandLineParser>

#include <clocale>

using namespace kmt3;

int main(int argc, char** argv) {
    front::ignoreFileSizeSignal();
    QApplication app(argc, argv);
    // Qt takes the user's locale for the C library too; the libraries that
    // write numbers with printf (the workbook writer) need the C locale's,
    // or a Russian desktop gets decimal commas in their files.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("KMT-3"));
    // The version the executable carries, where it carries one (the about
    // box shows it, as Explorer's properties do), else the build's.
    QApplication::setApplicationVersion(QString::fromStdString(executableVersion().value_or(KMT3_VERSION)));
    // Russian whatever the system's language, the command line's help too.
    app::installRussianLocale();
    app::installLockWaitIndicator();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Форма № КМТ-3 (2012)"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption dirOption(
        QStringLiteral("dir"),
        QStringLiteral("Рабочая папка программы (иначе KMT3_HOME, иначе папка программы или у установленной "
                       "программы ~/.local/share/kmt3)."),
        QStringLiteral("ПАПКА"));
    parser.addOption(dirOption);
    parser.process(app);

    // A folder that cannot be told or a settings file that cannot be used
    // ends the start: the defaults in their place would open the user's
    // data with the public passwords.
    ProgramFolder folder;
    Settings settings;
    const bool ready = app::guarded(nullptr, [&] {
        // Read by Qt as text, a name of other bytes would stand for another folder.
        requireTextArguments(commandLineArguments(argc, argv));
        folder = front::resolveProgramFolder(parser.value(dirOption), QCoreApplication::applicationDirPath());
        settings = front::loadSettings(folder);
        front::useDatabaseWait(settings);
    });
    if (!ready) return 2;
    front::installEventLog(folder);

    // The settings a message asks the clerk to change in kmt3.ini are read
    // again when a command uses them.
    if (app::startProgram(folder, settings, [folder] { return front::loadSettings(folder); }) == nullptr) return 0;
    return app.exec();
}
