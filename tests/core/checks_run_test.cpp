// The check run for one institution, the two gates before output and the
// protocol queries, on a real database.

#include "core/checks/check_messages.h"
#include "core/checks/check_run.h"
#include "core/checks/protocol_table.h"
#include "core/db/institutions.h"
#include "core/db/stored_query.h"
#include "core/platform/failure.h"
#include "fixtures/data_rows.h"
#include "fixtures/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace kmt3;
using namespace kmt3::checks;
using kmt3::test::addInstitution;
using kmt3::test::addRow;
using kmt3::test::TestFolder;
using kmt3::test::Values;

namespace {

// A full-time allowance of section 2.4 that satisfies its ratios.
void addCleanFigures(db::Database& db, int id) { addRow(db, id, 1, 8, 1, 0, {{3, 5}, {4, 2}, {5, 3}}); }

// Section 1.2 row 1 with GR3 = 5 against GR4 + GR5 = 4: one violation.
void addViolation(db::Database& db, int id) { addRow(db, id, 0, 2, 1, 0, {{3, 5}, {4, 2}, {5, 2}}); }

using ErrorRow = std::tuple<int, int, int, int, int, int, std::string, std::string>;

// Reads the whole protocol table ordered by rowid into tuples shaped like those of asRows.
// Comparing the two therefore checks both what was stored and the order in which it was written.
std::vector<ErrorRow> errorTable(const db::Database& db) {
    std::vector<ErrorRow> rows;
    auto st = db.prepare("SELECT ID, Form_ID, VO_ID, Section_ID, STRK, DIC_VAL, Name, ERR FROM T_ERROR ORDER BY rowid");
    while (st.step())
        rows.emplace_back(st.getInt(0), st.getInt(1), st.getInt(2), st.getInt(3), st.getInt(4), st.getInt(5),
                          st.getText(6), st.getText(7));
    return rows;
}

// Converts returned records into the same tuple shape as errorTable, leaving out the cell field. A
// run's result can then be compared directly with what the table holds.
std::vector<ErrorRow> asRows(const Protocol& records) {
    std::vector<ErrorRow> rows;
    for (const auto& r : records) rows.emplace_back(r.id, r.formId, r.vo, r.section, r.strk, r.dicVal, r.name, r.err);
    return rows;
}

// Institution 99 is never added by any test, so this record can only come from the seed. Its
// absence after a run shows the protocol was emptied rather than appended to.
void seedOldProtocol(db::Database& db) {
    db.exec("INSERT INTO T_ERROR (ID, Form_ID, VO_ID, Section_ID, STRK, DIC_VAL, Name, ERR) "
            "VALUES (99, 22, 1, 6, 2, 0, 'old', '1 = 2')");
}

// From the n-th new protocol row on, the database refuses to write T_ERROR.
void failProtocolWriteAfter(db::Database& db, int rows) {
    // The counter lives in the temporary schema, so only this connection sees it and the trigger.
    // A connection opened later through the folder writes normally.
    db.execScript("CREATE TEMP TABLE written (n INTEGER); INSERT INTO written VALUES (0);");
    // With rows = 1, the first insert raises the counter to 1 and passes. The second raises it to
    // 2, and 2 > 1 aborts the statement with the text "disk full". That text is what the caught
    // Failure is expected to carry.
    db.execScript("CREATE TEMP TRIGGER fail_protocol BEFORE INSERT ON T_ERROR BEGIN "
                  "UPDATE written SET n = n + 1; "
                  "SELECT RAISE(ABORT, 'disk full') WHERE (SELECT n FROM written) > " +
                  std::to_string(rows) + "; END;");
}

}  // namespace

// Only total rows with a value count as data. A total row of zeros plus figures that exist only in
// a speciality row still gives NoData, yet the old protocol is emptied.
TEST(CheckRunForInstitution, NoTotalRowWithAValueMeansNoData) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1, "Колледж");
    addRow(db, 1, 1, 8, 1, 0, {});                        // a total row of zeros
    addRow(db, 1, 1, 3, 1, 501, {{4, 5}, {5, 9}});        // figures only in a speciality row
    seedOldProtocol(db);

    const auto result = runChecksForInstitution(db, 1);
    EXPECT_EQ(result.outcome, CheckOutcome::NoData);
    ASSERT_TRUE(result.message);
    EXPECT_EQ(result.message->text,
              "Невозможно провести проверку по формулам контроля, т.к.\r\nотсутствуют данные по выбранному "
              "образовательному учреждению.");
    EXPECT_EQ(result.message->caption, "Ошибка");
    EXPECT_EQ(result.message->icon, MessageIcon::Warning);
    EXPECT_TRUE(result.records.empty());
    EXPECT_TRUE(errorTable(db).empty());  // emptied all the same
}

