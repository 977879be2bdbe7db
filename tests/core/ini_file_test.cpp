// The settings file read line by line: sections, comments, line ends, a byte
// order mark, and values taken as they stand. A file that is there but
// cannot be used (a key or a section given twice among it) is refused,
// naming it and why: its values are never replaced by the defaults without
// a word.

#include "core/platform/ini_file.h"
#include "core/platform/paths.h"
#include "core/platform/xml_input.h"
#include "fixtures/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kmt3;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

TEST(IniFile, SectionsCommentsAndLineEnds) {
    const IniFile ini = IniFile::parse(
        "\xEF\xBB\xBF; written by hand\r\n"
        "[database]\r\n"
        "wait=7\r\n"
        "  # a comment after blanks\r\n"
        "password=second,one\r\n"
        "[ server ] ; the collection server\n"
        "  url  =http://h/up.php?a=1;b=2\n"
        "[proxy]\n"
        "server=https=H:1;http=H2:2");
    EXPECT_EQ(ini.value("database/wait"), "7");
    EXPECT_EQ(ini.value("database/password"), "second,one");
    EXPECT_EQ(ini.value("server/url"), "http://h/up.php?a=1;b=2");
    EXPECT_EQ(ini.value("proxy/server"), "https=H:1;http=H2:2");  // the last line needs no line end
    EXPECT_EQ(ini.value("archive/password"), std::nullopt);
    EXPECT_EQ(ini.value("/"), std::nullopt);
}

TEST(IniFile, KeysAndSectionsMatchWhateverTheirCase) {
    const IniFile ini = IniFile::parse("[Archive]\nPassword=Secret1\n[DATABASE]\npassWORD=Другой\n[server]\nURL=x\n");
    EXPECT_EQ(ini.value("archive/password"), "Secret1");
    EXPECT_EQ(ini.value("database/password"), "Другой");
    EXPECT_EQ(ini.value("Server/Url"), "x");
}

