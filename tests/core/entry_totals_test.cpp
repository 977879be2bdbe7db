// Totals recomputation and the total rows made for a page (addRecord).

#include "core/entry/add_record.h"
#include "core/entry/speciality_rows.h"
#include "core/entry/totals_recomputation.h"
#include "core/platform/failure.h"
#include "entry_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kmt3;
using namespace kmt3::entry;
using test::EntryDb;
using test::kInstitution;

namespace {

// Finds the record of one section in the summary, or returns null when that section was not
// rebuilt.
const RebuiltSection* sectionOf(const TotalsSummary& s, int section) {
    for (const auto& r : s.sections)
        if (r.section == section) return &r;
    return nullptr;
}

TEST(AddRecord, CreatesTheMissingTotalRowsWithZerosOnce) {
    EntryDb f;
    // A total row (DIC_VAL 0) for form of study 1, section 6, row 1 already exists, holding 8 in
    // GR3.
    f.db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3) VALUES (1, 22, 1, 6, 1, 0, 8)");
    // The arguments are institution, ID_FORM, section and form of study; the call returns true
    // because row 2 was still missing, even though row 1 existed.
    EXPECT_TRUE(addRecord(f.db, kInstitution, 22, 6, 1));
    EXPECT_EQ(f.totalValue(1, 6, 1, 3), 8);  // an existing row keeps its figures
    ASSERT_TRUE(f.total(1, 6, 2));
    EXPECT_TRUE(test::allZero(*f.total(1, 6, 2)));
    // Every total row of the page now exists, so the call creates nothing and returns false.
    EXPECT_FALSE(addRecord(f.db, kInstitution, 22, 6, 1));
    EXPECT_FALSE(f.total(3, 6, 1));  // other forms of study are left alone
}

TEST(UpdateDataR, TwoSpecialitiesOfRow1Of211SumIntoRows01And03) {
    EntryDb f;
    const auto a = addSpeciality(f.db, f.description, kInstitution, 1, 3, 1, test::kFgosA);
    const auto b = addSpeciality(f.db, f.description, kInstitution, 1, 3, 1, test::kFgosB);
    // writeValue takes a row key, a column and a value.
    writeValue(f.db, a, 4, 3);
    writeValue(f.db, b, 4, 4);
    writeValue(f.db, a, 5, 2);
    writeValue(f.db, b, 28, 0.25);  // every value column is summed
    // Rebuilding form of study 1 sums the speciality rows into total row 1: column 4 is 3 + 4 = 7,
    // column 5 is 2 from a alone, and column 28 is 0.25 from b alone.
    updateDataR(f.db, kInstitution, 1);
    // Row 3 is rows 1 + 2 and row 2 has no specialities, so rows 1 and 3 carry the same figures.
    for (const int row : {1, 3}) {
        EXPECT_EQ(f.totalValue(1, 3, row, 4), 7) << row;
        EXPECT_EQ(f.totalValue(1, 3, row, 5), 2) << row;
        EXPECT_EQ(f.totalValue(1, 3, row, 28), 0.25) << row;
    }
    // Row 2 gets a total row of zeros even with no specialities.
    ASSERT_TRUE(f.total(1, 3, 2));
    EXPECT_TRUE(test::allZero(*f.total(1, 3, 2)));
}