// Clean figures give the information message, and the seeded record is removed, so a clean run
// also leaves an empty protocol.
TEST(CheckRunForInstitution, CleanFiguresGiveTheEmptyProtocolMessage) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1, "Колледж");
    addCleanFigures(db, 1);
    seedOldProtocol(db);
    const auto result = runChecksForInstitution(db, 1);
    EXPECT_EQ(result.outcome, CheckOutcome::Clean);
    ASSERT_TRUE(result.message);
    EXPECT_EQ(result.message->text, "Ошибки в протоколе контроля отсутствуют.");
    EXPECT_EQ(result.message->caption, "Сообщение");
    EXPECT_EQ(result.message->icon, MessageIcon::Information);
    EXPECT_TRUE(errorTable(db).empty());
}

// Institution 2 carries the same violation, but only the selected institution is checked. Expected
// records follow the order total rows first, then speciality rows.
TEST(CheckRunForInstitution, ViolationsFillTheProtocolOnceForTheSelectedInstitution) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1, "Колледж");
    addInstitution(db, 2, 1, "Филиал");
    addViolation(db, 1);
    addRow(db, 1, 3, 3, 2, 501, {{4, 1}, {5, 2}, {6, 2}, {8, 2}});  // GR5 <= GR4 violated
    addViolation(db, 2);                                            // another institution's: not checked
    seedOldProtocol(db);

    const auto first = runChecksForInstitution(db, 1);
    EXPECT_EQ(first.outcome, CheckOutcome::Violations);
    // A run with violations carries no message; its records are the outcome.
    EXPECT_FALSE(first.message);
    const std::vector<ErrorRow> expected = {
        {1, 22, 0, 2, 1, 0, "Графа 3 строка 01 =  Сумме граф (4+5) строки 01", "5 = 2+2"},
        {1, 22, 3, 3, 2, 501, "Графа 5 строка 02 <=  Графа 4 строка 02", "2 <= 1"},
    };
    // The speciality record keeps its form of study 3 and dictionary value 501. Its row number is
    // printed with two digits, as in the total-row rule.
    EXPECT_EQ(asRows(first.records), expected);
    EXPECT_EQ(errorTable(db), expected);

    // A second run gives the same protocol, not twice as many rows.
    const auto second = runChecksForInstitution(db, 1);
    EXPECT_EQ(second.records, first.records);
    EXPECT_EQ(errorTable(db), expected);
}

// Two violations mean two records. The trigger lets the first through and fails the second,
// partway through writing.
TEST(CheckRunForInstitution, ADatabaseErrorLeavesTheProtocolAsItWas) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1, "Колледж");
    addViolation(db, 1);
    addRow(db, 1, 0, 2, 2, 0, {{3, 5}});  // a second violation
    seedOldProtocol(db);
    const auto before = errorTable(db);
    failProtocolWriteAfter(db, 1);  // the second record fails
    // The try block is used instead of EXPECT_THROW so that the database's own text can be looked
    // for in the failure.
    try {
        runChecksForInstitution(db, 1);
        FAIL() << "the run went on after a database error";
    } catch (const Failure& e) {
        EXPECT_NE(std::string(e.what()).find("disk full"), std::string::npos) << e.what();
    }
    // After the failure, no transaction is left open, and the table holds the old record exactly.
    // The emptying and the writing are undone together.
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(errorTable(db), before);
}

