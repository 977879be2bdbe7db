// The generator's consistent figures satisfy every control ratio; its
// random figures do not.

#include "core/checks/check_run.h"
#include "core/entry/totals_recomputation.h"
#include "core/datagen/datagen.h"
#include "fixtures/table_dump.h"
#include "fixtures/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using namespace kmt3;
using kmt3::test::TestFolder;

namespace {

std::int64_t count(const db::Database& db, const std::string& where) {
    return db.scalarInt("SELECT count(*) FROM T_DATA WHERE " + where, -1);
}

}  // namespace

TEST(ConsistentFigures, SatisfyEveryControlRatio) {
    TestFolder f;
    auto db = f.open();
    for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        datagen::GenOptions o;
        o.branches = 2;
        o.specialities = 4;
        o.consistent = true;
        o.seed = seed;
        datagen::generateData(db, o);
        for (const int id : {1, 2, 3}) {
            const auto result = checks::runChecksForInstitution(db, id);
            EXPECT_EQ(result.outcome, checks::CheckOutcome::Clean) << "seed " << seed << ", institution " << id;
            for (std::size_t i = 0; i < result.records.size() && i < 5; ++i)
                ADD_FAILURE() << result.records[i].section << " " << result.records[i].vo << " "
                              << result.records[i].name << ": " << result.records[i].err;
        }
        const auto gate = checks::checkOutputXml(db, 1);
        EXPECT_TRUE(gate.pass) << "seed " << seed;
        EXPECT_FALSE(gate.headWithoutData);
        EXPECT_TRUE(checks::checkOutputXmlForFil(db).pass);
    }
}

TEST(ConsistentFigures, AreRealistic) {
    TestFolder f;
    auto db = f.open();
    datagen::GenOptions o;
    o.branches = 1;
    o.specialities = 3;
    o.consistent = true;
    datagen::generateData(db, o);

    const std::string sum = "(GR3+GR4+GR5+GR6+GR7+GR8+GR9+GR10+GR11+GR12+GR13+GR14+GR15+GR16+GR17+GR18+GR19+GR20+"
                            "GR21+GR22+GR23+GR24+GR25+GR26+GR27+GR28)";
    for (const int id : {1, 2})
        for (int section = 2; section <= 18; ++section)
            EXPECT_GT(count(db, "ID = " + std::to_string(id) + " AND ID_SECTION = " + std::to_string(section) +
                                    " AND " + sum + " > 0"),
                      0)
                << "institution " << id << ", section " << section;
    for (const int section : {3, 4, 5, 13})
        for (const int vo : {1, 3, 5, 7})
            EXPECT_GT(count(db, "DIC_VAL <> 0 AND ID_SECTION = " + std::to_string(section) +
                                    " AND ID_VO = " + std::to_string(vo)),
                      0)
                << section << " " << vo;
    EXPECT_GT(count(db, "DIC_VAL <> 0 AND ID_SECTION = 12 AND ID_VO = 1"), 0);
    EXPECT_EQ(count(db, "DIC_VAL <> 0 AND ID_SECTION = 12 AND ID_VO <> 1"), 0);
    // Section 1.1 says yes or no.
    EXPECT_EQ(count(db, "ID_SECTION = 1 AND GR3 NOT IN (0, 1)"), 0);

    // Total rows as the totals recomputation builds them: recomputing changes
    // no figure (it may drop a total row of zeros of 2.8 or 2.9 that has no
    // speciality rows, which its page re-creates).
    auto figures = [&] {
        std::vector<std::tuple<int, int, int, int, int, std::string>> rows;
        auto st = db.prepare("SELECT ID, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, " + sum + " || '|' || GR14 || '|' || "
                             "GR4 || '|' || GR8 FROM T_DATA WHERE " + sum + " <> 0 ORDER BY 1, 2, 3, 4, 5");
        while (st.step())
            rows.emplace_back(st.getInt(0), st.getInt(1), st.getInt(2), st.getInt(3), st.getInt(4), st.getText(5));
        return rows;
    };
    auto checksums = [&] {
        return db.scalarInt("SELECT sum(" + sum + " * (ID_SECTION * 31 + ID_ROW * 7 + ID_VO)) FROM T_DATA", 0);
    };
    const auto before = figures();
    const auto beforeSum = checksums();
    for (const int id : {1, 2})
        for (const int vo : {1, 3, 5, 7}) entry::updateDataR(db, id, vo);
    EXPECT_EQ(figures(), before);
    EXPECT_EQ(checksums(), beforeSum);
}

// Counts of people: whole numbers from 0 up, in every value column of every
// row, those the form does not show included (a value left uninitialised
// shows up as a fraction here).
TEST(ConsistentFigures, AreWholeCountsInEveryColumn) {
    TestFolder f;
    auto db = f.open();
    datagen::GenOptions o;
    o.branches = 1;
    o.specialities = 2;
    o.consistent = true;
    datagen::generateData(db, o);
    std::string where;
    for (int c = 3; c <= 28; ++c) {
        const std::string gr = "GR" + std::to_string(c);
        where += (where.empty() ? "" : " OR ") + gr + " IS NULL OR " + gr + " < 0 OR " + gr + " <> round(" + gr + ")";
    }
    EXPECT_EQ(count(db, where), 0);
}

TEST(RandomFigures, BreakTheControlRatios) {
    TestFolder f;
    auto db = f.open();
    datagen::GenOptions o;
    o.branches = 1;
    datagen::generateData(db, o);
    EXPECT_EQ(checks::runChecksForInstitution(db, 1).outcome, checks::CheckOutcome::Violations);
    EXPECT_FALSE(checks::checkOutputXml(db, 1).pass);
}

// Generated totals are the ones the entry pages rebuild from the speciality
// rows (the derived GR14 of 2.1.3 included): rebuilding changes nothing.
TEST(GeneratedFigures, HaveTheTotalsTheProgramRebuilds) {
    for (const bool consistent : {false, true}) {
        TestFolder f;
        auto db = f.open();
        datagen::generateData(db, {.branches = 1, .specialities = 2, .consistent = consistent});
        const auto before = test::dumpTables(db, {"T_DATA"});
        for (const int id : {1, 2})
            for (const int vo : {1, 3, 5, 7}) entry::updateDataR(db, id, vo);
        EXPECT_EQ(test::dumpTables(db, {"T_DATA"}), before) << (consistent ? "consistent" : "random");
    }
}
