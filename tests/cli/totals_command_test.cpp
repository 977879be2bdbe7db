// kmt3-cli totals, driven as a user runs it.

#include "cli/cli_runner.h"

#include <gtest/gtest.h>

#include <string>


using namespace kmt3;
using kmt3::test::runCli;

namespace {

// A head institution with two specialities in row 1 of 2.1.1 and one state
// in row 2 of 2.9, full-time.
void fill(const test::TestFolder& f) {
    // Institution 5 is its own parent. Row 1 of section 3 gets two specialities (GR4 3 and 4) and
    // row 2 of section 13 gets one (GR4 6), all with ID_VO 1.
    auto db = f.open();
    db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (5, 5, 'Колледж')");
    db.exec("INSERT INTO T_DICTIONARY (ID_DIC, DIC_TYPE, KOD, NAME) VALUES (990001, 1, '99.01.01', 'Дизайн'), "
            "(990002, 1, '99.01.02', 'Архитектура')");
    db.execScript(
        "INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR4) VALUES "
        "(5, 22, 1, 3, 1, 990001, 3), (5, 22, 1, 3, 1, 990002, 4), (5, 22, 1, 13, 2, 300031, 6);");
}

// Reads a total row, meaning DIC_VAL 0, of institution 5 for ID_VO 1. The column is pasted into
// the SQL because a column name cannot be bound. Returns -1 when no such row exists.
double totalValue(const test::TestFolder& f, int section, int row, const char* column) {
    auto db = f.open();
    std::string sql = "SELECT ";
    sql += column;
    sql += " FROM T_DATA WHERE ID = 5 AND ID_VO = 1 AND ID_SECTION = ?1 AND ID_ROW = ?2 AND DIC_VAL = 0";
    auto st = db.prepare(sql);
    st.bindAll(section, row);
    return st.step() ? st.getDouble(0) : -1;
}

TEST(TotalsCommand, RecomputesAndPrintsWhatItRebuilt) {
    test::TestFolder f;
    fill(f);
    const auto run = runCli(f, "totals --institution 5 --vo 1");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Row 1 of section 3 becomes 3 + 4 = 7. The output says row 3 is a sum of speciality rows too,
    // so it also comes to 7.
    EXPECT_EQ(totalValue(f, 3, 1, "GR4"), 7);
    EXPECT_EQ(totalValue(f, 3, 3, "GR4"), 7);
    EXPECT_EQ(totalValue(f, 13, 2, "GR4"), 6);
    EXPECT_NE(run.out.find("раздел 2.1.1: строки 1, 3 — сумма строк специальностей; строка 2 — создана заново с нулями"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("раздел 2.1.2: строки 1, 2, 3 — созданы заново с нулями"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("раздел 2.9: строка 2 — сумма строк специальностей"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("раздел 2.8:"), std::string::npos) << run.out;
}

TEST(TotalsCommand, FormOfStudy0RecomputesNothing) {
    test::TestFolder f;
    fill(f);
    const auto run = runCli(f, "totals --institution 5 --vo 0");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("пересчитывать нечего"), std::string::npos) << run.out;
    // With ID_VO 0 no total row is made, so the read finds none and returns -1.
    EXPECT_EQ(totalValue(f, 3, 1, "GR4"), -1);
}

TEST(TotalsCommand, RefusesWhatItCannotRecompute) {
    test::TestFolder f;
    fill(f);
    // The calls cover an institution not in the database, ID_VO 2 and 4, a missing option, a
    // non-numeric ID and an extra word. Each must exit with 2 and print an error.
    for (const char* arguments : {"totals --institution 6 --vo 1", "totals --institution 5 --vo 2",
                                  "totals --institution 5 --vo 4", "totals --vo 1", "totals --institution 5",
                                  "totals --institution x --vo 1", "totals --institution 5 --vo 1 extra"}) {
        const auto run = runCli(f, arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments;
        EXPECT_FALSE(run.err.empty()) << arguments;
    }
    EXPECT_NE(runCli(f, "totals --institution 6 --vo 1").err.find("в базе данных нет учреждения с ID 6"), std::string::npos);
    // None of the refused calls may have created the total row.
    EXPECT_EQ(totalValue(f, 3, 1, "GR4"), -1);
}

}  // namespace
