// The printed form's data: the cell variables from the total rows, the
// speciality data sets, the title page, the digest and the pages shown, for
// "Отчет", "Свод" and "Пустой бланк".

#include "core/datagen/datagen.h"
#include "core/db/stored_query.h"
#include "core/exchange/digest.h"
#include "core/form/fields.h"
#include "core/platform/failure.h"
#include "core/print/printed_form.h"
#include "exchange_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

using namespace kmt3;
using namespace kmt3::print;
using namespace kmt3::test;

namespace {

// Members are built in the order written: the folder, then the database opened in it, then the
// form description read from that database. Moving a member above the one it reads from would use
// it unbuilt. The constructor adds institution 1 as its own parent with an OKPO, and institutions
// 2 and 3 under it, the group a summary adds up.
struct PrintFixture : ::testing::Test {
    TestFolder folder;
    db::Database db = folder.open();
    form::FormDescription description = form::FormDescription::load(db, form::kFormId);

    PrintFixture() {
        addInstitution(db, 1, 1, "Колледж", "01234567");
        addInstitution(db, 2, 1, "Филиал 1");
        addInstitution(db, 3, 1, "Филиал 2");
    }

    // Builds a request the way the window would. The head passed with the institution is its
    // PARENT_ID, so selecting 3 asks with head 1, and selecting 1 gives head 1 too because it is
    // its own parent. title decides whether the title page is shown.
    PrintedForm print(DocumentType type, int institution, int vo, bool title = true) {
        const int head = db.scalarInt("SELECT PARENT_ID FROM T_INSTITUTION WHERE ID = ?1", 0, institution);
        return preparePrintedForm(db, description, PrintRequest{type, institution, head, vo, title});
    }
};

std::string var(const PrintedForm& f, const std::string& name) {
    const auto it = f.variables.find(name);
    return it == f.variables.end() ? "<none>" : it->second;
}

}  // namespace

TEST(PrintedForm, CellTextShowsOnlyPositiveFigures) {
    struct Case {
        std::optional<double> value;
        const char* text;
    };
    // Only figures above zero print, and zero, negatives and no value all give a dash. The decimal
    // separator is a comma, so 2.5 gives "2,5". 0.001 keeps its digits, and 1e20 comes out in
    // exponent form as "1E20".
    for (const auto& c : std::vector<Case>{{12, "12"}, {2.5, "2,5"}, {0, "-"}, {-3, "-"}, {std::nullopt, "-"},
                                           {1e20, "1E20"}, {0.001, "0,001"}})
        EXPECT_EQ(cellText(c.value), c.text) << (c.value ? std::to_string(*c.value) : "empty");
}

TEST_F(PrintFixture, CellVariablesCoverEveryRowAndValueColumnOfTheDescription) {
    // Section 2.9 takes figures in columns 4 to 9: the cells of the last
    // columns print too.
    addRow(db, 1, 1, 13, 6, 0, {{9, 7}, {5, 3}});
    // A stored row whose cells are zero, negative or empty still gets a variable for each of them,
    // and each prints as a dash.
    addRow(db, 1, 1, 13, 1, 0, {{4, 0}, {6, -2}, {7, std::nullopt}});
    const PrintedForm f = print(DocumentType::Report, 1, 1);
    EXPECT_EQ(var(f, "R13_S6_C9"), "7");
    EXPECT_EQ(var(f, "R13_S6_C5"), "3");
    EXPECT_EQ(var(f, "R13_S1_C4"), "-");
    EXPECT_EQ(var(f, "R13_S1_C6"), "-");
    EXPECT_EQ(var(f, "R13_S1_C7"), "-");
    // A description row with no data row still has its cell variables, printed as dashes rather
    // than left unset.
    EXPECT_EQ(var(f, "R13_S2_C9"), "-");  // no row at all
    // Column 10 lies past section 13's last value column, so no variable is made for it.
    EXPECT_EQ(var(f, "R13_S6_C10"), "<none>");

    // Every section: its rows (main and appendix) by columns 3 to its last
    // value column, and nothing beyond.
    for (const auto& s : description.sections()) {
        // last becomes the highest value column over both the main and the appendix columns. The
        // assertion then requires every section to have at least one.
        int last = 0;
        for (const auto* cols : {&description.columns(s.id), &description.appendixColumns(s.id)})
            for (const auto& c : *cols) last = std::max(last, form::valueColumnNumber(c.field));
        ASSERT_GT(last, 0) << s.id;
        for (const auto& row : description.rows(s.id)) {
            EXPECT_NE(var(f, cellVariable(s.id, row.rowNum, 3)), "<none>") << s.id << " " << row.rowNum;
            EXPECT_NE(var(f, cellVariable(s.id, row.rowNum, last)), "<none>") << s.id << " " << row.rowNum;
            // Bounds on both sides: column 3 and the last value column exist for every row, and
            // one column past the last exists for none.
            EXPECT_EQ(var(f, cellVariable(s.id, row.rowNum, last + 1)), "<none>") << s.id << " " << row.rowNum;
        }
        // A row number one past the section's row count has no variables, for example row 11 of a
        // section of 10 rows.
        EXPECT_EQ(var(f, cellVariable(s.id, static_cast<int>(description.rows(s.id).size()) + 1, 3)), "<none>");
    }
}