// Null cells read as 0 in both the ratios and the error text. Row 1 has GR3 = 5 against null + 3,
// giving "5 = 0+3". In the speciality row, GR5 = 5 is checked against GR6..GR11, all null or
// unset, giving two records. GR5 <= GR4 holds since 5 <= 6.
TEST(CheckRunForInstitution, NullValuesCountAsZero) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1, "Колледж");
    addRow(db, 1, 0, 2, 1, 0, {{3, 5}, {4, 2}, {5, 3}});
    addRow(db, 1, 0, 2, 2, 0, {{3, 4}});
    addRow(db, 1, 1, 3, 1, 501, {{4, 6}, {5, 5}});
    // A database edited by hand: NULL in some cells.
    db.execScript("UPDATE T_DATA SET GR4 = NULL WHERE ID_SECTION = 2 AND ID_ROW = 1;"
                  "UPDATE T_DATA SET GR4 = NULL, GR5 = NULL, GR6 = NULL WHERE ID_SECTION = 2 AND ID_ROW = 2;"
                  "UPDATE T_DATA SET GR6 = NULL, GR8 = NULL WHERE DIC_VAL = 501;");
    const auto result = runChecksForInstitution(db, 1);
    const std::vector<ErrorRow> expected = {
        {1, 22, 0, 2, 1, 0, "Графа 3 строка 01 =  Сумме граф (4+5) строки 01", "5 = 0+3"},
        {1, 22, 0, 2, 2, 0, "Графа 3 строка 02 =  Сумме граф (4+5) строки 02", "4 = 0+0"},
        {1, 22, 1, 3, 1, 501, "Графа 5 строка 01 =  Сумме граф (8+9+10+11) строки 01", "5 = 0+0+0+0"},
        {1, 22, 1, 3, 1, 501, "Графа 5 строка 01 =  Сумме граф (6+7) строки 01", "5 = 0+0"},
    };
    EXPECT_EQ(asRows(result.records), expected);
    EXPECT_EQ(errorTable(db), expected);

    // A NULL beside a value does not hide the value from the data test.
    db.execScript("DELETE FROM T_DATA; ");
    addRow(db, 1, 1, 8, 1, 0, {{4, 5}, {5, 0}});
    db.execScript("UPDATE T_DATA SET GR3 = NULL;");
    EXPECT_EQ(runChecksForInstitution(db, 1).outcome, CheckOutcome::Violations);  // 0 = 5+0
    // The branch gate lists institution 1 as checked, so its data test also sees past the null.
    EXPECT_TRUE(checkOutputXmlForFil(db).checkedInstitutions == std::vector<int>{1});
}

// Q_Err_Rep_All_OU takes the form; Q_Err_Rep takes the institution and the form. Both give the
// twelve named columns below.
TEST(ProtocolQueries, ListTheProtocolForTheReport) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 5, 5, "Колледж");
    addInstitution(db, 2, 5, "Филиал № 1");
    // Dictionary entry 501 supplies KOD_NAME, code then name, for the record with DIC_VAL 501.
    // Records with DIC_VAL 0 get an empty KOD_NAME.
    db.exec("INSERT INTO T_DICTIONARY (ID_DIC, DIC_TYPE, KOD, NAME) VALUES (501, 1, '080114', 'Экономика')");
    // Found in this order: a branch first, then the head.
    db.execScript(
        "INSERT INTO T_ERROR (ID, Form_ID, VO_ID, Section_ID, STRK, DIC_VAL, Name, ERR) VALUES "
        "(2, 22, 1, 3, 1, 501, 'b1', '1 <= 0'),"
        "(2, 22, 1, 0, 0, 0, 'b2', '1 = 0'),"
        "(5, 22, 0, 15, 3, 0, 'h1', '10 >= 11'),"
        "(5, 22, 3, 7, 0, 0, 'h2', '9 = 8');");
    const std::vector<std::string> columns = {"PARENT_ID", "ID",      "Form_ID", "INSTITUTION", "Section",  "Section_name",
                                              "VO",        "VO_NAME", "KOD_NAME", "strk",       "err_name", "err_value"};
    // Checks the column count and names, then reads every cell as text. The bound on both sizes
    // keeps the name check inside the expected list when the counts differ.
    auto read = [&](db::Statement st) {
        EXPECT_EQ(st.columnCount(), static_cast<int>(columns.size()));
        for (int i = 0; i < st.columnCount() && i < static_cast<int>(columns.size()); ++i)
            EXPECT_EQ(st.columnName(i), columns[static_cast<std::size_t>(i)]);
        std::vector<std::vector<std::string>> rows;
        while (st.step()) {
            std::vector<std::string> row;
            for (int i = 0; i < st.columnCount(); ++i) row.push_back(st.getText(i));
            rows.push_back(row);
        }
        return rows;
    };
    const auto all = read(db::openStoredQuery(db, "Q_Err_Rep_All_OU", {"22"}));
    // The listing gives institution 5's records before institution 2's, though they were inserted
    // the other way round. Section ids show as their codes (15 as 3.1.1, 7 as 2.3, 3 as 2.1.1).
    // Section 0 shows an empty code and the name of the cross-section control.
    const std::vector<std::vector<std::string>> expected = {
        {"5", "5", "22", "Колледж", "3.1.1", "Распределение численности основного персонала по уровню образования", "0",
         "Без учета формы обучения", "", "3", "h1", "10 >= 11"},
        {"5", "5", "22", "Колледж", "2.3",
         "Распределение численности студентов, приема и выпуска по источникам финансирования обучения. Целевая "
         "подготовка.",
         "3", "Очно-заочная (вечерняя)", "", "0", "h2", "9 = 8"},
        {"5", "2", "22", "Филиал № 1", "2.1.1", "Распределение приема по специальностям", "1", "Очная",
         "080114 Экономика", "1", "b1", "1 <= 0"},
        {"5", "2", "22", "Филиал № 1", "", "Межраздельный контроль", "1", "Очная", "", "0", "b2", "1 = 0"},
    };
    EXPECT_EQ(all, expected);
    EXPECT_EQ(read(db::openStoredQuery(db, "Q_Err_Rep", {"2", "22"})),
              (std::vector<std::vector<std::string>>{expected[2], expected[3]}));
    // No record has form 23, so the listing for it is empty even for an institution with records.
    EXPECT_TRUE(read(db::openStoredQuery(db, "Q_Err_Rep", {"5", "23"})).empty());
}