TEST(UpdateDataR, RowWithoutSpecialitiesIsAllZerosAndRow3SumsRows1And2) {
    EntryDb f;
    // speciality(form of study, section, row, entry, {column, value}) adds the row, writes its
    // figures and returns its key.
    f.speciality(1, 3, 1, test::kFgosA, {{4, 5}});
    // stale figures in the total rows are replaced
    addRecord(f.db, kInstitution, 22, 3, 1);
    writeValue(f.db, RowKey{kInstitution, 22, 1, 3, 2, 0}, 4, 99);
    writeValue(f.db, RowKey{kInstitution, 22, 1, 3, 3, 0}, 6, 99);

    // The 99 in row 2 becomes 0 because the row has no specialities; the 99 in column 6 of row 3
    // becomes 0 + 0.
    const auto summary = updateDataR(f.db, kInstitution, 1);
    EXPECT_EQ(f.totalValue(1, 3, 1, 4), 5);
    ASSERT_TRUE(f.total(1, 3, 2));
    EXPECT_TRUE(test::allZero(*f.total(1, 3, 2)));
    EXPECT_EQ(f.totalValue(1, 3, 3, 4), 5);
    EXPECT_EQ(f.totalValue(1, 3, 3, 6), 0);

    const auto* s = sectionOf(summary, 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->summed, (std::vector<int>{1, 3}));
    EXPECT_EQ(s->zeroed, (std::vector<int>{2}));
    EXPECT_TRUE(s->removed.empty());

    // A speciality in row 2 moves it from zeroed to summed: row 2 holds 2 and row 3 holds 5 + 2 =
    // 7.
    f.speciality(1, 3, 2, test::kFgosB, {{4, 2}});
    updateDataR(f.db, kInstitution, 1);
    EXPECT_EQ(f.totalValue(1, 3, 2, 4), 2);
    EXPECT_EQ(f.totalValue(1, 3, 3, 4), 7);
}

TEST(UpdateDataR, Gr14Of213IsOwnGr8PlusGr6Of212) {
    EntryDb f;
    f.speciality(1, 4, 1, test::kFgosA, {{6, 7}});
    f.speciality(1, 5, 1, test::kOksoA, {{8, 10}});
    // Column 14 of a section 5 total row is its own column 8 plus column 6 of the same row of
    // section 4: row 1 is 10 + 7 = 17 and row 2 is 0.
    const auto summary = updateDataR(f.db, kInstitution, 1);
    EXPECT_EQ(f.totalValue(1, 5, 1, 14), 17);
    EXPECT_EQ(f.totalValue(1, 5, 3, 14), 17);  // row 3 = rows 1 + 2, in both sections
    EXPECT_EQ(f.totalValue(1, 5, 2, 14), 0);
    // gr14Rows lists the rows that received this addition: all three.
    EXPECT_EQ(sectionOf(summary, 5)->gr14Rows, (std::vector<int>{1, 2, 3}));
}

TEST(UpdateDataR, Gr6IsReadAsAnIntegerRoundedToNearestTiesToEven) {
    EntryDb f;
    // a hand-edited database may hold fractions where the grids type integers
    f.speciality(1, 4, 1, test::kFgosA, {{6, 1.25}});
    f.speciality(1, 4, 1, test::kFgosB, {{6, 1.25}});  // total row 1: 2.5
    f.speciality(1, 4, 2, test::kFgosA, {{6, 3.5}});   // total row 2: 3.5; row 3: 6
    f.speciality(1, 5, 1, test::kOksoA, {{8, 0.5}});
    updateDataR(f.db, kInstitution, 1);
    // Column 8 of section 5 keeps its fraction; only the column 6 taken from section 4 is rounded.
    EXPECT_EQ(f.totalValue(1, 5, 1, 14), 0.5 + 2);
    EXPECT_EQ(f.totalValue(1, 5, 2, 14), 4);
    EXPECT_EQ(f.totalValue(1, 5, 3, 14), 0.5 + 6);
}

TEST(RoundToInteger, RoundsLikeAFloatFieldReadAsInteger) {
    const std::vector<std::pair<double, double>> cases = {
        {2.5, 2}, {3.5, 4}, {7.4, 7}, {7.6, 8}, {0.5, 0}, {1.5, 2}, {-2.5, -2}, {-1.5, -2}, {12, 12}, {0.49999999999999994, 0}};
    for (const auto& [in, out] : cases) EXPECT_EQ(roundToInteger(in), out) << in;
}

