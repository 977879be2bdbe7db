// The command line of kmt3-cli as conventions have it: --version, --help of
// every command in Russian, and every wrong use refused with the command's
// usage before any database is opened; and no English in what any command
// says when it fails.

#include "cli/cli_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kmt3;
using kmt3::test::englishWords;
using kmt3::test::runCli;
using kmt3::test::TempDir;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

const std::vector<std::string> kCommands = {"db",    "gen",   "totals", "check",  "gate",    "export",  "send", "read",
                                            "diff",  "hash",  "print", "merge",  "backup", "restore", "details", "branch"};

}  // namespace

TEST(CommandLine, VersionAndHelpOfEveryCommandInRussian) {
    TempDir dir;
    auto run = runCli(dir.path(), "--version");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "kmt3-cli " KMT3_PROJECT_VERSION "\n");

    run = runCli(dir.path(), "--help");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_THAT(run.out, StartsWith("Использование: kmt3-cli [--dir ПАПКА] КОМАНДА [ПАРАМЕТРЫ]\n"));
    EXPECT_THAT(englishWords(run.out), ::testing::IsEmpty()) << run.out;
    for (const auto& command : kCommands) {
        EXPECT_THAT(run.out, HasSubstr("\n  " + command + " ")) << command;
        for (const char* help : {" --help", " -h"}) {
            const auto usage = runCli(dir.path(), command + help);
            EXPECT_EQ(usage.exitCode, 0) << command;
            EXPECT_EQ(usage.err, "") << command;
            EXPECT_THAT(usage.out, StartsWith("Использование: kmt3-cli " + command + " ")) << command;
            EXPECT_THAT(usage.out, HasSubstr("Код завершения: ")) << command;
            EXPECT_THAT(usage.out, HasSubstr("\n  -h, --help              эта справка\n")) << command;
            EXPECT_THAT(englishWords(usage.out), ::testing::IsEmpty()) << usage.out;
        }
    }
    // Nothing was opened or made for it.
    EXPECT_FALSE(std::filesystem::exists(dir / "DBKMT3.mdb"));
    EXPECT_FALSE(std::filesystem::exists(dir / "dbkmt3.ldb"));
}

// Each wrong use: the message, then the command's usage, exit code 2, and
// nothing opened: the folder has no database, so a command that opened one
// would say that it is missing instead, and the lock file would appear.
TEST(CommandLine, WrongUseIsRefusedWithTheUsageBeforeAnyDatabaseIsOpened) {
    struct Case {
        std::string arguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"check --bogus", "неизвестный параметр --bogus"},
        {"check -x", "неизвестный параметр -x"},
        {"check --institution", "параметру --institution нужно значение ID"},
        {"check --institution=abc", "параметру --institution нужно целое число, а не «abc»"},
        {"check --json=1", "параметр --json не принимает значения"},
        {"check extra", "лишний аргумент «extra»"},
        {"check --institution 1 --institution 2", "параметр --institution указан больше одного раза"},
        {"db", "не указана подкоманда: create, info или import"},
        {"db frobnicate", "неизвестная подкоманда «frobnicate»"},
        {"db create", "не указан аргумент ФАЙЛ"},
        {"db create a.mdb b.mdb", "лишний аргумент «b.mdb»"},
        {"db info --branch", "неизвестный параметр --branch"},
        {"db import a.xml b.xml", "лишний аргумент «b.xml»"},
        {"gen --branches", "параметру --branches нужно значение N"},
        {"gen --branches two", "параметру --branches нужно целое число, а не «two»"},
        {"gen --branches -1", "число не может быть отрицательным"},
        // A minus before a zero is no number written so.
        {"gen --branches -0", "параметру --branches нужно целое число, а не «-0»"},
        {"check --institution -00", "параметру --institution нужно целое число, а не «-00»"},
        {"gen --branches 501", "филиалов может быть не больше 500"},
        // An empty value would stand for the option not given: another
        // database or folder than the one meant.
        {"db create ''", "аргумент ФАЙЛ пуст"},
        {"db info --db ''", "значение ФАЙЛ параметра --db пусто"},
        {"check --db=", "значение ФАЙЛ параметра --db пусто"},
        {"export --federal --out ''", "значение ПАПКА параметра --out пусто"},
        {"backup --out=", "значение ПАПКА параметра --out пусто"},
        {"read ''", "аргумент АРХИВ пуст"},
        {"branch add ''", "аргумент НАИМЕНОВАНИЕ пуст"},
        {"print --pdf '' --vo 1", "значение ФАЙЛ параметра --pdf пусто"},
        {"totals --vo 1", "не указан параметр --institution ID"},
        {"totals --institution 1", "не указан параметр --vo КОД"},
        {"totals --institution 1 --vo 2", "параметру --vo нужно значение 0, 1, 3, 5 или 7, а не 2"},
        {"gate", "укажите один из параметров --head или --federal"},
        {"gate --head --federal", "параметры --head и --federal не указываются вместе"},
        {"export", "укажите один из параметров --head или --federal"},
        {"export --federal --out", "параметру --out нужно значение ПАПКА"},
        {"send --now", "неизвестный параметр --now"},
        {"read", "не указан аргумент АРХИВ"},
        {"diff a.zip b.zip", "лишний аргумент «b.zip»"},
        {"diff --institution", "параметру --institution нужно значение ID"},
        {"hash --summary=yes", "параметр --summary не принимает значения"},
        {"print --vo 1", "укажите один из параметров --pdf, --rtf, --text или --xlsx"},
        {"print --pdf a.pdf --rtf a.rtf", "параметры --pdf, --rtf, --text и --xlsx не указываются вместе"},
        {"print --type other --pdf a.pdf", "параметру --type нужно значение report, summary или blank, а не «other»"},
        {"print --vo 2 --pdf a.pdf", "параметру --vo нужно значение 0, 1, 3, 5 или 7"},
        {"merge", "не указан аргумент АРХИВ"},
        {"merge a.zip --add --replace 2", "параметры --add и --replace не указываются вместе"},
        {"merge a.zip --from 0", "--from считает с 1"},
        {"backup --out", "параметру --out нужно значение ПАПКА"},
        {"restore", "не указан аргумент АРХИВ"},
        {"details --set NAME", "параметру --set нужно значение ПОЛЕ=ЗНАЧЕНИЕ, а не «NAME»"},
        {"details --set COLOUR=red", "нет поля «COLOUR»"},
        {"branch", "не указана подкоманда: add или delete"},
        {"branch add", "не указан аргумент НАИМЕНОВАНИЕ"},
        {"branch delete two", "ID — целое число, а не «two»"},
        {"branch delete 2 --add", "неизвестный параметр --add"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto run = runCli(dir.path(), c.arguments);
        const std::string command = c.arguments.substr(0, c.arguments.find(' '));
        EXPECT_EQ(run.exitCode, 2) << c.arguments;
        EXPECT_EQ(run.out, "") << c.arguments;
        EXPECT_THAT(run.err, StartsWith("kmt3-cli: " + c.message + "\n\nИспользование: kmt3-cli " + command + " "))
            << c.arguments;
        EXPECT_FALSE(std::filesystem::exists(dir / "DBKMT3.mdb")) << c.arguments;
        EXPECT_FALSE(std::filesystem::exists(dir / "dbkmt3.ldb")) << c.arguments;
    }
}