// ---------------------------------------------------------------------------
// The gates before output.

TEST(OutputGates, NoInstitutionWithData) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1, "Колледж");
    addRow(db, 1, 1, 8, 1, 0, {});
    seedOldProtocol(db);
    const auto before = errorTable(db);

    const auto branch = checkOutputXmlForFil(db);
    EXPECT_FALSE(branch.pass);
    ASSERT_TRUE(branch.message);
    EXPECT_EQ(branch.message->text,
              "Данные для головного образовательного учреждения не формируются.\n\rОтсутствуют данные по филиалу(ам).");
    EXPECT_EQ(branch.message->caption, "Сообщение");
    EXPECT_EQ(branch.message->icon, MessageIcon::Warning);
    EXPECT_FALSE(branch.showProtocolOfAll);
    EXPECT_EQ(errorTable(db), before);  // not touched

    // The final gate passes with no message and no institution checked, marking the head as
    // without data.
    const auto final = checkOutputXml(db, 1);
    EXPECT_TRUE(final.pass);
    EXPECT_FALSE(final.message);
    EXPECT_TRUE(final.headWithoutData);
    EXPECT_TRUE(final.checkedInstitutions.empty());
}

// Figures are added for institution 3 before 2, yet the checked list comes back as {2, 3}. The
// head has no rows, so it is flagged as without data while the gate passes.
TEST(OutputGates, DataOnlyInBranches) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1, "Колледж");
    addInstitution(db, 2, 1, "Филиал № 1");
    addInstitution(db, 3, 1, "Филиал № 2");
    addCleanFigures(db, 3);
    addCleanFigures(db, 2);
    const auto final = checkOutputXml(db, 1);
    EXPECT_TRUE(final.pass);
    EXPECT_FALSE(final.message);
    EXPECT_TRUE(final.headWithoutData);
    EXPECT_EQ(final.checkedInstitutions, (std::vector<int>{2, 3}));
    const auto branch = checkOutputXmlForFil(db);
    EXPECT_TRUE(branch.pass);
    EXPECT_FALSE(branch.message);
}

// One branch's violation is enough for the final gate to refuse and ask for the protocol of all
// institutions. The protocol is replaced by that branch's single record, and all three
// institutions were checked.
TEST(OutputGates, ViolationsOnlyInABranchRefuseOutput) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1, "Колледж");
    addInstitution(db, 2, 1, "Филиал № 1");
    addInstitution(db, 3, 1, "Филиал № 2");
    addCleanFigures(db, 1);
    addViolation(db, 3);
    addCleanFigures(db, 2);
    seedOldProtocol(db);

    const auto final = checkOutputXml(db, 1);
    EXPECT_FALSE(final.pass);
    ASSERT_TRUE(final.message);
    EXPECT_EQ(final.message->text, "Данные для Центрстат не формируются.\n\rНаличие ошибок в протоколе контроля.");
    EXPECT_EQ(final.message->caption, "Сообщение");
    EXPECT_EQ(final.message->icon, MessageIcon::Warning);
    EXPECT_TRUE(final.showProtocolOfAll);
    EXPECT_FALSE(final.headWithoutData);
    EXPECT_EQ(final.checkedInstitutions, (std::vector<int>{1, 2, 3}));
    const std::vector<ErrorRow> expected = {
        {3, 22, 0, 2, 1, 0, "Графа 3 строка 01 =  Сумме граф (4+5) строки 01", "5 = 2+2"}};
    EXPECT_EQ(asRows(final.records), expected);
    EXPECT_EQ(errorTable(db), expected);

    // The branch gate refuses with its own text and rewrites the same single record, so the table
    // compares equal to the final gate's protocol.
    const auto branch = checkOutputXmlForFil(db);
    EXPECT_FALSE(branch.pass);
    ASSERT_TRUE(branch.message);
    EXPECT_EQ(branch.message->text,
              "Данные для головного образовательного учреждения не формируются.\n\rНаличие ошибок в протоколе контроля.");
    EXPECT_EQ(branch.message->caption, "Сообщение");
    EXPECT_TRUE(branch.showProtocolOfAll);
    EXPECT_EQ(errorTable(db), expected);
}

