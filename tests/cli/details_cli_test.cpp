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

// The institution list received after the first start, as "Сервис" loads it:
// the head's details come from it and every figure stays; a list of another
// institution than the one whose figures are kept is refused, changing
// nothing; the option goes with no other change.
TEST(DetailsCli, TheHeadsDetailsComeFromTheListReceivedLaterAndTheFiguresStay) {
    TestFolder f;
    // Made with the sample list the program comes with, a figure typed since.
    std::filesystem::copy_file(std::filesystem::path(KMT3_DATA_DIR) / "InfoScriptGenerate.xml", f.folder.institutionList());
    ASSERT_EQ(runCli(f, "db import").exitCode, 0);
    f.open().exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3) VALUES (1, 22, 1, 6, 1, 0, 40)");
    const auto own = f.dir / "Мой список.xml";
    test::writeText(own, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<L><I><ID>5</ID><PARENT_ID>5</PARENT_ID>"
                         "<NAME>Колледж связи № 7</NAME><OKPO>01234567</OKPO></I></L>\n");
    const auto run = runCli(f, "details --from-list " + shellWord(own.string()));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Реквизиты головного учреждения загружены из списка «" + own.string() +
                                   "».\nНаименование: «Колледж связи № 7» (было «Образовательное учреждение»).\n"
                                   "Все введённые цифры сохранены.\nID\t1\n"));
    EXPECT_THAT(run.out, HasSubstr("NAME\tКолледж связи № 7\n"));
    EXPECT_THAT(run.out, HasSubstr("OKPO\t01234567\n"));
    EXPECT_EQ(f.open().scalarInt("SELECT GR3 FROM T_DATA WHERE ID = 1", -1), 40);

    const std::string before = test::dumpTables(f.open());
    const auto other = f.dir / "other.xml";
    test::writeText(other, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<L><I><ID>1</ID><PARENT_ID>1</PARENT_ID>"
                           "<NAME>Лицей № 2</NAME><OKPO>76543210</OKPO></I></L>\n");
    const auto refused = runCli(f, "details --from-list " + shellWord(other.string()));
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_THAT(refused.err, HasSubstr("Список «other.xml» описывает другое учреждение: «Лицей № 2» (ОКПО 76543210)"));
    const auto mixed = runCli(f, "details --from-list " + shellWord(own.string()) + " --set NAME=Лицей");
    EXPECT_EQ(mixed.exitCode, 2);
    EXPECT_EQ(test::dumpTables(f.open()), before);
}
