// kmt3-cli merge, backup, restore, details and branch, run as the real
// program on temporary program folders: a branch's own rows arrive in the
// head's database value for value, a merge killed halfway leaves nothing,
// a restore gives back what the backup took.

#include "cli/cli_runner.h"
#include "core/db/engine_error.h"
#include "core/exchange/archive.h"
#include "core/form/fields.h"
#include "fixtures/table_dump.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <thread>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kmt3;
using kmt3::test::TestFolder;
using kmt3::test::runCli;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

namespace {

using Key = std::tuple<int, int, int, int>;  // ID_VO, ID_SECTION, ID_ROW, DIC_VAL
using Rows = std::map<Key, std::vector<double>>;

// Collects one institution's rows of form 22 keyed by form of study, section, row and DIC_VAL,
// each holding the value columns in the order form::valueFieldList gives them. Because the result
// is an ordered map, two calls compare equal only when both hold the same keys with the same
// values, whatever order the query returned them in.
Rows rowsOf(const TestFolder& f, int id) {
    auto db = f.open();
    Rows rows;
    auto st = db.prepare("SELECT ID_VO, ID_SECTION, ID_ROW, DIC_VAL, " + form::valueFieldList() +
                         " FROM T_DATA WHERE ID = ?1 AND ID_FORM = 22");
    st.bind(1, id);
    while (st.step()) {
        // operator[] creates the entry on first sight. A key met twice would append its second
        // row's values to the same vector, so a duplicate also shows up as a difference.
        auto& values = rows[{st.getInt(0), st.getInt(1), st.getInt(2), st.getInt(3)}];
        // The first four columns are the key, so the values start at column 4.
        for (int c = 4; c < st.columnCount(); ++c) values.push_back(st.getDouble(c));
    }
    return rows;
}

// A branch's database filled by gen and its file for the head institution.
struct Branch {
    TestFolder folder{true};
    fs::path archive;
    Branch() {
        // The branch's institution is written before gen runs, with ID 9999 and OKPO 12345678. The
        // merge tests below look for exactly this name and OKPO in the head's output and in its
        // T_INSTITUTION.
        folder.open().exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME, OKPO) VALUES (9999, 0, 'Филиал в Твери', '12345678')");
        auto run = runCli(folder, "gen --specialities 3 --consistent --seed 5");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // export --head writes the branch's file for its head into the folder given, as
        // dbkmt3f.zip. The path is quoted so that it stays one argument of the command string.
        run = runCli(folder, "export --head --out '" + (folder.dir / "out").string() + "'");
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        archive = folder.dir / "out" / "dbkmt3f.zip";
    }
};

// A head with three branches (2, 3, 4) filled by gen.
struct Head {
    TestFolder folder;
    Head() {
        // The head has ID 1 and branches 2, 3 and 4, so the next institution the head adds gets ID
        // 5, as the merge tests expect.
        auto run = runCli(folder, "gen --branches 3 --specialities 2 --consistent");
        EXPECT_EQ(run.exitCode, 0) << run.err;
    }
};

// kmt3-cli started and left running; what it says on its error output goes
// into `errors` and what it prints into `output` when given; `environment`
// is set for it ("NAME=value").
pid_t startCli(const fs::path& dir, const std::vector<std::string>& arguments, const fs::path& errors = {},
               const fs::path& output = {}, const std::vector<std::string>& environment = {}) {
    // Returns at once, without waiting, so the caller must reap the child with waitpid. The
    // arguments go to execv as separate entries, so unlike runCli's command strings they need no
    // quoting.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        const auto into = [null](const fs::path& file) {
            // Files are truncated, so a reader of `errors` sees only this run's text;
            // whileRunning's callers compare the whole file to one line.
            return file.empty() ? null : ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        };
        ::dup2(into(output), 1);
        ::dup2(into(errors), 2);
        // putenv keeps the pointer it is given rather than a copy. That holds here because
        // `environment` outlives the call up to execv, which copies the environment into the new
        // program.
        for (const auto& assignment : environment) ::putenv(const_cast<char*>(assignment.c_str()));
        // The executable's own path is argv[0], and --dir comes before the caller's arguments.
        std::vector<std::string> all = {KMT3_CLI, "--dir", dir.string()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        // execv needs a null pointer at the end of argv. It returns only on failure, and the child
        // then leaves through _exit(127), so the forked copy of the test runs none of its exit
        // handlers.
        argv.push_back(nullptr);
        ::execv(KMT3_CLI, argv.data());
        ::_exit(127);
    }
    return pid;
}