// The head-without-data flag only looks at GR columns up to 17. A value in GR18 alone leaves the
// flag set, while the wider data test still counts institution 1 as having data.
TEST(OutputGates, HeadWithoutDataLooksAtColumnsUpToSeventeen) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1, "Колледж");
    addInstitution(db, 2, 1, "Филиал");
    addRow(db, 1, 0, 17, 1, 0, {{18, 4}});  // a value, but beyond GR17
    addCleanFigures(db, 2);
    auto final = checkOutputXml(db, 1);
    EXPECT_TRUE(final.headWithoutData);
    EXPECT_EQ(final.checkedInstitutions, (std::vector<int>{1, 2}));  // the head has data all the same
    // A value in GR17 is within the columns the flag reads, so it clears the flag.
    db.exec("UPDATE T_DATA SET GR17 = 1 WHERE ID = 1");
    final = checkOutputXml(db, 1);
    EXPECT_FALSE(final.headWithoutData);
}

// Each gate writes records for two institutions; the second fails. Both gates throw, and the old
// protocol survives each attempt.
TEST(OutputGates, ADatabaseErrorLeavesTheProtocolAsItWas) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1, "Колледж");
    addInstitution(db, 2, 1, "Филиал");
    addViolation(db, 1);
    addViolation(db, 2);
    seedOldProtocol(db);
    const auto before = errorTable(db);
    failProtocolWriteAfter(db, 1);
    EXPECT_THROW(checkOutputXml(db, 1), Failure);
    EXPECT_THROW(checkOutputXmlForFil(db), Failure);
    EXPECT_EQ(errorTable(db), before);
}

// Infinities are reported cell by cell with their own text, and the rule they would feed is
// skipped. Institution 1's section 1.2 violation yields no record, because section 2.4's values
// are not numbers.
TEST(CheckRunForInstitution, AValueThatIsNotANumberIsReportedNotComputedWith) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1, "Колледж");
    addInstitution(db, 2, 1, "Филиал");
    addViolation(db, 1);
    // Written behind the program's back: the program never writes one.
    const double inf = std::numeric_limits<double>::infinity();
    addRow(db, 1, 1, 8, 1, 0, {{3, inf}, {4, -inf}, {5, 3}});
    addRow(db, 2, 1, 8, 1, 0, {{3, -inf}});  // no sum above 0, still reported
    const std::string rule = "в базе данных записано не число, проверка не выполнена";
    const std::vector<ErrorRow> expected = {
        {1, 22, 1, 8, 1, 0, "Графа 3 строка 01: " + rule, "бесконечность"},
        {1, 22, 1, 8, 1, 0, "Графа 4 строка 01: " + rule, "минус бесконечность"},
    };
    const auto result = runChecksForInstitution(db, 1);
    EXPECT_EQ(result.outcome, CheckOutcome::Violations);
    EXPECT_EQ(asRows(result.records), expected);  // the ratio of section 1.2 is not evaluated
    EXPECT_EQ(errorTable(db), expected);
    // A cell holds section, row and column: section 8, row 1, GR3 for the first report.
    EXPECT_EQ(result.records.front().cell, (ProtocolRecord::Cell{8, 1, 3}));
    // Institution 2's only value is minus infinity, so none of its sums is above 0, yet the value
    // is still reported once.
    EXPECT_EQ(runChecksForInstitution(db, 2).records.size(), 1u);
    // A gate refuses: institution 1 has data.
    const auto gate = checkOutputXml(db, 1);
    EXPECT_FALSE(gate.pass);
    EXPECT_EQ(asRows(gate.records), expected);
}