TEST(UpdateDataR, FormOfStudy0ChangesNothing) {
    EntryDb f;
    f.speciality(1, 3, 1, test::kFgosA, {{4, 5}});
    // A form of study 0 total row holding 9 must also survive the call untouched.
    f.db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR4) VALUES (1, 22, 0, 3, 1, 0, 9)");
    const auto before = f.snapshot();
    const auto summary = updateDataR(f.db, kInstitution, 0);
    EXPECT_TRUE(summary.sections.empty());
    EXPECT_EQ(f.snapshot(), before);
}

TEST(UpdateDataR, CodesThatAreNoFormOfStudyAreRefused) {
    EntryDb f;
    // Codes 2 and 8 throw; codes 0, 1, 3 and 7 are accepted in the other tests.
    EXPECT_THROW(updateDataR(f.db, kInstitution, 2), std::invalid_argument);
    EXPECT_THROW(updateDataR(f.db, kInstitution, 8), std::invalid_argument);
}

TEST(UpdateDataR, OnlyTheGivenFormOfStudyIsRecomputed) {
    EntryDb f;
    f.speciality(3, 3, 1, test::kFgosA, {{4, 5}});
    // A form of study 3 speciality gets no total row from a rebuild of form of study 1.
    updateDataR(f.db, kInstitution, 1);
    EXPECT_FALSE(f.total(3, 3, 1));
    updateDataR(f.db, kInstitution, 3);
    EXPECT_EQ(f.totalValue(3, 3, 1, 4), 5);
}

TEST(UpdateDataR, Section28IsRecomputedOnlyForFullTime) {
    EntryDb f;
    f.speciality(1, 12, 1, test::kOksoA, {{4, 5}});
    // rows of another form of study in 2.8 exist only in a hand-edited database
    f.speciality(3, 12, 1, test::kOksoA, {{4, 6}});
    f.db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR4) VALUES (1, 22, 3, 12, 1, 0, 99)");

    // Rebuilding form of study 3 skips section 12: its typed 99 stays and no form of study 1 total
    // appears.
    auto summary = updateDataR(f.db, kInstitution, 3);
    EXPECT_EQ(sectionOf(summary, 12), nullptr);
    EXPECT_EQ(f.totalValue(3, 12, 1, 4), 99);
    EXPECT_FALSE(f.total(1, 12, 1));

    summary = updateDataR(f.db, kInstitution, 1);
    ASSERT_NE(sectionOf(summary, 12), nullptr);
    EXPECT_EQ(f.totalValue(1, 12, 1, 4), 5);
    // Row 3 is rows 1 + 2 = 5 + 0.
    EXPECT_EQ(f.totalValue(1, 12, 3, 4), 5);
    EXPECT_FALSE(f.total(1, 12, 2));  // no speciality rows: left for addRecord of its page
    EXPECT_EQ(f.totalValue(3, 12, 1, 4), 99);
}

