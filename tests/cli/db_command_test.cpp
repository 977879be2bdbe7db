// kmt3-cli db: creating, describing and filling a database from the command line.

#include "cli/cli_runner.h"
#include "core/db/database_type.h"

#include <gtest/gtest.h>

using namespace kmt3;
using kmt3::test::runCli;

// Each database the command made is opened directly with the test password and told apart by its
// type; the head one carries the name that "db info" reads from the folder when no --db is given.
TEST(DbCommand, CreatesHeadAndBranchDatabasesAndDescribesThem) {
    test::TempDir dir;
    auto run = runCli(dir.path(), "db create " + (dir / "DBKMT3.mdb").string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    run = runCli(dir.path(), "db create --branch " + (dir / "branch.mdb").string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(db::databaseType(db::Database::open(dir / "branch.mdb", test::kPassword)), db::DatabaseType::Branch);
    EXPECT_EQ(db::databaseType(db::Database::open(dir / "DBKMT3.mdb", test::kPassword)), db::DatabaseType::Head);

    run = runCli(dir.path(), "db info");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The text output and the JSON output below must agree on the count of 18 sections; a
    // description error in any section would show up as "ошибка описания:".
    EXPECT_NE(run.out.find("Разделы: 18"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2.1.3. Распределение численности студентов 3-6 курсов"), std::string::npos);
    EXPECT_EQ(run.out.find("ошибка описания:"), std::string::npos) << run.out;

    run = runCli(dir.path(), "db info --json");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // rfind with start 0 can only match at position 0, so this is a starts-with check: the JSON
    // must open with the type and the form, not just contain them somewhere.
    EXPECT_EQ(run.out.rfind("{\"type_db\":0,\"form\":{\"id\":22,\"okud\":\"0609517\",\"year\":2012}", 0), 0u) << run.out;
    std::size_t sections = 0;
    // Each section prints one "number" key, so counting them counts sections; searching again from
    // at + 1 counts each match once and cannot loop on the same match.
    for (auto at = run.out.find("\"number\":"); at != std::string::npos; at = run.out.find("\"number\":", at + 1)) ++sections;
    EXPECT_EQ(sections, 18u);

    // An existing file is never overwritten.
    run = runCli(dir.path(), "db create " + (dir / "DBKMT3.mdb").string());
    // The refusal exits with 2, the same code as the other errors.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("уже существует"), std::string::npos) << run.err;
}

TEST(DbCommand, ImportsTheInstitutionListOnce) {
    test::TestFolder f;
    // ID 1 is its own parent, so it is the head; ID 2 hangs under it as a branch, which is what
    // "db info" shows below.
    test::writeText(f.folder.institutionList(),
                    "<L><I><ID>1</ID><PARENT_ID>1</PARENT_ID><NAME>Колледж</NAME></I>"
                    "<I><ID>2</ID><PARENT_ID>1</PARENT_ID><NAME>Филиал</NAME></I></L>");
    auto run = runCli(f, "db import");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Загружено учреждений: 2"), std::string::npos) << run.out;
    run = runCli(f, "db import");
    // A second import of the same list is refused with 1 rather than succeeding again.
    EXPECT_EQ(run.exitCode, 1);
    run = runCli(f, "db info");
    EXPECT_NE(run.out.find("1\tголовное\tКолледж"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2\tфилиал\tФилиал"), std::string::npos) << run.out;
}

TEST(DbCommand, ErrorsExitWithTwoAndTheEnginesMessage) {
    test::TempDir dir;
    auto run = runCli(dir.path(), "db info");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("DBKMT3.mdb"), std::string::npos) << run.err;
    // A file of 4096 'q' bytes under the database's name exists but is no database, so the message
    // must say that rather than report a missing file.
    test::writeText(dir / "DBKMT3.mdb", std::string(4096, 'q'));
    run = runCli(dir.path(), "db info");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("не является базой данных программы"), std::string::npos) << run.err;
    run = runCli(dir.path(), "db frobnicate");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("kmt3-cli: неизвестная подкоманда «frobnicate»\n\nИспользование: kmt3-cli db create"), std::string::npos) << run.err;
    run = runCli(dir.path(), "nothing");
    EXPECT_EQ(run.exitCode, 2);
}

TEST(DbCommand, TheDatabasePasswordIsASettingOfTheProgramFolder) {
    test::TempDir dir;
    // The password is set only for the creating run; without it, the next run uses the default
    // password and fails.
    auto run = runCli(dir.path(), "db create " + (dir / "DBKMT3.mdb").string(), "KMT3_DB_PASSWORD=other");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(runCli(dir.path(), "db info").exitCode, 2);  // the default password does not open it
    test::writeText(dir / "kmt3.ini", "[database]\npassword=other\n");
    run = runCli(dir.path(), "db info");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The environment wins over the file.
    EXPECT_EQ(runCli(dir.path(), "db info", "KMT3_DB_PASSWORD=wrong").exitCode, 2);
}

TEST(GenCommand, LeavesTheHeadWithTheBranchesAskedForWhateverTheDatabaseHeld) {
    test::TestFolder f;
    {
        auto db = f.open();
        db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (1, 1, 'Колледж'), (2, 1, 'Филиал')");
    }
    // Branches are the institutions under the head (PARENT_ID 1) other than the head itself, which
    // is its own parent.
    auto branches = [&] {
        return f.open().scalarInt("SELECT count(*) FROM T_INSTITUTION WHERE PARENT_ID = 1 AND ID <> 1", -1);
    };
    auto run = runCli(f, "gen --branches 3");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(branches(), 3);
    // 3 branches plus the head give 4 institutions.
    EXPECT_NE(run.out.find("для 4 учреждений"), std::string::npos) << run.out;
    run = runCli(f, "gen --branches 1");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(branches(), 1);
    // 2 distinct IDs are the head and the one branch left; figures of removed branches must go
    // with them.
    EXPECT_EQ(f.open().scalarInt("SELECT count(DISTINCT ID) FROM T_DATA", -1), 2);  // no figures left behind
    run = runCli(f, "gen");  // without the option the institutions stay
    EXPECT_EQ(branches(), 1);

    test::TestFolder branch(true);
    // On this folder's database, --branches is refused with 2 and a message naming a branch.
    run = runCli(branch, "gen --branches 2");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("филиал"), std::string::npos) << run.err;
}