TEST_F(PrintFixture, ReportCarriesTheInstitutionsFiguresOfTheFormOfStudy) {
    datagen::GenOptions o;
    o.specialities = 3;
    datagen::generateData(db, o);
    // Institution 2 is a branch, so the report carries its own name, not its head's. Form of study
    // 3 sets N_VO.
    const PrintedForm f = print(DocumentType::Report, 2, 3);
    EXPECT_EQ(f.templateFile, "Report.fr3");
    EXPECT_EQ(var(f, "Report_Type"), "");
    EXPECT_EQ(var(f, "N_VO"), "Очно-заочное (вечернее) обучение");
    EXPECT_EQ(var(f, "NAME"), "Филиал 1");

    // Every total row of the institution and form of study, cell by cell.
    int checked = 0;
    // Rows with DIC_VAL 0 are the total rows the cell variables come from, and rows with other
    // DIC_VAL go to the data sets below. The two key columns come first, so value column gr is
    // read at index gr - 1; for example, column 3 is read at index 2.
    auto st = db.prepare("SELECT ID_SECTION, ID_ROW, " + form::valueFieldList() +
                         " FROM T_DATA WHERE ID = 2 AND ID_FORM = 22 AND ID_VO = 3 AND DIC_VAL = 0");
    while (st.step()) {
        for (const auto& c : description.columns(st.getInt(0))) {
            const int gr = form::valueColumnNumber(c.field);
            if (gr < 0) continue;
            EXPECT_EQ(var(f, cellVariable(st.getInt(0), st.getInt(1), gr)), cellText(st.getOptionalDouble(gr - 1)));
            ++checked;
        }
    }
    // The lower bound keeps the loop from passing when it compared nothing.
    EXPECT_GT(checked, 500);
    // Sections of another form of study print no figures.
    EXPECT_EQ(var(f, cellVariable(1, 1, 3)), "-");

    // The speciality rows of the five sections, in the order of the grids:
    // the sections the form description designs, and no other data set.
    EXPECT_EQ(specialitySections(description), (std::vector<int>{3, 4, 5, 12, 13}));
    // There is one data set per speciality section and none besides.
    EXPECT_EQ(f.datasets.size(), specialitySections(description).size());
    for (const int n : specialitySections(description)) {
        const auto& ds = f.datasets.at("frDS_R" + std::to_string(n));
        // Each data set holds one row per speciality row of that section for this institution and
        // form of study.
        const auto count = db.scalarInt(
            "SELECT count(*) FROM T_DATA WHERE ID = 2 AND ID_VO = 3 AND ID_SECTION = ?1 AND DIC_VAL <> 0", 0, n);
        EXPECT_EQ(static_cast<std::int64_t>(ds.rows.size()), count) << n;
        EXPECT_GE(ds.fieldIndex("KOD_NAME"), 0);
        EXPECT_GE(ds.fieldIndex("GR9"), 0);
    }
    const auto& r3 = f.datasets.at("frDS_R3");
    ASSERT_FALSE(r3.rows.empty());
    const auto& first = r3.rows.front();
    // Data set cells are strings. DIC_VAL and ID_ROW of the first row are parsed back to find the
    // matching stored row, and that row's GR5 must print the way cellText prints it.
    const int dic = std::stoi(first[static_cast<std::size_t>(r3.fieldIndex("DIC_VAL"))]);
    const auto gr5 = db.scalarInt("SELECT GR5 FROM T_DATA WHERE ID = 2 AND ID_VO = 3 AND ID_SECTION = 3 AND DIC_VAL = ?1 "
                                  "AND ID_ROW = ?2",
                                  -1, dic, std::stoi(first[static_cast<std::size_t>(r3.fieldIndex("ID_ROW"))]));
    EXPECT_EQ(first[static_cast<std::size_t>(r3.fieldIndex("GR5"))], cellText(static_cast<double>(gr5)));

    // A report's digest is taken over the institution's own hash (false), while a summary uses the
    // head's hash with true.
    EXPECT_EQ(f.digest, exchange::md5(exchange::getHash(db, 2, false)));
    EXPECT_EQ(f.digest.size(), 32u);
}