TEST(UpdateDataR, DeletingTheLastStateOf29RemovesItsTotalRowUntilAddRecord) {
    EntryDb f;
    const auto state = f.speciality(1, 13, 2, test::kStateA, {{4, 3}, {9, 1}});
    f.speciality(1, 13, 5, test::kStateB, {{6, 2}});
    addRecord(f.db, kInstitution, 22, 13, 1);
    // Row 1 of section 13 is typed; its 11 is the figure checked after the rebuild.
    writeValue(f.db, RowKey{kInstitution, 22, 1, 13, 1, 0}, 4, 11);  // a typed row of 2.9

    updateDataR(f.db, kInstitution, 1);
    EXPECT_EQ(f.totalValue(1, 13, 2, 4), 3);
    EXPECT_EQ(f.totalValue(1, 13, 2, 9), 1);
    EXPECT_EQ(f.totalValue(1, 13, 5, 6), 2);
    // Neither addRecord nor the rebuild made a total row for row 4, which has no speciality rows.
    EXPECT_FALSE(f.total(1, 13, 4));

    ASSERT_TRUE(deleteSpeciality(f.db, state));
    // With its only entry gone, the total row of row 2 is deleted rather than zeroed, and it is
    // listed under removed; row 5 is still summed.
    const auto summary = updateDataR(f.db, kInstitution, 1);
    EXPECT_FALSE(f.total(1, 13, 2));
    EXPECT_EQ(sectionOf(summary, 13)->removed, (std::vector<int>{2}));
    EXPECT_EQ(sectionOf(summary, 13)->summed, (std::vector<int>{5}));
    EXPECT_EQ(f.totalValue(1, 13, 1, 4), 11);  // rows 1, 3, 6 are typed, never rebuilt

    // addRecord recreates the missing row 2 total with zeros and returns true; row 5 keeps its 2.
    EXPECT_TRUE(addRecord(f.db, kInstitution, 22, 13, 1));
    ASSERT_TRUE(f.total(1, 13, 2));
    EXPECT_TRUE(test::allZero(*f.total(1, 13, 2)));
    EXPECT_EQ(f.totalValue(1, 13, 5, 6), 2);
}

TEST(UpdateDataR, AFailureHalfWayLeavesThePreviousTotals) {
    EntryDb f;
    const auto specialityRow = f.speciality(1, 3, 1, test::kFgosA, {{4, 5}});
    f.speciality(1, 13, 2, test::kStateA, {{4, 3}});
    updateDataR(f.db, kInstitution, 1);
    // The speciality now holds 8 while the total still says 5, so a committed partial rebuild
    // would show 8 in section 3.
    writeValue(f.db, specialityRow, 4, 8);
    const auto before = f.snapshot();

    // Section 2.9 is rebuilt after 2.1.1, 2.1.2 and 2.1.3.
    f.db.execScript(
        "CREATE TRIGGER refuse_29 BEFORE INSERT ON T_DATA WHEN NEW.ID_SECTION = 13 AND NEW.DIC_VAL = 0 "
        "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END;");
    try {
        updateDataR(f.db, kInstitution, 1);
        FAIL() << "the recomputation did not report the failure";
    } catch (const Failure& e) {
        // The Failure carries SQLite's RAISE text.
        EXPECT_NE(std::string(e.what()).find("refused for the test"), std::string::npos) << e.what();
    }
    // Everything is rolled back, with section 3 still at 5, and no transaction is left open.
    EXPECT_EQ(f.snapshot(), before);
    EXPECT_EQ(f.totalValue(1, 3, 1, 4), 5);
    EXPECT_EQ(f.totalValue(1, 13, 2, 4), 3);
    EXPECT_FALSE(f.db.inTransaction());

    f.db.execScript("DROP TRIGGER refuse_29;");
    // Without the trigger the same call commits, and section 3 takes the 8.
    updateDataR(f.db, kInstitution, 1);
    EXPECT_EQ(f.totalValue(1, 3, 1, 4), 8);
}

TEST(UpdateDataR, SummaryListsSectionsInTheOrderRebuilt) {
    EntryDb f;
    auto summary = updateDataR(f.db, kInstitution, 1);
    std::vector<int> order;
    for (const auto& s : summary.sections) order.push_back(s.section);
    // With no speciality rows, section 4's three total rows are all zeroed.
    EXPECT_EQ(order, (std::vector<int>{3, 4, 5, 13, 12}));
    EXPECT_EQ(sectionOf(summary, 4)->zeroed, (std::vector<int>{1, 2, 3}));

    // Section 12 is left out for form of study 7 because it is rebuilt only for form of study 1.
    summary = updateDataR(f.db, kInstitution, 7);
    order.clear();
    for (const auto& s : summary.sections) order.push_back(s.section);
    EXPECT_EQ(order, (std::vector<int>{3, 4, 5, 13}));
}

}  // namespace