// Waits, while the process runs, until `done` holds; false when the process
// ended first.
bool whileRunning(pid_t pid, const std::function<bool()>& done) {
    // Polls every 5 ms and has no time limit of its own. done() is checked before the process's
    // state, so a condition met just before the process exits still counts. When this returns
    // false, waitpid has already reaped the child.
    for (;;) {
        if (done()) return true;
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child runs. Any other result, whether an exit
        // reaped or an error, ends the wait.
        if (::waitpid(pid, &status, WNOHANG) != 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Whether another connection holds the database's write lock (is inside a
// transaction that writes).
bool writeLockHeld(const test::TestFolder& folder) {
    // A second connection with a zero busy wait, so the probe fails at once instead of waiting for
    // the lock.
    auto probe = db::Database::open(folder.folder.database(), test::kPassword, {std::chrono::milliseconds(0)});
    try {
        // BEGIN IMMEDIATE takes the write lock or fails; ROLLBACK gives it straight back, so the
        // probe writes nothing. Any Failure the script throws is read as the lock being held.
        probe.execScript("BEGIN IMMEDIATE; ROLLBACK;");
        return false;
    } catch (const Failure&) {
        return true;
    }
}

}  // namespace

TEST(MergeCommand, TheBranchsOwnRowsArriveValueForValue) {
    Branch branch;
    Head head;
    // Read before any merge. After each add or replace, the head's copy must equal these rows;
    // more than 500 rows make the comparison cover a real amount of data.
    const auto branchRows = rowsOf(branch.folder, 9999);
    ASSERT_GT(branchRows.size(), 500u);
    // The head's own institutions, used at the end to show that no merge touched rows other than
    // its target's.
    const auto rows1 = rowsOf(head.folder, 1), rows3 = rowsOf(head.folder, 3), rows4 = rowsOf(head.folder, 4);

    // Without --add or --replace, merge only lists: the file's institution and the branches
    // already in the database.
    auto run = runCli(head.folder, "merge '" + branch.archive.string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("9999\tФилиал в Твери\t12345678\t"));
    EXPECT_THAT(run.out, HasSubstr("Филиалы в базе данных:\n2\tЕсть\tФилиал № 1\n"));

    // --add inserts the branch as a new institution, which takes ID 5.
    run = runCli(head.folder, "merge '" + branch.archive.string() + "' --add");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Филиал в Твери добавлен в БД.\nID 5\n");
    EXPECT_THAT(test::readText(head.folder.dir / "kmt3.log"),
                HasSubstr("\tЗагрузка данных филиала\t" + branch.archive.string() + "\tфилиал добавлен\n"));
    EXPECT_EQ(rowsOf(head.folder, 5), branchRows);
    // Added again: the question about the branch listed, and no second one.
    const std::string again = "В БД уже есть филиал с тем же ОКПО 12345678: Филиал в Твери\nЗаменить его данными: Филиал "
                              "в Твери?\n(«Нет» — не добавлять филиал второй раз.)\n";
    // The same OKPO added again leads to a question about replacing the branch. With no answer the
    // command exits 1 and changes nothing.
    run = runCli(head.folder, "merge '" + branch.archive.string() + "' --add");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, again + "(ответа нет: заменить позволяет --yes)\n");
    // With --yes the existing ID 5 is replaced in place; the max(ID) check below shows no sixth
    // institution was made.
    run = runCli(head.folder, "merge '" + branch.archive.string() + "' --add --yes");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, again + "Филиал в Твери заменен в БД\nID 5\n");
    EXPECT_EQ(rowsOf(head.folder, 5), branchRows);
    EXPECT_EQ(head.folder.open().scalarInt("SELECT max(ID) FROM T_INSTITUTION", -1), 5);

    // --replace asks first as well; without --yes, branch 2 keeps its own rows.
    run = runCli(head.folder, "merge '" + branch.archive.string() + "' --replace 2");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.out, HasSubstr("В БД уже есть данные по: Филиал № 1\nЗаменить его данными: Филиал в Твери?\n"));
    EXPECT_NE(rowsOf(head.folder, 2), branchRows);
    run = runCli(head.folder, "merge '" + branch.archive.string() + "' --replace 2 --yes");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Филиал в Твери заменен в БД\n");
    EXPECT_EQ(rowsOf(head.folder, 2), branchRows);

    EXPECT_EQ(rowsOf(head.folder, 1), rows1);
    EXPECT_EQ(rowsOf(head.folder, 3), rows3);
    EXPECT_EQ(rowsOf(head.folder, 4), rows4);
    auto db = head.folder.open();
    // Branches 2, 3, 4 and 5 under the head, with the head itself left out of the count.
    EXPECT_EQ(db.scalarInt("SELECT count(*) FROM T_INSTITUTION WHERE PARENT_ID = 1 AND ID <> 1", -1), 4);

    // The head's own ID is not a branch, so replacing it is a usage error, exit 2.
    run = runCli(head.folder, "merge '" + branch.archive.string() + "' --replace 1 --yes");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, HasSubstr("в базе данных нет филиала с ID 1"));
}

