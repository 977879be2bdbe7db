// kmt3-cli: the program's operations without a window.

#include "cli/command.h"
#include "core/db/lock_file.h"
#include "core/platform/command_line.h"
#include "core/platform/paths.h"
#include "front/event_log_file.h"
#include "front/program_setup.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>

#include <clocale>
#include <exception>
#include <iostream>
#include <memory>

using namespace kmt3;

namespace {

using cli::kProgram;

void printHelp(std::ostream& out, const std::vector<std::unique_ptr<cli::Command>>& commands) {
    out << "Использование: kmt3-cli [--dir ПАПКА] КОМАНДА [ПАРАМЕТРЫ]\n"
           "Выполняет операции программы КМТ-3 над базой данных рабочей папки без окна.\n\n"
           "Параметры:\n"
           "  --dir ПАПКА    рабочая папка (иначе KMT3_HOME, иначе папка kmt3-cli, если файлы\n"
           "                 программы лежат рядом с ней, иначе у установленной программы\n"
           "                 ~/.local/share/kmt3)\n"
           "  -h, --help     эта справка; kmt3-cli КОМАНДА --help — справка о команде\n"
           "  -v, --version  версия программы\n\n"
           "Команды:\n";
    for (const auto& c : commands) {
        std::string name = c->name();
        name.resize(10, ' ');
        out << "  " << name << c->summary() << "\n";
    }
    out << "\nКод завершения: 0 — успех, 1 — находка (нарушения, вывод отклонён), 2 — ошибка.\n";
}

// What comes before the command: --dir, --help, --version, then the command
// and its arguments.
struct Global {
    QString dir;
    bool help = false;
    bool version = false;
    std::vector<std::string> rest;  // the command and its arguments
};

Global parseGlobal(int argc, char** argv) {
    const std::vector<std::string> arguments = commandLineArguments(argc, argv);
    requireTextArguments(arguments);
    QStringList list;
    for (const std::string& argument : arguments) list << QString::fromUtf8(argument);
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption dir(QStringLiteral("dir"), {}, QStringLiteral("ПАПКА"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOptions({dir, help, version});
    for (qsizetype i = 1; i < list.size() && list[i].startsWith(QLatin1Char('-')); ++i) {
        if (list[i] != QLatin1String("--dir") && list[i] != QLatin1String("-dir")) continue;
        if (i + 1 == list.size()) throw Failure(FailureKind::Usage, "параметру --dir нужно значение ПАПКА");
        ++i;
    }
    if (!parser.parse(list)) {
        if (!parser.unknownOptionNames().isEmpty())
            throw Failure(FailureKind::Usage,
                          "неизвестный параметр --" + parser.unknownOptionNames().front().toStdString());
        throw Failure(FailureKind::Usage, "неверная командная строка (" + parser.errorText().toStdString() + ")");
    }
    if (parser.values(dir).size() > 1) throw Failure(FailureKind::Usage, "параметр --dir указан больше одного раза");
    // Empty, it would stand for --dir not given: another folder than meant.
    if (parser.isSet(dir) && parser.value(dir).isEmpty())
        throw Failure(FailureKind::Usage, "значение ПАПКА параметра --dir пусто");
    Global g{parser.value(dir), parser.isSet(help), parser.isSet(version), {}};
    for (const auto& a : parser.positionalArguments()) g.rest.push_back(a.toStdString());
    return g;
}

// Qt's own notes (a platform plugin's warnings and the like) are for its
// developers and in English: kmt3-cli says what it has to say itself.
void quietQt(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) std::cerr << message.toStdString() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    front::ignoreFileSizeSignal();
    useUtf8Console();
    qInstallMessageHandler(quietQt);
    // Said once, so that a wait for a backup or restore of another copy is
    // not taken for a hang.
    db::setLockWait(db::LockWait{db::lockWait().timeout, [](auto, auto timeout, bool done) {
                                     static bool told = false;
                                     if (done || told) return;
                                     told = true;
                                     std::cerr << kProgram << "база данных занята другой копией программы, ожидание до "
                                               << timeout.count() / 1000 << " с…\n";
                                 }});
    const auto commands = cli::allCommands();

    // Everything is parsed before anything is opened: a wrong command line
    // is refused with its usage and touches no database.
    Global global;
    try {
        global = parseGlobal(argc, argv);
    } catch (const Failure& e) {
        std::cerr << kProgram << e.what() << "\n\n";
        printHelp(std::cerr, commands);
        return cli::kExitError;
    }
    if (global.version) {
        std::cout << "kmt3-cli " KMT3_VERSION "\n";
        return cli::kExitOk;
    }
    if (global.help) {
        printHelp(std::cout, commands);
        return cli::kExitOk;
    }
    if (global.rest.empty()) {
        std::cerr << kProgram << "не указана команда\n\n";
        printHelp(std::cerr, commands);
        return cli::kExitError;
    }
    cli::Command* command = nullptr;
    for (const auto& c : commands)
        if (c->name() == global.rest.front()) command = c.get();
    if (command == nullptr) {
        std::cerr << kProgram << "неизвестная команда «" << global.rest.front()
                  << "» (список команд: kmt3-cli --help)\n";
        return cli::kExitError;
    }
    cli::Args args;
    try {
        args = cli::Args::parse(command->syntaxes(), {global.rest.begin() + 1, global.rest.end()});
    } catch (const Failure& e) {
        std::cerr << kProgram << e.what() << "\n\n" << command->usage();
        return cli::kExitError;
    }
    if (args.help()) {
        std::cout << command->usage();
        return cli::kExitOk;
    }

    // Commands that lay out pages need fonts: a GUI application that never
    // shows a window.
    std::unique_ptr<QCoreApplication> app;
    if (command->needsGui(args)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // Qt takes the user's locale for the C library too; the libraries that
    // write numbers with printf (the workbook writer) need the C locale's,
    // or a Russian desktop gets decimal commas in their files.
    std::setlocale(LC_NUMERIC, "C");
    try {
        const QString exeDir = QCoreApplication::applicationDirPath();
        const ProgramFolder folder = front::resolveProgramFolder(global.dir, exeDir);
        front::keepUserFolderPrivate(folder);
        front::installEventLog(folder);
        cli::Context ctx{folder, front::loadSettings(folder), toUtf8(front::findProgramFiles(exeDir).dir), std::cout,
                         std::cerr};
        front::useDatabaseWait(ctx.settings);
        return command->run(ctx, args);
    } catch (const Failure& e) {
        // Wrong use of the command line comes with the command's usage.
        std::cerr << kProgram << e.what() << "\n";
        if (e.kind() == FailureKind::Usage) std::cerr << "\n" << command->usage();
        return cli::kExitError;
    } catch (const std::exception& e) {
        // A fault of the program: said, never a crash.
        std::cerr << kProgram << e.what() << "\n";
        return cli::kExitError;
    }
}
