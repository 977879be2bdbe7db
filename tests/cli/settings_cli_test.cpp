// kmt3.ini read as people write it: every value the raw text after "=",
// whatever commas, semicolons, quotes, "=" or blanks it holds, from the file
// and from the environment; and no output archive without its password.

#include "cli/cli_runner.h"
#include "core/exchange/archive.h"
#include "fixtures/table_dump.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <memory>

#include <sys/stat.h>

using namespace kmt3;
using kmt3::test::TestFolder;
using kmt3::test::runCli;
using kmt3::test::shellWord;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

namespace {

// Holds a command's exit code and everything it printed. The code stays -1 when the command did
// not end by exiting, for example when a signal killed it.
struct Shell {
    int exitCode = -1;
    std::string out;
};

// Runs the command through popen with " 2>&1" appended, so stderr is read together with stdout in
// the order the command wrote them.
Shell shell(const std::string& command) {
    Shell result;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen((command + " 2>&1").c_str(), "r"), ::pclose);
    std::array<char, 4096> buffer{};
    // Reads in 4096-byte pieces until fread returns 0, which happens at the end of the stream or
    // on an error.
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0;) result.out.append(buffer.data(), n);
    // release() takes the stream from the unique_ptr before pclose is called here. Otherwise the
    // deleter would call pclose a second time, and this call's status is the one needed.
    const int status = ::pclose(pipe.release());
    // WEXITSTATUS is only meaningful after a normal exit, so any other ending is reported as -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A branch's database with figures that pass the checks before output.
void branchWithFigures(const TestFolder& f) {
    {
        // The inner braces end db's life before kmt3-cli is run on the same database.
        auto db = f.open();
        db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (9999, 0, 'Филиал')");
    }
    // An ASSERT in a helper returns only from the helper. The calling test goes on even if gen
    // failed.
    ASSERT_EQ(runCli(f, "gen --specialities 1 --consistent").exitCode, 0);
}

// Whether the archive's one entry is encrypted, opens with exactly this
// password in the common unzip, and with nothing else.
void expectOpensWithExactly(const fs::path& archive, const std::string& password) {
    // Checks zipinfo's verbose line for the entry. The run of blanks must match zipinfo's column
    // layout exactly.
    const auto info = shell("zipinfo -v " + shellWord(archive.string()));
    EXPECT_THAT(info.out, HasSubstr("file security status:                           encrypted")) << info.out;
    // unzip -p writes the entry to stdout. Exit code 0 together with "<Report>" in the output
    // shows that this password opened the archive.
    const auto right = shell("unzip -p -P " + shellWord(password) + " " + shellWord(archive.string()) + " dbkmt3f.xml");
    EXPECT_EQ(right.exitCode, 0) << right.out;
    EXPECT_THAT(right.out, HasSubstr("<Report>"));
    // Tries three near misses that must all fail: a trailing blank, the last byte dropped, and an
    // unrelated "x". For "#1" these are "#1 ", "#" and "x".
    for (const std::string& other : {password + " ", password.substr(0, password.size() - 1), std::string("x")}) {
        const auto wrong = shell("unzip -p -P " + shellWord(other) + " " + shellWord(archive.string()) + " dbkmt3f.xml");
        EXPECT_NE(wrong.exitCode, 0) << "opens with «" << other << "»";
    }
}

}  // namespace