// Two copies add the same branch's file at once: it is added once. Both
// are held at the write lock by a third writer until each has read the
// file and waits to add, then let go together; the second to get the lock
// finds the branch the first added and asks about replacing it.
TEST(MergeCommand, TwoCopiesAddingTheSameBranchAtOnceAddItOnce) {
    Branch branch;
    Head head;
    auto writer = head.folder.open();
    // A no-op UPDATE inside BEGIN IMMEDIATE holds the write lock until the COMMIT below, so both
    // copies block at the lock. KMT3_DB_WAIT=120 keeps them from giving up meanwhile.
    writer.execScript("BEGIN IMMEDIATE; UPDATE T_INSTITUTION SET NAME = NAME WHERE ID = 1;");
    const std::string waiting = "kmt3-cli: в базу данных записывает другая копия программы, ожидание до 120 с…\n";
    struct Copy {
        fs::path output, errors;
        pid_t pid = -1;
    };
    std::vector<Copy> copies(2);
    for (std::size_t i = 0; i < copies.size(); ++i) {
        auto& c = copies[i];
        c.output = head.folder.dir / ("out" + std::to_string(i) + ".txt");
        c.errors = head.folder.dir / ("errors" + std::to_string(i) + ".txt");
        c.pid = startCli(head.folder.dir.path(), {"merge", branch.archive.string(), "--add"}, c.errors, c.output,
                         {"KMT3_DB_WAIT=120"});
    }
    // Each copy has printed the waiting line only once it has read the file and reached the lock,
    // so both are parked before the lock is let go.
    for (const auto& c : copies)
        ASSERT_TRUE(whileRunning(c.pid, [&] { return test::readText(c.errors) == waiting; })) << test::readText(c.errors);
    // Releasing the lock lets both copies race for it.
    writer.execScript("COMMIT;");
    std::vector<int> codes;
    std::string printed;
    for (const auto& c : copies) {
        int status = 0;
        ASSERT_EQ(::waitpid(c.pid, &status, 0), c.pid);
        ASSERT_TRUE(WIFEXITED(status));
        codes.push_back(WEXITSTATUS(status));
        printed += test::readText(c.output);
    }
    // Which copy wins is not fixed, so only the sorted exit codes are compared: one added (0), and
    // one asked about replacing without an answer (1).
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<int>{0, 1}));
    EXPECT_THAT(printed, HasSubstr("Филиал в Твери добавлен в БД.\nID 5\n"));
    EXPECT_THAT(printed, HasSubstr("В БД уже есть филиал с тем же ОКПО 12345678: Филиал в Твери\n"));
    EXPECT_EQ(head.folder.open().scalarInt("SELECT count(*) FROM T_INSTITUTION WHERE OKPO = '12345678'", -1), 1);
}

