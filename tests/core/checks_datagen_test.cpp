// The generator's consistent figures satisfy every control ratio; its
// random figures do not.

#include "core/checks/check_run.h"
#include "datagen/datagen.h"
#include "fixtures/test_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace kmt3;
using kmt3::test::TestFolder;

namespace {

// A few entries in each dictionary the speciality rows use, unless the
// database already has its own.
void ensureDictionaries(const db::Database& db) {
    for (int type = 1; type <= 4; ++type) {
        if (db.scalarInt("SELECT count(*) FROM T_DICTIONARY WHERE DIC_TYPE = ?1", 0, type) > 0) continue;
        for (int i = 1; i <= 12; ++i)
            db.exec("INSERT INTO T_DICTIONARY (ID_DIC, DIC_TYPE, KOD, NAME) VALUES (?1, ?2, ?3, ?4)",
                    type * 1000 + i, type, std::to_string(100 + i), "Запись " + std::to_string(i));
    }
}

std::int64_t count(const db::Database& db, const std::string& where) {
    return db.scalarInt("SELECT count(*) FROM T_DATA WHERE " + where, -1);
}

}  // namespace

TEST(ConsistentFigures, SatisfyEveryControlRatio) {
    TestFolder f;
    auto db = f.open();
    ensureDictionaries(db);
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
    ensureDictionaries(db);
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

    // Total rows as the totals recomputation builds them from the speciality rows.
    auto mismatches = [&](const std::string& totalRow, const std::string& fromRows, const std::string& sections,
                          const std::string& column) {
        return db.scalarInt(
            "SELECT count(*) FROM T_DATA t WHERE t.DIC_VAL = 0 AND t.ID_SECTION IN (" + sections + ") AND " +
                totalRow + " AND t." + column + " <> (SELECT ifnull(sum(s." + column +
                "), 0) FROM T_DATA s WHERE s.ID = t.ID AND s.ID_FORM = t.ID_FORM AND s.ID_VO = t.ID_VO AND "
                "s.ID_SECTION = t.ID_SECTION AND s.DIC_VAL <> 0 AND " + fromRows + ")",
            -1);
    };
    for (int c = 3; c <= 28; ++c) {
        const std::string col = "GR" + std::to_string(c);
        if (c != 14) {
            EXPECT_EQ(mismatches("t.ID_ROW IN (1, 2)", "s.ID_ROW = t.ID_ROW", "3, 4, 5", col), 0) << col;
            EXPECT_EQ(mismatches("t.ID_ROW = 3", "s.ID_ROW IN (1, 2)", "3, 4, 5", col), 0) << col;
        }
        EXPECT_EQ(mismatches("t.ID_ROW IN (2, 4, 5)", "s.ID_ROW = t.ID_ROW", "13", col), 0) << col;
        EXPECT_EQ(mismatches("t.ID_VO = 1 AND t.ID_ROW IN (1, 2)", "s.ID_ROW = t.ID_ROW", "12", col), 0) << col;
        EXPECT_EQ(mismatches("t.ID_VO = 1 AND t.ID_ROW = 3", "s.ID_ROW IN (1, 2)", "12", col), 0) << col;
    }
    // 2.1.3 GR14 of rows 1–3: own GR8 + GR6 of the same row of 2.1.2.
    EXPECT_EQ(db.scalarInt("SELECT count(*) FROM T_DATA t JOIN T_DATA j ON j.ID = t.ID AND j.ID_FORM = t.ID_FORM "
                           "AND j.ID_VO = t.ID_VO AND j.ID_SECTION = 4 AND j.ID_ROW = t.ID_ROW AND j.DIC_VAL = 0 "
                           "WHERE t.ID_SECTION = 5 AND t.DIC_VAL = 0 AND t.ID_ROW IN (1, 2, 3) "
                           "AND t.GR14 <> t.GR8 + j.GR6",
                           -1),
              0);
    EXPECT_EQ(db.scalarInt("SELECT count(*) FROM T_DATA WHERE ID_SECTION = 5 AND DIC_VAL = 0 AND ID_ROW IN (1, 2, 3)",
                           -1),
              2 * 4 * 3);
}

TEST(RandomFigures, BreakTheControlRatios) {
    TestFolder f;
    auto db = f.open();
    ensureDictionaries(db);
    // The random figures follow the form description: give it section 1.2
    // when the database has none yet.
    if (db.scalarInt("SELECT count(*) FROM T_Form_Row WHERE ID_SECTION = 2", 0) == 0) {
        for (int r = 1; r <= 3; ++r)
            db.exec("INSERT INTO T_Form_Row (ID_FORM, ID_SECTION, ID_ROW_NUM, ID_ROW_NUM_Display, NAME_ROW, "
                    "NAME_TAB_ROW, SECTION_TYPE) VALUES (22, 2, ?1, ?2, 'x', 'x', 1)",
                    r, "0" + std::to_string(r));
        for (int c = 3; c <= 6; ++c)
            db.exec("INSERT INTO T_Form_Col (ID_FORM, ID_SECTION, ID_COLUMN_NUM, ID_Type_Col, NAME, Field) "
                    "VALUES (22, 2, ?1, 2, ?2, ?3)",
                    c, std::to_string(c), "GR" + std::to_string(c));
    }
    datagen::GenOptions o;
    o.branches = 1;
    datagen::generateData(db, o);
    EXPECT_EQ(checks::runChecksForInstitution(db, 1).outcome, checks::CheckOutcome::Violations);
    EXPECT_FALSE(checks::checkOutputXml(db, 1).pass);
}