TEST(IniFile, AValueIsTheTextAfterTheFirstEqualsSignAndLosesOnlyItsQuotes) {
    struct Case {
        std::string line;
        std::optional<std::string> value;
    };
    const std::vector<Case> cases = {
        {"k=a,b", "a,b"},
        {"k=a;b", "a;b"},
        {"k=a=b", "a=b"},
        {"k= a b ", " a b "},
        {"k=\"a b\"", "a b"},
        {"k = \" a \" ", " a "},
        {"k=\"a\"b\"", "a\"b"},
        {"k=\"", "\""},
        {"k=\"\"", ""},
        {"k=", ""},
        {"k=a\tb", "a\tb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(IniFile::parse("[s]\n" + c.line + "\n").value("s/k"), c.value);
    }
}

// Text that is no settings file this reader takes: refused with its line
// and the reason, however much of it could have been read.
TEST(IniFile, TextThatCannotBeReadAsSettingsIsRefusedWithTheLineAndWhy) {
    struct Case {
        const char* name;
        std::string text;
        std::string where;  // ", строка N" or "" for the whole file
        std::string reason;
    };
    using namespace std::string_literals;
    const std::vector<Case> cases = {
        {"UTF-16 with its byte order mark", "\xFF\xFE[\0a\0]\0\n\0"s, ":", "UTF-16"},
        {"UTF-16 without one", "[\0a\0r\0c\0h\0i\0v\0e\0]\0\n\0"s, ", строка 1:", "нулевой байт"},
        {"a NUL byte in a password", "[archive]\npassword=\0Secret1\n"s, ", строка 2:", "нулевой байт"},
        {"CR-only line ends", "[archive]\rpassword=Secret1\r", ", строка 1:", "CR без LF"},
        {"windows-1251", "[archive]\npassword=\xEF\xE0\xF0\xEE\xEB\xFC\n", ", строка 2:", "не в кодировке UTF-8"},
        {"a key before any section", "password=Secret1\n[archive]\n", ", строка 1:", "до первого раздела"},
        {"a line without an equals sign", "[archive]\npassword Secret1\n", ", строка 2:", "ни разделом"},
        {"a key without a name", "[archive]\n=Secret1\n", ", строка 2:", "нет имени параметра"},
        {"a section not closed", "[archive\npassword=Secret1\n", ", строка 1:", "закрывающей скобки"},
        {"a section without a name", "[ ]\npassword=Secret1\n", ", строка 1:", "нет имени"},
        {"text after a section", "[archive] password=Secret1\n", ", строка 1:", "после имени раздела"},
        // Given twice, which value was meant is not told: the last is not
        // taken in silence.
        {"a key given twice", "[archive]\npassword=Secret1\npassword=Secret2\n", ", строка 3:",
         "параметр «password» раздела [archive] уже задан в строке 2"},
        {"a key given twice in other letters", "[archive]\npassword=a\n[database]\nwait=3\n[ARCHIVE]\n",
         ", строка 5:", "раздел [ARCHIVE] уже начат в строке 1"},
        {"a key in two sections of one name", "[Archive]\npassword=a\n[server]\n[archive]\nPassword=b\n",
         ", строка 4:", "раздел [archive] уже начат в строке 1"},
        {"a key given twice in one section", "[server]\nurl=a\n\n; comment\nURL = b\n", ", строка 5:",
         "параметр «URL» раздела [server] уже задан в строке 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            IniFile::parse(c.text, "/p/kmt3.ini");
            ADD_FAILURE() << "read";
        } catch (const Failure& e) {
            EXPECT_THAT(e.what(), HasSubstr("Файл «/p/kmt3.ini»" + c.where));
            EXPECT_THAT(e.what(), HasSubstr(c.reason));
            EXPECT_THAT(e.what(), HasSubstr("Настройки программы не прочитаны."));
        }
    }
}

TEST(IniFile, AMissingFileGivesNoValues) {
    EXPECT_EQ(IniFile::load("/nonexistent/kmt3.ini").value("database/password"), std::nullopt);
    test::TempDir dir;
    EXPECT_EQ(IniFile::load(dir / "kmt3.ini").value("database/password"), std::nullopt);
}

// What stands at the path is there but is no settings file that can be
// read: refused naming the file, never taken for a missing one. A link to
// a good file is read through.
TEST(IniFile, AFileThatIsThereButCannotBeUsedIsRefusedNamingIt) {
    test::TempDir dir;
    const fs::path good = dir / "good.ini";
    test::writeText(good, "[archive]\npassword=Secret1\n");
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "папка"},
        {"a named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "не является обычным файлом"},
        {"a link to nothing", [&](const fs::path& p) { fs::create_symlink(dir / "nowhere.ini", p); },
         "ссылка на файл, которого нет"},
        {"links in a loop",
         [&](const fs::path& p) {
             fs::create_symlink(p, dir / "loop.ini");
             fs::create_symlink(dir / "loop.ini", p);
         },
         "петлю"},
        {"a file past the size a settings file has",
         [](const fs::path& p) {
             test::writeText(p, "[archive]\npassword=Secret1\n;" + std::string(IniFile::kMaxBytes, 'x') + "\n");
         },
         "слишком велик"},
        {"UTF-16", [](const fs::path& p) { test::writeText(p, std::string("\xFF\xFE[\0a\0]\0", 8)); }, "UTF-16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir place;
        const fs::path file = place / "kmt3.ini";
        c.make(file);
        try {
            IniFile::load(file);
            ADD_FAILURE() << "read";
        } catch (const Failure& e) {
            EXPECT_THAT(e.what(), HasSubstr(toUtf8(file)));
            EXPECT_THAT(e.what(), HasSubstr(c.reason));
        }
        std::error_code ec;
        fs::remove(dir / "loop.ini", ec);
    }
    const fs::path link = dir / "kmt3.ini";
    fs::create_symlink(good, link);
    EXPECT_EQ(IniFile::load(link).value("archive/password"), "Secret1");
}

// A file its user may not read: refused, not read as none. Root reads any
// file, so the reader is another user when the tests run as root.
TEST(IniFile, AFileThatCannotBeReadIsRefused) {
    test::TempDir dir;
    const fs::path file = dir / "kmt3.ini";
    test::writeText(file, "[archive]\npassword=Secret1\n");
    fs::permissions(file, fs::perms::none);
    const auto refused = [&] {
        try {
            IniFile::load(file);
        } catch (const Failure& e) {
            return std::string(e.what()).find("нет прав доступа") != std::string::npos;
        }
        return false;
    };
    if (const auto code = test::runAsAnotherUser([&] { return refused() ? 0 : 1; })) {
        EXPECT_EQ(*code, 0);
    } else {
        EXPECT_TRUE(refused());
    }
}