// The process killed with SIGKILL while its transaction writes the rows:
// the database holds what it held, for an add and for a replace.
TEST(MergeCommand, AMergeKilledHalfwayLeavesTheDatabaseAsItWas) {
    Branch branch;
    Head head;
    for (const char* mode : {"--add", "--replace 2 --yes"}) {
        SCOPED_TRACE(mode);
        std::string before;
        {
            auto db = head.folder.open();
            // The dump is taken before the trigger exists, and the trigger is dropped before the
            // dump after the kill, so the two dumps are comparable.
            before = test::dumpTables(db);
            // Every row written takes a while, so the kill comes in the middle.
            db.execScript("CREATE TRIGGER slow_insert AFTER INSERT ON T_DATA BEGIN "
                          "SELECT count(*) FROM T_Form_Row a, T_Form_Row b, T_Form_Col c; END;");
        }
        std::vector<std::string> arguments = {"merge", branch.archive.string()};
        // Splits the mode at blanks into separate argv entries, because startCli passes each entry
        // as one argument: "--replace 2 --yes" becomes "--replace", "2" and "--yes".
        for (const char* p = mode; *p != '\0';) {
            const char* end = p;
            while (*end != '\0' && *end != ' ') ++end;
            arguments.emplace_back(p, end);
            p = *end == ' ' ? end + 1 : end;
        }
        const pid_t pid = startCli(head.folder.dir.path(), arguments);
        // Killed once its transaction is under way (it holds the write lock).
        ASSERT_TRUE(whileRunning(pid, [&] { return writeLockHeld(head.folder); })) << "the merge ended before the kill";
        int status = 0;
        ::kill(pid, SIGKILL);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The child must have died by this signal, not by exiting.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        // Whatever the killed transaction wrote must not be visible to a new connection.
        auto db = head.folder.open();
        db.execScript("DROP TRIGGER slow_insert;");
        EXPECT_EQ(test::dumpTables(db), before);
    }
}

TEST(MergeCommand, AFileThatIsNoBranchFileChangesNothing) {
    Head head;
    const std::string before = test::dumpTables(head.folder.open());
    auto run = runCli(head.folder, "export --federal");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The first line of export --federal's output is the file it wrote.
    const std::string federal = run.out.substr(0, run.out.find('\n'));
    // A federal file is not a branch file: refused with exit 2, naming Центрстат.
    run = runCli(head.folder, "merge '" + federal + "' --add");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, HasSubstr("Центрстат"));
    // A file that is not a ZIP archive at all.
    test::writeText(head.folder.dir / "garbage.zip", "not an archive");
    run = runCli(head.folder, "merge '" + (head.folder.dir / "garbage.zip").string() + "' --add");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, HasSubstr("не является архивом ZIP"));
    EXPECT_EQ(test::dumpTables(head.folder.open()), before);
}