TEST_F(PrintFixture, SummaryAddsUpTheHeadsGroupWhicheverOfItsInstitutionsIsSelected) {
    // Section 8 row 1 adds up over the group. Column 3 is 10 + 5 + 1 = 16, column 4 is only 1 and
    // column 5 only 2,5. The form-of-study-5 row is left out, or column 3 would be 116.
    addRow(db, 1, 1, 8, 1, 0, {{3, 10}, {4, 1}});
    addRow(db, 2, 1, 8, 1, 0, {{3, 5}, {5, 2.5}});
    addRow(db, 3, 1, 8, 1, 0, {{3, 1}});
    // Speciality rows with the same DIC_VAL add up across institutions: 4 + 6 = 10 for the first
    // and 1 for the second. That gives two data set rows, in that order.
    addRow(db, 2, 1, 3, 1, 3051001, {{4, 4}});
    addRow(db, 3, 1, 3, 1, 3051001, {{4, 6}});
    addRow(db, 3, 1, 3, 1, 3051002, {{4, 1}});
    addRow(db, 2, 5, 8, 1, 0, {{3, 100}});  // another form of study
    // The head (1) and a branch (3) give the same summary: the head's name and OKPO, the group's
    // figures and the digest of the head's hash.
    for (const int selected : {1, 3}) {
        const PrintedForm f = print(DocumentType::Summary, selected, 1);
        EXPECT_EQ(var(f, "Report_Type"), "(СВОД)");
        EXPECT_EQ(var(f, "NAME"), "Колледж") << selected;
        EXPECT_EQ(var(f, "OKPO"), "01234567");
        EXPECT_EQ(var(f, "R8_S1_C3"), "16");
        EXPECT_EQ(var(f, "R8_S1_C4"), "1");
        EXPECT_EQ(var(f, "R8_S1_C5"), "2,5");
        const auto& r3 = f.datasets.at("frDS_R3");
        ASSERT_EQ(r3.rows.size(), 2u);
        EXPECT_EQ(r3.rows[0][static_cast<std::size_t>(r3.fieldIndex("GR4"))], "10");
        EXPECT_EQ(r3.rows[1][static_cast<std::size_t>(r3.fieldIndex("GR4"))], "1");
        EXPECT_EQ(f.digest, exchange::md5(exchange::getHash(db, 1, true))) << selected;
        // The digest must differ from the md5 of empty input.
        EXPECT_NE(f.digest, exchange::md5(""));
    }
}

TEST_F(PrintFixture, BlankReadsNoDataAndCarriesNoDigest) {
    // A figure is stored so that its absence shows the blank reads no data.
    addRow(db, 1, 1, 8, 1, 0, {{3, 10}});
    const PrintedForm f = print(DocumentType::Blank, 1, 5, false);
    EXPECT_EQ(f.templateFile, "Report_empty.fr3");
    EXPECT_TRUE(f.datasets.empty());
    EXPECT_TRUE(f.digest.empty());
    EXPECT_EQ(var(f, "R8_S1_C3"), "<none>");
    EXPECT_EQ(var(f, "NAME"), "<none>");
    // Even on a blank, Report_Type is set to empty, while NAME and the cells are not set at all.
    // The form of study's name and the section titles still come through.
    EXPECT_EQ(var(f, "Report_Type"), "");
    EXPECT_EQ(var(f, "N_VO"), "Заочное обучение");
    EXPECT_EQ(var(f, "R5_NAME"), "Раздел 2.1.3");
    EXPECT_EQ(var(f, "R5_APPENDIX"), "Справка");
    EXPECT_EQ(f.pageVisibility.at(kTitlePage), false);
}