// Three clean runs each empty the large protocol. The file's page count falls after the first and
// second runs and does not grow after the third, leaving at most 4096 free pages.
TEST(CheckRunForInstitution, EmptyingALargeProtocolGivesItsPagesBackRunByRun) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1, "Колледж");
    addCleanFigures(db, 1);
    // A protocol of 50,000 records left by a gate: about 13 MB.
    db.execScript(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
        "INSERT INTO T_ERROR SELECT i, 22, 1, 8, 1, 0, printf('%.200c', 'x'), '1 = 2' FROM n;");
    const auto pages = [&] { return db.scalarInt("PRAGMA page_count", -1); };
    const auto free = [&] { return db.scalarInt("PRAGMA freelist_count", -1); };
    const auto full = pages();
    ASSERT_GT(full, 12000);
    std::vector<std::int64_t> sizes;
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(runChecksForInstitution(db, 1).outcome, CheckOutcome::Clean);
        EXPECT_TRUE(errorTable(db).empty());
        sizes.push_back(pages());
    }
    // Shrinking spread over runs means no single run pays for freeing the whole protocol.
    EXPECT_LT(sizes[0], full);
    EXPECT_LT(sizes[1], sizes[0]);
    EXPECT_LE(sizes[2], sizes[1]);
    EXPECT_LE(free(), 4096);
    // Pages freed elsewhere are still wiped as the engine's setting says.
    EXPECT_EQ(db.scalarInt("PRAGMA secure_delete", -1), 1);
}

namespace {

// A protocol left by an earlier run or gate: `records` records of
// institution 99, in the order found.
void seedProtocol(db::Database& db, int records) {
    // The count is bound as parameter ?1, and the recursive CTE numbers the records from 1. Each
    // record gets a distinct rule text "old i".
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
            "INSERT INTO T_ERROR (ID, Form_ID, VO_ID, Section_ID, STRK, DIC_VAL, Name, ERR) "
            "SELECT 99, 22, 1, 6, 2, 0, 'old ' || i, '1 = 2' FROM n",
            records);
}

std::vector<std::string> texts(const db::Database& db, const std::string& sql) {
    std::vector<std::string> out;
    auto st = db.prepare(sql);
    while (st.step()) out.push_back(st.getText(0));
    return out;
}

// What a reader of the file finds: every table and view with its definition.
std::vector<std::string> schema(const db::Database& db) {
    // Automatically created indexes have a null sql; ifnull keeps those rows from turning into
    // null text.
    return texts(db, "SELECT type || ' ' || name || ': ' || ifnull(sql, '') FROM sqlite_master ORDER BY type, name");
}

// The rule texts the protocol query of one institution lists, in its order.
std::vector<std::string> listed(const db::Database& db, int institution) {
    std::vector<std::string> names;
    auto st = db::openStoredQuery(db, "Q_Err_Rep", {std::to_string(institution), "22"});
    // The column is found by name, so the listing does not depend on the column order of the
    // stored query.
    const int column = st.columnIndex("err_name");
    while (st.step()) names.push_back(st.getText(column));
    return names;
}

// Element 6 of an ErrorRow is the rule text (Name).
std::vector<std::string> names(const std::vector<ErrorRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(std::get<6>(r));
    return out;
}

}  // namespace