TEST(CommandLine, WrongUseOfTheProgramItself) {
    TempDir dir;
    struct Case {
        std::string arguments;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{{"", "не указана команда"},
                                           {"--bogus check", "неизвестный параметр --bogus"}}) {
        const auto run = runCli(dir.path(), c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments;
        EXPECT_THAT(run.err, StartsWith("kmt3-cli: " + c.message + "\n\nИспользование: kmt3-cli [--dir ПАПКА]"))
            << c.arguments;
    }
    const auto run = runCli(dir.path(), "frobnicate");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "kmt3-cli: неизвестная команда «frobnicate» (список команд: kmt3-cli --help)\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "DBKMT3.mdb"));
    // An empty folder would be the program's own folder, not the one meant.
    for (const char* arguments : {"--dir '' db info", "--dir= db info"}) {
        const auto empty = test::runCliProgram(KMT3_CLI, dir.path(), arguments);
        EXPECT_EQ(empty.exitCode, 2) << arguments;
        EXPECT_THAT(empty.err, StartsWith("kmt3-cli: значение ПАПКА параметра --dir пусто\n\n")) << arguments;
        EXPECT_EQ(empty.out, "") << arguments;
    }
}

// A name the system gives as bytes that are no UTF-8 is refused, saying so,
// and never read as another name: read as text it would have "�" (EF BF BD)
// in place of the byte, and name another database, folder or archive, which
// here exist and stay as they were. The settings' KMT3_HOME likewise.
TEST(CommandLine, ANameThatIsNoUtf8IsRefusedAndNeverTakenForAnother) {
    test::TestFolder f;
    const std::string byte = "\xFF", replaced = "\xEF\xBF\xBD";
    ASSERT_EQ(runCli(f, "gen --branches 1 --consistent").exitCode, 0);
    ASSERT_EQ(runCli(f, "backup").exitCode, 0);
    const std::string backup = (f.dir / "Copy" / "dbkmt3.zip").string();
    const std::string dir = f.dir.path().string();
    // What the names would turn into.
    std::filesystem::copy_file(f.folder.database(), dir + "/db" + replaced + ".mdb");
    std::filesystem::create_directory(dir + "/out" + replaced);
    std::filesystem::copy_file(backup, dir + "/f" + replaced + ".zip");
    std::filesystem::create_directory(dir + replaced);
    const auto state = [&] {
        std::string text;
        for (const auto& e : std::filesystem::recursive_directory_iterator(f.dir.path()))
            if (e.path().filename() != "kmt3.log" && e.path().filename() != "cli.out" && e.path().filename() != "cli.err")
                text += e.path().string() + (e.is_regular_file() ? " " + test::readText(e.path()) : "") + "\n";
        return text;
    };
    const std::string before = state();
    struct Case {
        std::string arguments;  // the program's, --dir included
        std::string name;       // as the message shows it
    };
    const std::string in = "--dir '" + dir + "' ";
    const std::vector<Case> cases = {
        {in + "restore --db '" + dir + "/db" + byte + ".mdb' '" + backup + "'", dir + "/db\\xFF.mdb"},
        {in + "backup --out '" + dir + "/out" + byte + "'", dir + "/out\\xFF"},
        {in + "export --federal --out '" + dir + "/out" + byte + "'", dir + "/out\\xFF"},
        {"--dir '" + dir + byte + "' db info", dir + "\\xFF"},
        {in + "merge '" + dir + "/f" + byte + ".zip'", dir + "/f\\xFF.zip"},
        {in + "read '" + dir + "/f" + byte + ".zip'", dir + "/f\\xFF.zip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = test::runCliProgram(KMT3_CLI, f.dir.path(), c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_THAT(run.err, StartsWith("kmt3-cli: аргумент «" + c.name + "» командной строки записан не в кодировке "
                                        "UTF-8"));
        EXPECT_EQ(state(), before);
    }
    const auto run = test::runCliProgram(KMT3_CLI, f.dir.path(), "db info", "KMT3_HOME='" + dir + byte + "'");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, StartsWith("kmt3-cli: Папка «" + dir + "\\xFF» переменной окружения KMT3_HOME записана не в "
                                    "кодировке UTF-8"));
    EXPECT_EQ(state(), before);
}