TEST(BackupCommand, BackupChangeRestoreGivesTheDataBack) {
    Head head;
    const std::string atBackup = test::dumpTables(head.folder.open());
    auto run = runCli(head.folder, "backup");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Копия БД КМТ-3 сформирована.\nПроверьте наличие файла dbkmt3.zip в папке\n" +
                           (head.folder.dir / "Copy").string() + "\n");
    const fs::path archive = head.folder.dir / "Copy" / "dbkmt3.zip";
    // The data is changed after the backup and checked to differ, so the restore has something to
    // undo.
    ASSERT_EQ(runCli(head.folder, "branch delete 3 --yes").exitCode, 0);
    ASSERT_EQ(runCli(head.folder, "gen --seed 9").exitCode, 0);
    ASSERT_NE(test::dumpTables(head.folder.open()), atBackup);

    // The replaced database is kept beside the working one as DBKMT3.mdb.bak.
    run = runCli(head.folder, "restore '" + archive.string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Резервная копия БД восстановлена\nПрежняя БД сохранена в файле\n" +
                           (head.folder.dir / "DBKMT3.mdb.bak").string() + "\n");
    EXPECT_EQ(test::dumpTables(head.folder.open()), atBackup);

    // Garbage named dbkmt3.mdb: refused, and the database still opens.
    const fs::path garbage = head.folder.dir / "garbage.zip";
    // An archive entry with the database's name whose contents are 50000 'x' bytes, not a
    // database.
    exchange::writeArchiveEntry(garbage, "dbkmt3.mdb", std::string(50000, 'x'), "");
    run = runCli(head.folder, "restore '" + garbage.string() + "'");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, HasSubstr("Текущая БД не изменена."));
    EXPECT_EQ(test::dumpTables(head.folder.open()), atBackup);
    // After the refused restore the working database still opens.
    run = runCli(head.folder, "db info");
    EXPECT_EQ(run.exitCode, 0) << run.err;

    // Another program has the database open.
    auto open = head.folder.open();
    run = runCli(head.folder, "restore '" + archive.string() + "'");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "Невозможно восстановить резервную копию БД.\nНаличие активных подключений к БД.\n");

    // kmt3-cli wrote each of them to the working folder's log, one line
    // each, without the database's password.
    const std::string log = test::readText(head.folder.dir / "kmt3.log");
    // The garbage line ends at "ошибка: " because the reason follows it.
    for (const std::string& line : {"\tСоздание резервной копии БД\t" + archive.string() + "\tсоздана\n",
                                   "\tВосстановление резервной копии БД\t" + archive.string() + "\tвосстановлена\n",
                                   "\tВосстановление резервной копии БД\t" + garbage.string() + "\tошибка: ",
                                   "\tВосстановление резервной копии БД\t" + archive.string() +
                                       "\tне восстановлена: база данных занята\n"})
        EXPECT_THAT(log, HasSubstr(line));
    EXPECT_THAT(log, ::testing::Not(HasSubstr("tovak")));
}