// The earlier protocol's size ranges from none to 5000 records, with 512 and 513 on either side of
// one boundary. In every case, each reader sees only the new protocol: the table, the stored
// query, and a second connection.
TEST(ProtocolTable, EveryReaderFindsOnlyTheLatestProtocolWhateverTheSizeOfTheOneBefore) {
    for (const int before : {0, 1, 512, 513, 5000}) {
        SCOPED_TRACE(before);
        TestFolder f;
        auto db = f.open();
        addInstitution(db, 1, 1, "Колледж");
        addInstitution(db, 2, 1, "Филиал");
        addViolation(db, 1);
        addViolation(db, 2);
        const auto tables = schema(db);
        const auto definition = texts(db, "SELECT sql FROM sqlite_master WHERE name = 'T_ERROR'");
        seedProtocol(db, before);

        const auto run = runChecksForInstitution(db, 1);
        ASSERT_EQ(run.records.size(), 1u);
        const auto expected = asRows(run.records);
        EXPECT_EQ(errorTable(db), expected);
        EXPECT_EQ(listed(db, 1), names(expected));
        EXPECT_TRUE(listed(db, 99).empty());
        // Another copy of the program reads the same.
        EXPECT_EQ(errorTable(f.open()), expected);
        EXPECT_EQ(db.scalarInt("SELECT count(*) FROM T_ERROR", -1), 1);
        // The protocol table keeps its own definition, so whatever is done with the old rows does
        // not redefine T_ERROR.
        EXPECT_EQ(texts(db, "SELECT sql FROM sqlite_master WHERE name = 'T_ERROR'"), definition);

        // The gate after it: its own protocol, and nothing of the earlier ones
        // left in the file.
        const auto gate = checkOutputXmlForFil(db);
        EXPECT_EQ(gate.records.size(), 2u);
        EXPECT_EQ(errorTable(db), asRows(gate.records));
        // The gate's second record belongs to institution 2, so that institution's listing holds
        // just its rule text.
        EXPECT_EQ(listed(db, 2), names({asRows(gate.records)[1]}));
        // After the gate, the schema equals the one taken before seeding, so nothing set aside by
        // the run stays in the file.
        EXPECT_EQ(schema(db), tables);
        EXPECT_EQ(texts(db, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    }
}

// After the first run, the schema differs from the original until the 3000 old records are gone.
// The loop repeats clean runs until it matches, stopping at 20. It expects two to seven runs, each
// leaving the page count no larger.
TEST(ProtocolTable, ALargeProtocolSetAsideIsFreedRunByRunUntilNothingIsLeft) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1, "Колледж");
    addCleanFigures(db, 1);
    const auto tables = schema(db);
    seedProtocol(db, 3000);
    const auto pages = [&] { return db.scalarInt("PRAGMA page_count", -1); };
    std::int64_t last = pages();
    int runs = 0;
    do {
        EXPECT_EQ(runChecksForInstitution(db, 1).outcome, CheckOutcome::Clean);
        EXPECT_TRUE(errorTable(db).empty());
        EXPECT_LE(pages(), last);
        last = pages();
        ++runs;
    } while (schema(db) != tables && runs < 20);
    EXPECT_EQ(schema(db), tables);
    EXPECT_GT(runs, 1);  // not all at once: the run does not wait for it
    EXPECT_LE(runs, 7);
    EXPECT_EQ(texts(db, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

// Each of the 1000 speciality rows has GR5 = 2 above GR4 = 1, so every run writes over a thousand
// records. The table always holds just the latest run's records.
TEST(ProtocolTable, TheLargeProtocolsOfRunAfterRunDoNotPileUpInTheFile) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1, "Колледж");
    addViolation(db, 1);
    // 1000 speciality rows with GR5 above GR4: thousands of records a run.
    db.execScript("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                  "INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR4, GR5) "
                  "SELECT 1, 22, 1, 3, 2, i, 1, 2 FROM n;");
    std::vector<std::int64_t> pages;
    for (int run = 0; run < 8; ++run) {
        const auto result = runChecksForInstitution(db, 1);
        ASSERT_GT(result.records.size(), 1000u);
        EXPECT_EQ(db.scalarInt("SELECT count(*) FROM T_ERROR", -1), static_cast<std::int64_t>(result.records.size()));
        pages.push_back(db.scalarInt("PRAGMA page_count", -1));
    }
    // The file's size goes up and down with what lies aside, never beyond it.
    const auto firstHalf = *std::max_element(pages.begin(), pages.begin() + 4);
    const auto secondHalf = *std::max_element(pages.begin() + 4, pages.end());
    // Over eight runs, the largest page count of the last four may exceed that of the first four
    // by at most 50 pages.
    EXPECT_LE(secondHalf, firstHalf + 50) << firstHalf << " then " << secondHalf;
}

// The run sets most of the 50,000 old records aside. The refusing gate then frees them, keeping at
// most kFreePagesKept free pages and shrinking the file by more than 5000 pages.
TEST(ProtocolTable, AGateGivesBackThePagesOfTheProtocolsItFreedBeyondAReserve) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1, "Колледж");
    addViolation(db, 1);
    db.execScript(  // a protocol of about 13 MB
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
        "INSERT INTO T_ERROR SELECT 99, 22, 1, 8, 1, 0, printf('%.200c', 'x'), '1 = 2' FROM n;");
    const auto pages = [&] { return db.scalarInt("PRAGMA page_count", -1); };
    const auto full = pages();
    // A run sets most of it aside; the gate frees it all.
    runChecksForInstitution(db, 1);
    EXPECT_FALSE(checkOutputXml(db, 1).pass);
    EXPECT_EQ(errorTable(db).size(), 1u);
    EXPECT_LE(db.scalarInt("PRAGMA freelist_count", -1), ProtocolTable::kFreePagesKept);
    EXPECT_LT(pages(), full - 5000);
    EXPECT_EQ(texts(db, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

// An ID_VO of 4294967297 does not fit 32 bits, so the run throws after the protocol was emptied.
// Everything is rolled back: no transaction, the same schema, and all 3000 old records still
// listed.
TEST(ProtocolTable, ARunThatFailsLeavesTheLargeProtocolBeforeItAsItWas) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1, "Колледж");
    addViolation(db, 1);
    // A file edited by hand: a form of study past 32 bits stops the run
    // after the protocol was emptied.
    db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL) VALUES (1, 22, 4294967297, 8, 1, 0)");
    seedProtocol(db, 3000);
    const auto tables = schema(db);
    const auto before = errorTable(db);
    EXPECT_THROW(runChecksForInstitution(db, 1), Failure);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(schema(db), tables);
    EXPECT_EQ(errorTable(db), before);
    EXPECT_EQ(listed(db, 99).size(), 3000u);
}