// Every line must reach the archive as its password exactly: commas, semicolons, "=", quotes,
// blanks and a leading "#" are all kept as written.
TEST(SettingsCli, TheArchivePasswordIsTheRawTextAfterTheEqualsSign) {
    TestFolder f(true);
    branchWithFigures(f);
    const fs::path archive = f.dir / "SubmitData" / "dbkmt3f.zip";
    // name labels the case in failures, line is the [archive] line written to kmt3.ini, and
    // password is the exact text the archive must open with.
    struct Case {
        const char* name;
        std::string line;  // the line of [archive] in kmt3.ini
        std::string password;
    };
    const std::vector<Case> cases = {
        {"a comma", "password=qmvtalro,sekgnuzpw586", "qmvtalro,sekgnuzpw586"},
        {"commas only", "password=,,", ",,"},
        {"a semicolon", "password=abc;def", "abc;def"},
        {"a semicolon first", "password=;abc", ";abc"},
        {"equals signs", "password=a=b==c", "a=b==c"},
        {"quotes inside", "password=ab\"c\"d", "ab\"c\"d"},
        {"a quoted value", "password=\"x,y;z\"", "x,y;z"},
        {"a quoted value with blanks", "password = \" spaced out \" ", " spaced out "},
        {"blanks inside", "password=two words", "two words"},
        {"blanks at both ends", "password= edge ", " edge "},
        {"a hash sign", "password=#1", "#1"},
        {"Cyrillic with punctuation", "password=пароль, с; запятой", "пароль, с; запятой"},
        {"a Windows line end", "password=crlf,1\r", "crlf,1"},
        {"the key in another case", "PassWord=Mixed,Case", "Mixed,Case"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's archive, so a stale archive cannot pass this case's checks.
        fs::remove(archive);
        // [database] also has a password key. This shows the [archive] section's key is the one
        // used: "tovak" must never open the archive.
        test::writeText(f.folder.settingsFile(), "; settings\n[database]\npassword=tovak\n[archive]\n" + c.line + "\n");
        // Unsetting KMT3_ARCHIVE_PASSWORD leaves kmt3.ini as the only source of the password.
        const auto run = runCli(f.dir.path(), "export --head", "env -u KMT3_ARCHIVE_PASSWORD");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        expectOpensWithExactly(archive, c.password);
    }
    // The environment's value byte for byte, over the file's: bytes that
    // are no UTF-8 too, each its own password.
    for (const std::string password : {"a,b;c\"d\"=e f ", " ;", "\"quoted\"", "\xFF\xFE", "\xFE\xFF", "\xC0"}) {
        SCOPED_TRACE(password);
        fs::remove(archive);
        // shellWord quotes the value, so bytes such as "\xC0" reach the program unchanged through
        // the shell.
        const auto run = runCli(f.dir.path(), "export --head", "KMT3_ARCHIVE_PASSWORD=" + shellWord(password));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        expectOpensWithExactly(archive, password);
    }
}

// An empty password, from the file or from the environment, must end with exit code 2 and the
// exact message, no archive and untouched tables.
TEST(SettingsCli, AnEmptyArchivePasswordIsRefusedAndNothingIsWritten) {
    TestFolder f(true);
    branchWithFigures(f);
    // A dump of all tables taken before the runs. Comparing against it after each run proves that
    // nothing was written.
    const std::string before = test::dumpTables(f.open());
    struct Case {
        const char* name;
        std::string ini;
        std::string environment;
    };
    const std::vector<Case> cases = {
        {"empty in the file", "[archive]\npassword=\n", "env -u KMT3_ARCHIVE_PASSWORD"},
        {"empty quotes in the file", "[archive]\npassword=\"\"\n", "env -u KMT3_ARCHIVE_PASSWORD"},
        {"empty in the environment", "[archive]\npassword=good\n", "KMT3_ARCHIVE_PASSWORD="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeText(f.folder.settingsFile(), c.ini);
        auto run = runCli(f.dir.path(), "export --head", c.environment);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "kmt3-cli: " + std::string(exchange::kEmptyArchivePasswordMessage) + "\n");
        EXPECT_FALSE(fs::exists(f.dir / "SubmitData" / "dbkmt3f.zip"));
        EXPECT_EQ(test::dumpTables(f.open()), before);
    }
}

// A kmt3.ini that is there but cannot be used stops the program before it
// opens anything: the archive would otherwise be made with the published
// default password, not the one the file sets.
TEST(SettingsCli, ASettingsFileThatCannotBeUsedIsAnErrorAndNothingIsWritten) {
    TestFolder f(true);
    branchWithFigures(f);
    const std::string before = test::dumpTables(f.open());
    const fs::path ini = f.folder.settingsFile();
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string reason;
    };
    // The inner lambda keeps its own copy of content, so the text still exists when make() runs
    // after text() has returned. ini is taken by reference and lives for the whole test.
    const auto text = [&](std::string content) { return [&ini, content] { test::writeText(ini, content); }; };
    const std::vector<Case> cases = {
        {"a folder", [&] { fs::create_directory(ini); }, "папка"},
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0); }, "не является обычным файлом"},
        {"a link to nothing", [&] { fs::create_symlink(f.dir / "gone.ini", ini); }, "ссылка на файл, которого нет"},
        {"UTF-16", text("\xFF\xFE[\0a\0]\0\n\0"s), "UTF-16"},
        {"CR-only line ends", text("[archive]\rpassword=Secret1\r"), "CR без LF"},
        {"a key before any section", text("password=Secret1\n[archive]\n"), "до первого раздела"},
        {"a password with a NUL byte", text("[archive]\npassword=\0Secret1\n"s), "нулевой байт"},
        {"a line cut by the size limit", text("[archive]\n;" + std::string(1024 * 1024, 'x') + "\npassword=Secret1\n"),
         "слишком велик"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // make() puts the unusable kind of file at the kmt3.ini path.
        c.make();
        const auto run = runCli(f.dir.path(), "export --head", "env -u KMT3_ARCHIVE_PASSWORD");
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_THAT(run.err, HasSubstr("Настройки программы не прочитаны"));
        // The message must name the file it could not use, and c.reason must say why.
        EXPECT_THAT(run.err, HasSubstr(ini.string()));
        EXPECT_THAT(run.err, HasSubstr(c.reason));
        EXPECT_FALSE(fs::exists(f.dir / "SubmitData" / "dbkmt3f.zip"));
        EXPECT_EQ(test::dumpTables(f.open()), before);
        // remove_all also clears a folder, so the next case starts with nothing at the path.
        fs::remove_all(ini);
    }
}