// A restore where no database is yet replaces nothing and keeps nothing:
// it says so, naming no earlier database.
TEST(BackupCommand, ARestoreWhereNoDatabaseIsNamesNoEarlierOne) {
    Head head;
    ASSERT_EQ(runCli(head.folder, "backup").exitCode, 0);
    const fs::path archive = head.folder.dir / "Copy" / "dbkmt3.zip";
    const fs::path fresh = head.folder.dir / "NEW.mdb";
    // --db names a path where no file exists yet.
    const auto run = runCli(head.folder, "restore --db '" + fresh.string() + "' '" + archive.string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Резервная копия БД восстановлена\n");
    // symlink_status does not follow links, so even a dangling link named .bak would fail this
    // check.
    EXPECT_FALSE(fs::exists(fs::symlink_status(fresh.string() + ".bak")));
    // The new database holds the same tables as the one the backup was taken from.
    EXPECT_EQ(test::dumpTables(db::Database::open(fresh, test::kPassword)), test::dumpTables(head.folder.open()));
}

TEST(DetailsCommand, PrintsAndChangesByTheWindowsRules) {
    Head head;
    // Several --set options in one call. "POST=" sets an empty value, which the output then shows
    // as an empty field.
    auto run = runCli(head.folder, "details --institution 2 --set OKPO=0251 --set 'Leader_Tel=(4822) 11-22' "
                                   "--set Data=15.01.2013 --set TER=14 --set TYPE_OU=2 --set POST=");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("ID\t2\nPARENT_ID\t1\nNAME\tФилиал № 1\nPOST\t\nOKPO\t0251\n"));
    EXPECT_THAT(run.out, HasSubstr("Leader_Tel\t(4822) 11-22\nData\t15.01.2013\nTER\t14\tБелгородская область\n"));
    EXPECT_THAT(run.out, HasSubstr("TYPE_OU\t2\tКолледж\n"));

    // Taken after the accepted changes, so the refused cases below are measured against them.
    const std::string before = test::dumpTables(head.folder.open());
    struct Case {
        std::string set;
        std::string message;
    };
    const Case refused[] = {
        {"OKPO=12a", "«Код отчитывающейся организации по ОКПО» принимает только цифры и пробел"},
        {"NAME=", "Наименование образовательного учреждения не введено."},
        {"Responsible_Fio=" + std::string(51, 'x'), "«Ф.И.О.» вмещает не более 50 символов"},
    };
    for (const auto& c : refused) {
        // Each refused case also sets a valid POST. The unchanged dump afterwards shows that one
        // bad field stops the whole command, not just that field.
        run = runCli(head.folder, "details --institution 2 --set POST=Тверь --set '" + c.set + "'");
        EXPECT_EQ(run.exitCode, 2) << c.set;
        EXPECT_THAT(run.err, HasSubstr(c.message));
    }
    EXPECT_EQ(test::dumpTables(head.folder.open()), before);
}

TEST(BranchCommand, AddsAsTypedAndDeletesWithTheRows) {
    Head head;
    // Leading and trailing blanks are stored as typed (see the check on the stored NAME below).
    auto run = runCli(head.folder, "branch add '  Филиал в Торжке '");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "5\n");
    // A name of blanks only counts as not given: exit 1, with the reason on the output.
    run = runCli(head.folder, "branch add '   '");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "Не введено наименование филиала.\nВведите полное наименование филиала.\n");
    // Deleting without --yes only asks, and exits 1.
    run = runCli(head.folder, "branch delete 2");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "Удалить Филиал № 1?\n(ответа нет: удалить позволяет --yes)\n");
    // The head (ID 1) cannot be deleted, even with --yes.
    run = runCli(head.folder, "branch delete 1 --yes");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "Удаление филиала запрещено.\n");
    ASSERT_EQ(runCli(head.folder, "branch delete 2 --yes").exitCode, 0);
    auto db = head.folder.open();
    // Deleting a branch removes its T_DATA rows too.
    EXPECT_EQ(db.scalarInt("SELECT count(*) FROM T_DATA WHERE ID = 2", -1), 0);
    auto st = db.prepare("SELECT NAME, PARENT_ID FROM T_INSTITUTION WHERE ID = 5");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getText(0), "  Филиал в Торжке ");
    EXPECT_EQ(st.getInt(1), 1);
}

