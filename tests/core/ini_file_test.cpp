// The settings file read line by line: sections, comments, line ends, a byte
// order mark, a key given twice, and values taken as they stand.

#include "core/platform/ini_file.h"

#include <gtest/gtest.h>

using namespace kmt3;

TEST(IniFile, SectionsCommentsAndLineEnds) {
    const IniFile ini = IniFile::parse(
        "\xEF\xBB\xBF; written by hand\r\n"
        "[database]\r\n"
        "password=first\r\n"
        "  # a comment after blanks\r\n"
        "password=second,one\r\n"
        "[ server ]\n"
        "  url  =http://h/up.php?a=1;b=2\n"
        "no equals sign here\n"
        "=no key\n"
        "[proxy]\n"
        "server=https=H:1;http=H2:2");
    EXPECT_EQ(ini.value("database/password"), "second,one");  // the last one given
    EXPECT_EQ(ini.value("server/url"), "http://h/up.php?a=1;b=2");
    EXPECT_EQ(ini.value("proxy/server"), "https=H:1;http=H2:2");  // the last line needs no line end
    EXPECT_EQ(ini.value("archive/password"), std::nullopt);
    EXPECT_EQ(ini.value("/"), std::nullopt);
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

TEST(IniFile, AMissingFileGivesNoValues) {
    EXPECT_EQ(IniFile::load("/nonexistent/kmt3.ini").value("database/password"), std::nullopt);
}