TEST_F(PrintFixture, TitlePageDetails) {
    // TER and TYPE_OU take the smallest key of their tables, so the region and type names have a
    // row to come from.
    db.exec("UPDATE T_INSTITUTION SET NAME_FULL = 'Государственное бюджетное учреждение', TER = (SELECT min(TER) FROM "
            "T_REGION), POST = 'ул. Мира, 1', Data = '2012-10-05 00:00:00', TYPE_OU = (SELECT min(ID) FROM "
            "T_TITUL_TYPE) WHERE ID = 1");
    const PrintedForm f = print(DocumentType::Report, 1, 1);
    EXPECT_EQ(var(f, "NAME_FULL"), "Государственное бюджетное учреждение");
    EXPECT_EQ(var(f, "POST"), "ул. Мира, 1");
    // Data is stored as a date-time and prints as DD.MM.YYYY, so '2012-10-05 00:00:00' gives
    // 05.10.2012.
    EXPECT_EQ(var(f, "Data"), "05.10.2012");
    EXPECT_NE(var(f, "REGION_NAME"), "");
    EXPECT_NE(var(f, "TYPE_OU_NAME"), "");
    // A detail left unset prints as empty text, not as a missing variable.
    EXPECT_EQ(var(f, "Leader_Fio"), "");
    EXPECT_EQ(var(f, "FORM_OKUD"), "0609517");
    EXPECT_EQ(var(f, "FORM_YEAR"), "2012");
}

TEST_F(PrintFixture, PagesShownByFormOfStudy) {
    struct Case {
        int item;
        std::vector<int> pages;
    };
    std::vector<int> fullTime;
    // Full-time shows the fifteen pages 3 to 17. The other split forms show twelve, without 11, 14
    // and 15, and not split shows 2 and 18 to 21.
    for (int p = 3; p <= 17; ++p) fullTime.push_back(p);
    const std::vector<int> other = {3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 16, 17};
    // In the order of the window's radio group: full-time, evening,
    // extramural, external, not split.
    const std::vector<Case> cases = {
        {0, fullTime}, {1, other}, {2, other}, {3, other}, {4, {2, 18, 19, 20, 21}}};
    for (const auto& c : cases) {
        // The radio item's index picks the form of study from kStudyFormChoices, so the cases
        // follow that table's order.
        const int vo = kStudyFormChoices[static_cast<std::size_t>(c.item)].vo;
        for (const bool title : {true, false}) {
            const PrintedForm f = print(DocumentType::Blank, 1, vo, title);
            std::map<int, bool> expected{{kTitlePage, title}};
            for (const int p : c.pages) expected[p] = true;
            // The whole map is compared. Besides the title page, whose value follows title, only
            // the listed pages may appear, and all of them as shown.
            EXPECT_EQ(f.pageVisibility, expected) << "vo " << vo;
        }
    }
}

TEST_F(PrintFixture, StoredQueriesOfThePrintedForm) {
    // The number after each name is how many parameters the query takes, and each query is opened
    // with "1" for all of them.
    std::vector<std::pair<std::string, int>> queries = {{"Q_Report", 3}, {"Q_Report_S", 3}, {"Q_Titul", 1}};
    for (const int n : specialitySections(description)) {
        queries.emplace_back("Q_R" + std::to_string(n) + "_SPEC", 3);
        queries.emplace_back("Q_R" + std::to_string(n) + "_SPEC_S", 3);
    }
    for (const auto& [name, params] : queries) {
        EXPECT_TRUE(db::storedQueryExists(db, name)) << name;
        EXPECT_NO_THROW(db::openStoredQuery(db, name, std::vector<std::string>(static_cast<std::size_t>(params), "1")))
            << name;
    }
    // A query missing from the database ends the document with the
    // database's error.
    db.exec("DELETE FROM T_QUERY WHERE NAME = 'Q_R12_SPEC'");
    // Without one speciality query the report fails with a Failure, while the blank, which reads
    // no data, still prints.
    EXPECT_THROW(print(DocumentType::Report, 1, 1), Failure);
    EXPECT_NO_THROW(print(DocumentType::Blank, 1, 1));
}