// An index the user put on T_ERROR must stay attached to it. INDEXED BY forces the index, so a
// count of 1 shows it holds exactly the new record.
TEST(ProtocolTable, AnIndexOnTheProtocolStaysWithIt) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1, "Колледж");
    addViolation(db, 1);
    seedProtocol(db, 3000);
    db.execScript("CREATE INDEX protocol_by_rule ON T_ERROR (Name);");
    const auto run = runChecksForInstitution(db, 1);
    EXPECT_EQ(errorTable(db), asRows(run.records));
    EXPECT_EQ(texts(db, "SELECT tbl_name FROM sqlite_master WHERE name = 'protocol_by_rule'"),
              std::vector<std::string>{"T_ERROR"});
    EXPECT_EQ(db.scalarInt("SELECT count(*) FROM T_ERROR INDEXED BY protocol_by_rule WHERE Name > ''", -1), 1);
}

// A file made by an earlier version: the same tables, with or without pages
// given back to the disk (auto-vacuum), holding the large protocol its last
// gate left, written in place from rowid 1.
TEST(ProtocolTable, AFileMadeByAnEarlierVersionKeepsWorkingRunAfterRunAndThroughAGate) {
    // Changing auto_vacuum between none and incremental on a file that already has tables takes
    // effect only after VACUUM. The block closes the first connection before the file is reopened.
    for (const char* vacuum : {"NONE", "INCREMENTAL"}) {
        SCOPED_TRACE(vacuum);
        TestFolder f;
        {
            auto db = f.open();
            addInstitution(db, 1, 1, "Колледж");
            addViolation(db, 1);
            db.execScript(std::string("PRAGMA auto_vacuum = ") + vacuum + "; VACUUM;");
            seedProtocol(db, 3000);
        }
        auto db = f.open();
        EXPECT_EQ(db.scalarInt("PRAGMA auto_vacuum", -1), std::string(vacuum) == "NONE" ? 0 : 2);
        const auto tables = schema(db);
        for (int run = 0; run < 3; ++run) {
            const auto result = runChecksForInstitution(db, 1);
            ASSERT_EQ(result.records.size(), 1u);
            EXPECT_EQ(errorTable(db), asRows(result.records));
            EXPECT_EQ(errorTable(f.open()), asRows(result.records));
            EXPECT_EQ(listed(db, 1), names(asRows(result.records)));
            EXPECT_TRUE(listed(db, 99).empty());
        }
        const auto gate = checkOutputXml(db, 1);
        EXPECT_FALSE(gate.pass);
        EXPECT_EQ(errorTable(db), asRows(gate.records));
        EXPECT_EQ(schema(db), tables);
        EXPECT_EQ(texts(db, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        EXPECT_EQ(runChecksForInstitution(db, 1).records.size(), 1u);
    }
}

// An institution id of 4294967297 must stop both gates with the same exact text naming the value
// and the 32-bit range. Listing institutions also fails, and nothing is written to the protocol.
TEST(OutputGates, AnIdentifierPast32BitsStopsTheGateInsteadOfBeingCutShort) {
    TestFolder f;
    auto db = f.open();
    // A file edited by hand: cut to 32 bits the id would read as 1.
    db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (4294967297, 4294967297, 'x')");
    db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3, GR4, GR5) "
            "VALUES (4294967297, 22, 0, 2, 1, 0, 5, 2, 2)");
    const std::string said =
        "Значение 4294967297 поля ID в базе данных вне допустимого диапазона целых чисел (от -2147483648 до "
        "2147483647)";
    for (const bool federal : {true, false}) {
        try {
            // The ternary runs the final gate in the first pass and the branch gate in the second,
            // each expected to throw.
            federal ? checkOutputXml(db, 1) : checkOutputXmlForFil(db);
            FAIL() << "the gate let it pass";
        } catch (const Failure& e) {
            EXPECT_EQ(std::string(e.what()), said);
        }
    }
    EXPECT_THROW(db::listInstitutions(db), Failure);
    EXPECT_TRUE(errorTable(db).empty());
}
