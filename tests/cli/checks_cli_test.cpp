// kmt3-cli check and kmt3-cli gate, run as the real program on a temporary
// program folder.

#include "cli/cli_runner.h"

#include <gtest/gtest.h>

#include <string>

using namespace kmt3;
using kmt3::test::TestFolder;
using kmt3::test::runCli;

namespace {

void addInstitution(db::Database& db, int id, int parent, const std::string& name) {
    db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (?1, ?2, ?3)", id, parent, name);
}

void addRow(db::Database& db, int id, int vo, int section, int row, double gr3, double gr4, double gr5) {
    db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3, GR4, GR5) "
            "VALUES (?1, 22, ?2, ?3, ?4, 0, ?5, ?6, ?7)",
            id, vo, section, row, gr3, gr4, gr5);
}

// A head (1) and a branch (2); the branch violates one ratio of section 1.2,
// the head's figures of section 2.4 are clean.
void headAndBranch(const TestFolder& f, bool branchViolates) {
    auto db = f.open();
    addInstitution(db, 1, 1, "Колледж");
    addInstitution(db, 2, 1, "Филиал");
    addRow(db, 1, 1, 8, 1, 5, 2, 3);
    addRow(db, 2, 0, 2, 1, 5, 2, branchViolates ? 2 : 3);
}

const char* kBranchViolation = "2\t22\t0\t2\t1\t0\tГрафа 3 строка 01 =  Сумме граф (4+5) строки 01\t5 = 2+2\n";

}  // namespace

TEST(CheckCommand, PrintsTheProtocolOfTheSelectedInstitution) {
    TestFolder f;
    headAndBranch(f, true);

    auto r = runCli(f, "check");  // the head: clean
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Ошибки в протоколе контроля отсутствуют.\n");

    r = runCli(f, "check --institution 2");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, kBranchViolation);

    r = runCli(f, "check --institution 2 --json");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out,
              "[{\"ID\":2,\"Form_ID\":22,\"VO_ID\":0,\"Section_ID\":2,\"STRK\":1,\"DIC_VAL\":0,"
              "\"Name\":\"Графа 3 строка 01 =  Сумме граф (4+5) строки 01\",\"ERR\":\"5 = 2+2\"}]\n");

    r = runCli(f, "check --json");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "[]\n");
}

TEST(CheckCommand, NoDataAndUnknownInstitutionsAreErrors) {
    TestFolder f;
    {
        auto db = f.open();
        addInstitution(db, 1, 1, "Колледж");
        addRow(db, 1, 1, 8, 1, 0, 0, 0);
    }
    auto r = runCli(f, "check");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err,
              "Невозможно провести проверку по формулам контроля, т.к.\nотсутствуют данные по выбранному "
              "образовательному учреждению.\n");
    r = runCli(f, "check --institution 42");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("42"), std::string::npos) << r.err;
}

TEST(CheckCommand, InABranchDatabaseChecksItsOnlyInstitution) {
    TestFolder f(true);
    {
        auto db = f.open();
        addInstitution(db, 9999, 0, "Филиал");
        addRow(db, 9999, 0, 2, 1, 5, 2, 2);
    }
    const auto r = runCli(f, "check");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out.rfind("9999\t22\t0\t2\t1\t0\t", 0), 0u) << r.out;
}

TEST(GateCommand, RefusesOutputWhileABranchHasViolations) {
    TestFolder f;
    headAndBranch(f, true);
    auto r = runCli(f, "gate --federal");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, std::string("Вывод отклонён.\n"
                                 "Данные для Центрстат не формируются.\nНаличие ошибок в протоколе контроля.\n"
                                 "HeadWithoutData: нет\n") +
                         kBranchViolation);
    r = runCli(f, "gate --head");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, std::string("Вывод отклонён.\n"
                                 "Данные для головного образовательного учреждения не формируются.\n"
                                 "Наличие ошибок в протоколе контроля.\n") +
                         kBranchViolation);
}

TEST(GateCommand, PassesCleanFigures) {
    TestFolder f;
    headAndBranch(f, false);
    auto r = runCli(f, "gate --federal --institution 2");  // a branch selected: its head's data counts
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Вывод возможен.\nHeadWithoutData: нет\n");
    r = runCli(f, "gate --head");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Вывод возможен.\n");
}

TEST(GateCommand, WithoutDataTheTwoGatesDiffer) {
    TestFolder f;
    {
        auto db = f.open();
        addInstitution(db, 1, 1, "Колледж");
    }
    auto r = runCli(f, "gate --head");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out,
              "Вывод отклонён.\nДанные для головного образовательного учреждения не формируются.\n"
              "Отсутствуют данные по филиалу(ам).\n");
    r = runCli(f, "gate --federal");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Вывод возможен.\nHeadWithoutData: да\n");

    r = runCli(f, "gate");
    EXPECT_EQ(r.exitCode, 2);
}