// Rows the form does not have, and a file made in a head's database, are
// refused when the file is read: exit 2, the row or the reason named, the
// database as it was.
TEST(MergeCommand, RowsTheFormLacksAndAHeadsFileAreRefused) {
    Head head;
    const std::string before = test::dumpTables(head.folder.open());
    // Builds a minimal branch file: a Service block with CodeTemplate and Type_DB, institution
    // 9999, and one section of the caller's XML. It is stored as dbkmt3f.xml inside a ZIP. The
    // default CodeTemplate is the one that is accepted, so every case but the last has exactly one
    // defect.
    const auto branchFile = [&](const std::string& name, const std::string& section, const std::string& typeDb,
                                const std::string& codeTemplate = "0609517_2012_P") {
        const std::string doc =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Report><Service><CodeTemplate>" + codeTemplate +
            "</CodeTemplate><Type_DB>" + typeDb +
            "</Type_DB></Service><Institutions><Institution><ID>9999</ID><PARENT_ID>0</PARENT_ID><NAME>Филиал</NAME>"
            "</Institution></Institutions><Data><Sections INSTITUTION_ID=\"9999\">" +
            section + "</Sections></Data></Report>";
        const fs::path archive = head.folder.dir / name;
        exchange::writeArchiveEntry(archive, "dbkmt3f.xml", doc, "qmvtalro,sekgnuzpw586");
        return archive;
    };
    struct Case {
        const char* name;
        fs::path archive;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"section 99",
         branchFile("s99.zip", "<Section ID=\"99\"><Row ID=\"1\" VO=\"1\" DIC_VAL=\"0\"/></Section>", "1"),
         "(учреждение 9999, раздел 99, форма обучения 1, строка 1, DIC_VAL 0) не соответствует форме: такого раздела "
         "в форме нет"},
        {"form of study 42",
         branchFile("vo42.zip", "<Section ID=\"6\"><Row ID=\"1\" VO=\"42\" DIC_VAL=\"0\"/></Section>", "1"),
         "в разделе 2.2 нет формы обучения 42"},
        {"row 9999",
         branchFile("r9999.zip", "<Section ID=\"6\"><Row ID=\"9999\" VO=\"1\" DIC_VAL=\"0\"/></Section>", "1"),
         "в разделе 2.2 нет строки 9999"},
        {"DIC_VAL -1",
         branchFile("dic.zip", "<Section ID=\"6\"><Row ID=\"1\" VO=\"1\" DIC_VAL=\"-1\"/></Section>", "1"),
         "у строки 1 раздела 2.2 нет строк специальностей"},
        {"a head's file",
         branchFile("head.zip", "<Section ID=\"6\"><Row ID=\"1\" VO=\"1\" DIC_VAL=\"0\"/></Section>", "0"),
         "сформирован в базе данных головного учреждения (Type_DB 0), а не филиала"},
        {"a file of another year",
         branchFile("year.zip", "<Section ID=\"6\"><Row ID=\"1\" VO=\"1\" DIC_VAL=\"0\"/></Section>", "1",
                    "0609517_2013_P"),
         "документ другой формы или другого года: в нём CodeTemplate «0609517_2013_P»"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each defect must be caught while the file is read, whatever the mode: listing, adding,
        // or replacing with --yes. Each mode exits 2, prints nothing on its output, and names the
        // defect.
        for (const std::string mode : {"", " --add", " --replace 3 --yes"}) {
            const auto run = runCli(head.folder, "merge '" + c.archive.string() + "'" + mode);
            EXPECT_EQ(run.exitCode, 2) << mode;
            EXPECT_THAT(run.err, HasSubstr(c.message)) << mode;
            EXPECT_EQ(run.out, "");
        }
        // None of the three modes changed the database.
        EXPECT_EQ(test::dumpTables(head.folder.open()), before);
    }
}

