// A name, an address, a telephone is one line, as the window's one-line
// field keeps it: kmt3-cli refuses a control character in one (an escape
// sequence, a line break, a tab) wherever a name comes in: the details, a
// new branch, the institution list.

#include "cli/cli_runner.h"
#include "fixtures/table_dump.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kmt3;
using kmt3::test::runCli;
using kmt3::test::shellWord;
using kmt3::test::TestFolder;
using ::testing::HasSubstr;

TEST(DetailsCli, ANameWithAControlCharacterIsRefusedWhereverItComesIn) {
    TestFolder f;
    ASSERT_EQ(runCli(f, "gen --branches 1").exitCode, 0);
    const std::string before = test::dumpTables(f.open());
    struct Case {
        const char* name;
        std::string arguments;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"an escape sequence in the name", "details --institution 1 --set NAME=" + shellWord("Колледж\x1B]0;x\x07"),
         "управляющий знак с кодом 27"},
        {"a line break in the address", "details --institution 2 --set POST=" + shellWord("Тверь\nул. Советская"),
         "управляющий знак с кодом 10"},
        {"a tab in the head's name", "details --institution 1 --set Leader_Fio=" + shellWord("Иванов\tИ. И."),
         "управляющий знак с кодом 9"},
        {"an escape sequence in a new branch", "branch add " + shellWord("Филиал\x1B[2J"),
         "управляющий знак с кодом 27"},
        {"a line break in a new branch", "branch add " + shellWord("Филиал\n№ 2"), "управляющий знак с кодом 10"},
        {"a tab in a new branch", "branch add " + shellWord("Филиал\t2"), "управляющий знак с кодом 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = runCli(f, c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_THAT(run.err, HasSubstr(c.reason));
        EXPECT_EQ(test::dumpTables(f.open()), before);
    }

    // The institution list of a first start.
    TestFolder empty;
    test::writeText(empty.dir / "list.xml",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><L><I><ID>1</ID>"
                    "<PARENT_ID>1</PARENT_ID><NAME>Колледж\tимени</NAME></I></L>");
    const auto run = runCli(empty, "db import " + (empty.dir / "list.xml").string());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, HasSubstr("поля NAME содержит управляющий знак с кодом 9"));
    EXPECT_EQ(empty.open().scalarInt("SELECT count(*) FROM T_INSTITUTION", -1), 0);
}
