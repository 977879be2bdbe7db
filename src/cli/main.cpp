// kmt3-cli: the program's operations without a window.

#include "cli/command.h"
#include "core/db/lock_file.h"
#include "core/platform/paths.h"
#include "front/program_setup.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <exception>
#include <iostream>
#include <memory>

using namespace kmt3;

namespace {

void printHelp(std::ostream& out, const std::vector<std::unique_ptr<cli::Command>>& commands) {
    out << "Usage: kmt3-cli [--dir PATH] COMMAND [ARGS]\n\n"
           "Runs the operations of KMT-3 on the database of a program folder.\n\n"
           "Options:\n"
           "  --dir PATH   the program folder (default: KMT3_HOME, else the folder of kmt3-cli)\n"
           "  -h, --help   this help; COMMAND --help tells about one command\n\n"
           "Commands:\n";
    for (const auto& c : commands) {
        std::string name = c->name();
        name.resize(10, ' ');
        out << "  " << name << c->summary() << "\n";
    }
    out << "\nExit codes: 0 success, 1 a finding (violations, output refused), 2 an error.\n";
}

}  // namespace

int main(int argc, char** argv) {
    front::ignoreFileSizeSignal();
    // Said once, so that a wait for a backup or restore of another copy is
    // not taken for a hang.
    db::setLockWait(db::LockWait{db::lockWait().timeout, [](auto, auto timeout, bool done) {
                                     static bool told = false;
                                     if (done || told) return;
                                     told = true;
                                     std::cerr << "kmt3-cli: база данных занята другой копией программы, ожидание до "
                                               << timeout.count() / 1000 << " с…\n";
                                 }});
    const auto commands = cli::allCommands();

    std::vector<std::string> args(argv + 1, argv + argc);
    QString dir;
    std::size_t i = 0;
    bool help = false;
    for (; i < args.size(); ++i) {
        if (args[i] == "--dir" && i + 1 < args.size()) {
            dir = QString::fromStdString(args[++i]);
        } else if (args[i].rfind("--dir=", 0) == 0) {
            dir = QString::fromStdString(args[i].substr(6));
        } else if (args[i] == "-v" || args[i] == "--version") {
            std::cout << "kmt3-cli " KMT3_VERSION "\n";
            return cli::kExitOk;
        } else if (args[i] == "-h" || args[i] == "--help") {
            help = true;
            break;
        } else {
            break;
        }
    }
    cli::Command* command = nullptr;
    if (!help && i < args.size())
        for (const auto& c : commands)
            if (c->name() == args[i]) command = c.get();

    // Commands that lay out pages need fonts: a GUI application that never
    // shows a window.
    std::unique_ptr<QCoreApplication> app;
    if (command != nullptr && command->needsGui()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }

    if (help) {
        printHelp(std::cout, commands);
        return cli::kExitOk;
    }
    if (i >= args.size()) {
        printHelp(std::cerr, commands);
        return cli::kExitError;
    }
    if (command == nullptr) {
        std::cerr << "kmt3-cli: unknown command '" << args[i] << "' (see kmt3-cli --help)\n";
        return cli::kExitError;
    }
    cli::Args rest(std::vector<std::string>(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end()));
    if (rest.flag("--help") || rest.flag("-h")) {
        std::cout << command->usage();
        return cli::kExitOk;
    }
    try {
        const ProgramFolder folder =
            front::resolveProgramFolder(dir, QCoreApplication::applicationDirPath());
        cli::Context ctx{folder, front::loadSettings(folder),
                         toUtf8(front::findProgramFiles(QCoreApplication::applicationDirPath()).dir), std::cout,
                         std::cerr};
        return command->run(ctx, rest);
    } catch (const cli::UsageError& e) {
        std::cerr << "kmt3-cli " << command->name() << ": " << e.what() << "\n\n" << command->usage();
        return cli::kExitError;
    } catch (const std::exception& e) {
        std::cerr << "kmt3-cli " << command->name() << ": " << e.what() << "\n";
        return cli::kExitError;
    }
}