// What a crash leaves, a database and its log both unreadable, is where a
// backup is wanted: the restore goes ahead and keeps the pair; a backup
// that lacks a column of the form is refused and changes nothing.
TEST(BackupCommand, ARestoreOverADamagedDatabaseGoesAheadAndOneLackingAColumnIsRefused) {
    Head head;
    const std::string atBackup = test::dumpTables(head.folder.open());
    ASSERT_EQ(runCli(head.folder, "backup").exitCode, 0);
    const fs::path archive = head.folder.dir / "Copy" / "dbkmt3.zip";
    const fs::path database = head.folder.folder.database();
    // Fixed bytes stand for the database and its -wal log; neither can be read as a database.
    const std::string garbage(50000, '\x17'), garbageLog(40000, '\x42');
    test::writeText(database, garbage);
    test::writeText(database.string() + "-wal", garbageLog);

    auto run = runCli(head.folder, "restore '" + archive.string() + "'");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Резервная копия БД восстановлена\nПрежняя БД сохранена в файле\n" +
                           (head.folder.dir / "DBKMT3.mdb.bak").string() + "\n");
    EXPECT_EQ(test::dumpTables(head.folder.open()), atBackup);
    // The damaged pair is kept byte for byte, each under its own name with .bak.
    EXPECT_EQ(test::readText(database.string() + ".bak"), garbage);
    EXPECT_EQ(test::readText(database.string() + ".bak-wal"), garbageLog);

    // The backup's database without GR28 in T_DATA.
    const fs::path narrow = head.folder.dir / "narrow.mdb";
    // A copy of the just-restored database, rebuilt without GR28 by copying T_DATA with only the
    // value fields up to GR27.
    fs::copy_file(database, narrow);
    {
        auto db = db::Database::open(narrow, test::kPassword);
        db.execScript("PRAGMA foreign_keys = OFF; ALTER TABLE T_DATA RENAME TO T_OLD; CREATE TABLE T_DATA AS SELECT ID, "
                      "ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, " + form::valueFieldList({.last = 27}) +
                      " FROM T_OLD; DROP TABLE T_OLD;");
    }
    exchange::writeArchiveFileEntry(head.folder.dir / "narrow.zip", "dbkmt3.mdb", narrow);
    // The database's bytes before the refused restore; afterwards the file must be identical, not
    // just hold equal tables.
    const std::string bytes = test::readText(database);
    run = runCli(head.folder, "restore '" + (head.folder.dir / "narrow.zip").string() + "'");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, HasSubstr("в таблице T_DATA нет столбцов: GR28"));
    EXPECT_THAT(run.err, HasSubstr("Текущая БД не изменена."));
    EXPECT_EQ(test::readText(database), bytes);
    EXPECT_EQ(test::dumpTables(head.folder.open()), atBackup);
}

// A second writer waits for the first as long as the engine waits, then
// says that another copy of the program is writing; nothing is lost.
TEST(BranchCommand, ASecondWriterWaitsThenSaysAnotherCopyIsWriting) {
    Head head;
    const std::string before = test::dumpTables(head.folder.open());
    auto writer = head.folder.open();
    writer.execScript("BEGIN IMMEDIATE; UPDATE T_INSTITUTION SET NAME = NAME WHERE ID = 1;");
    const std::string waiting = "kmt3-cli: в базу данных записывает другая копия программы, ожидание до 1 с…\n";
    // With a one-second wait the copy gives up: exit 2, the waiting line, then the busy message
    // with code 5.
    auto run = test::runCli(head.folder.dir.path(), "branch add 'Новый филиал'", "KMT3_DB_WAIT=1");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, waiting + "kmt3-cli: " + db::databaseBusyMessage(head.folder.folder.database()) + " (код 5)\n");
    writer.execScript("COMMIT;");
    // After the lock is released, nothing of the refused add is in the database.
    EXPECT_EQ(test::dumpTables(head.folder.open()), before);

    // A writer that finishes within the wait lets the second through.
    writer.execScript("BEGIN IMMEDIATE; UPDATE T_INSTITUTION SET NAME = NAME WHERE ID = 1;");
    const auto errors = head.folder.dir / "errors.txt";
    // No KMT3_DB_WAIT is given here, so the program's own setting decides how long it waits.
    const pid_t pid = startCli(head.folder.dir.path(), {"branch", "add", "Новый филиал"}, errors);
    // It waits (the settings' five seconds) until the first writer is done.
    ASSERT_TRUE(whileRunning(pid, [&] {
        return test::readText(errors) ==
               "kmt3-cli: в базу данных записывает другая копия программы, ожидание до 5 с…\n";
    }));
    // The lock is let go within that wait, so the waiting copy gets through and exits 0.
    writer.execScript("COMMIT;");
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << test::readText(errors);
}