// Every command run where it cannot work: no database, files that are no
// archives, a database without institutions. What each says is Russian
// (runCli reads every failing run for English words).
TEST(CommandLine, EveryCommandFailsInRussian) {
    TempDir dir;
    const std::string broken = (dir / "broken.zip").string();
    const std::string missing = (dir / "missing.zip").string();
    test::writeText(dir / "broken.zip", "not an archive");
    for (const std::string& arguments : std::vector<std::string>
         {"db info", "db import", "gen", "totals --institution 1 --vo 1", "check", "gate --head", "export --federal",
          "send", "read " + broken, "read " + missing, "diff", "diff " + broken, "hash", "print --pdf out.pdf", "merge " + broken, "backup",
          "restore " + broken, "details", "branch add Филиал", "branch delete 2 --yes",
          "db create " + broken + "/DBKMT3.mdb"}) {
        const auto run = runCli(dir.path(), arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments;
        EXPECT_THAT(run.out + run.err, StartsWith("kmt3-cli: ")) << arguments << "\n" << run.out << run.err;
    }
    test::TestFolder empty;  // a head database without institutions
    for (const std::string& arguments : std::vector<std::string>
         {"check", "hash", "details", "export --federal", "send", "merge " + broken + " --add", "print --pdf out.pdf",
          "db import " + missing, "backup --out " + broken}) {
        const auto run = runCli(empty, arguments);
        EXPECT_NE(run.exitCode, 0) << arguments;
        EXPECT_FALSE(run.out.empty() && run.err.empty()) << arguments;
    }
}

// The reader of English words itself: what it must find and what it must let
// pass (file names, paths, options, codes, command words, quoted input).
TEST(CommandLine, EnglishWordsAreFoundAndNamesAndCodesPass) {
    struct Case {
        std::string text;
        std::vector<std::string> english;
    };
    const std::vector<Case> cases = {
        {"Written /tmp/x.pdf (16 pages)\n", {"Written"}},
        {"kmt3-cli check: Не найден файл", {}},
        {"kmt3-cli: unknown command 'x'", {"unknown", "command"}},
        {"Записано /tmp/x.pdf (16 страниц)", {}},
        {"Укажите --head или --federal; GR3, T_DATA, PARENT_ID, HeadWithoutData, Leader_Fio=Иванов", {}},
        {"Файл dbkmt3f.zip в папке SubmitData или Outputdata; шаблон Report_empty.fr3", {}},
        {"нет поля «COLOUR», а не «other value»", {}},
        {"Не удалось записать (disk I/O error)", {}},
        {"Не удалось записать: disk I/O error", {"disk", "error"}},
        {"Не удалось записать файл /tmp/named pipe: по этому пути канал", {}},
        {"Не найден файл /tmp/x.mdb is missing", {"is", "missing"}},
        {"Книга для Microsoft Excel и LibreOffice Calc, документ PDF", {}},
        {"Microsoft Excel Worksheet, opened by LibreOffice", {"Worksheet", "opened", "by"}},
    };
    for (const auto& c : cases) EXPECT_EQ(englishWords(c.text), c.english) << c.text;
}
