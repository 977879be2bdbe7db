// The ratios within one section: within a row, within a column, fixed cells
// and the cross-cell ratio of section 2.1.3.

#include "checks_fixture.h"

#include "core/checks/section_ratios.h"

#include <gtest/gtest.h>

using namespace kmt3;
using namespace kmt3::test;
using checks::Protocol;

namespace {

// One table case: total rows, each as first field, section, row and column values, then the group
// to run, a prefix that narrows the compared records, and the records expected.
struct Case {
    const char* what;
    std::vector<TotalRow> rows;
    int group;
    const char* namePrefix;  // the records compared: those whose rule text begins so
    Protocol expected;
};

// Columns 3 to 8 all at 1000; this serves as the row 9 beside row 10 in the case of a two-digit
// row.
const Values kLarge = {{3, 1000}, {4, 1000}, {5, 1000}, {6, 1000}, {7, 1000}, {8, 1000}};
const Values kBranchesRow1 = {{3, 1000}, {4, 500}, {5, 500}, {6, 500}};  // section 1.2 row 1, every ratio holds

}  // namespace

TEST(WithinSectionChecks, EvaluateAsTheFormPrescribes) {
    // A missing row counts as 0 in the comparison, yet it writes empty text for a lone side and 0
    // inside a sum. With row 01 missing against rows 02 to 04 holding 1, 2 and 3, the text reads "
    // = 1+2+3+0". The cross cell rounds each cell before adding, so 0.04 + 0.04 against 0.1 reads
    // "0 + 0 = 0" and fails, while 0.06 makes 0.1 + 0.0 hold. Cross-cell records carry 0 as
    // section and row; within-column and fixed-cell records carry 0 as row.
    const std::vector<Case> cases = {
        // Within a row: two-digit row numbers, "+" between addends, STRK = row.
        {"section 1.2 row 2 sum violated",
         {{0, 2, 1, kBranchesRow1}, {0, 2, 2, {{3, 5}, {4, 2}, {5, 2}}}}, 2, "",
         {rec(0, 2, 2, "Графа 3 строка 02 =  Сумме граф (4+5) строки 02", "5 = 2+2")}},
        {"1.25 rounds to 1.2", {{0, 2, 1, {{3, 1.25}, {4, 1.2}}}}, 2, "Графа 3", {}},
        {"0.75 rounds to 0.8", {{0, 2, 1, {{3, 0.75}, {4, 0.8}}}}, 2, "Графа 3", {}},
        {"1.26 does not round to 1.2",
         {{0, 2, 1, {{3, 1.26}, {4, 1.2}}}}, 2, "Графа 3",
         {rec(0, 2, 1, "Графа 3 строка 01 =  Сумме граф (4+5) строки 01", "1 = 1+0")}},
        {"a sum is rounded after the addition",
         {{0, 2, 1, {{3, 0.1}, {4, 0.04}, {5, 0.04}}}}, 2, "Графа 3", {}},
        {"10.04 equals 10.0", {{0, 2, 1, {{3, 10.04}, {4, 10.0}}}}, 2, "Графа 3", {}},
        {"10.06 does not equal 10.0",
         {{0, 2, 1, {{3, 10.06}, {4, 10.0}}}}, 2, "Графа 3",
         {rec(0, 2, 1, "Графа 3 строка 01 =  Сумме граф (4+5) строки 01", "10 = 10+0")}},
        {"values text shows whole numbers",
         {{1, 9, 1, {{4, 2.4}, {5, 2.6}}}}, 9, "",
         {rec(1, 9, 1, "Графа 5 строка 01 <=  Графа 4 строка 01", "3 <= 2")}},
        {"a row above 9 keeps its two digits",
         {{1, 10, 9, kLarge}, {1, 10, 10, {{3, 3}, {4, 5}}}}, 10, "Графа 4 строка 10",
         {rec(1, 10, 10, "Графа 4 строка 10 <=  Графа 3 строка 10", "5 <= 3")}},
        {"a missing row is not evaluated by a within-row ratio",
         {{1, 6, 2, {{3, 9}, {4, 1}}}, {1, 6, 4, {{3, 1}, {4, 1}}}}, 6, "Графа",
         {rec(1, 6, 2, "Графа 3 строка 02 =  Сумме граф (4+5) строки 02", "9 = 1+0")}},
        {"the range ends where the table says",
         {{1, 6, 17, {{3, 9}}}}, 6, "Графа", {}},

        // Within a column: plain column numbers, STRK 0.
        {"section 1.2 column 3",
         {{0, 2, 1, {{3, 5}, {4, 5}, {6, 5}}}, {0, 2, 2, {{3, 7}}}}, 2, "Строка",
         {rec(0, 2, 0, "Строка 02 графа 3 <= Строка 01 графа 3", "7 <= 5")}},
        {"missing rows of a sum show as +0",
         {{1, 7, 1, {{4, 9}}}, {1, 7, 2, {{4, 3}}}, {1, 7, 4, {{4, 5}}}}, 7, "Строка 01",
         {rec(1, 7, 0, "Строка 01 графа 4 = Сумме строк (02+03+04+05) графы 4", "9 = 3+0+5+0")}},
        {"a missing first row of a sum",
         {{1, 7, 1, {{4, 9}}}, {1, 7, 3, {{4, 3}}}, {1, 7, 4, {{4, 5}}}}, 7, "Строка 01",
         {rec(1, 7, 0, "Строка 01 графа 4 = Сумме строк (02+03+04+05) графы 4", "9 = 0+3+5+0")}},
        {"a missing left row counts as 0: <= holds",
         {{1, 7, 1, {{3, 4}}}}, 7, "Строка 12", {}},
        {"a missing left row leaves its text empty",
         {{1, 7, 2, {{3, 1}}}, {1, 7, 3, {{3, 2}}}, {1, 7, 4, {{3, 3}}}}, 7, "Строка 01",
         {rec(1, 7, 0, "Строка 01 графа 3 = Сумме строк (02+03+04+05) графы 3", " = 1+2+3+0")}},
        {"a missing right row of one row leaves its text empty",
         {{0, 2, 2, {{5, 2}}}}, 2, "Строка",
         {rec(0, 2, 0, "Строка 02 графа 5 <= Строка 01 графа 5", "2 <= ")}},

        // Section 2.1.3: fixed cells and the cross-cell ratio.
        {"fixed cell with the Latin c and two trailing blanks",
         {{1, 5, 3, {{17, 3}}}, {1, 5, 6, {{4, 5}}}, {1, 5, 7, {{4, 3}}}, {1, 5, 8, {{4, 4}}}}, 5, "Строка ",
         {rec(1, 5, 0, "Строка 6 <= Графа 17 cтрока 03  ", "5 <= 3"),
          rec(1, 5, 0, "Строка 8 <= Графа 17 cтрока 03", "4 <= 3")}},
        {"fixed cell against section 2.1.1",
         {{3, 5, 5, {{4, 6}}}, {3, 3, 3, {{5, 5.5}}}}, 5, "Строка 5",
         {rec(3, 5, 0, "Строка 5 <= Раздел 2.1.1 графа 5 строка 03", "6 <= 6")}},
        {"fixed cell with a missing right row",
         {{1, 5, 7, {{4, 2}}}}, 5, "Строка 7",
         {rec(1, 5, 0, "Строка 7 <= Графа 17 cтрока 03", "2 <= ")}},
        {"fixed cell with a missing left row holds",
         {{1, 5, 3, {{17, 3}}}}, 5, "Строка 6", {}},
        {"cross cell rounds before adding",
         {{1, 4, 4, {{6, 0.04}}}, {1, 5, 4, {{8, 0.04}, {14, 0.1}}}}, 5, "Раздел",
         {rec(1, 0, 0, "Раздел 2.1.2 Графа 6 строка 04 + Раздел 2.1.3 Графа 8 строка 04 = Раздел 2.1.3 Графа 14 строка 04",
              "0 + 0 = 0")}},
        {"cross cell holds when the rounded cells add up",
         {{1, 4, 4, {{6, 0.06}}}, {1, 5, 4, {{8, 0.04}, {14, 0.1}}}}, 5, "Раздел", {}},
        {"cross cell with a missing cell shows 0",
         {{5, 5, 4, {{8, 5}, {4, 5}}}}, 5, "Раздел",
         {rec(5, 0, 0, "Раздел 2.1.2 Графа 6 строка 04 + Раздел 2.1.3 Графа 8 строка 04 = Раздел 2.1.3 Графа 14 строка 04",
              "0 + 5 = 0")}},

        // Sections 3.x: ">=" and their ranges.
        {"3.1.1 >= violated",
         {{0, 15, 3, {{3, 100}, {4, 10}, {6, 6}, {7, 5}}}}, 15, "Графа 4",
         {rec(0, 15, 3, "Графа 4 строка 03 >=  Сумме граф (6+7) строки 03", "10 >= 6+5")}},
        {"3.1.1 >= holds on equality",
         {{0, 15, 3, {{3, 100}, {4, 10}, {6, 6}, {7, 4}}}}, 15, "Графа 4", {}},
        {"3.1.2 >= with a missing row of the sum",
         {{0, 16, 1, {{5, 3}}}, {0, 16, 2, {{5, 2}}}}, 16, "Строка 01", {}},
        {"3.1.2 >= with the left row missing too",
         {{0, 16, 2, {{5, 2}}}}, 16, "Строка 01",
         {rec(0, 16, 0, "Строка 01 графа 5 >= Сумме строк (02+05) графы 5", " >= 2+0")}},
        {"3.3 ratio 1 leaves row 3 out",
         {{0, 18, 1, {{3, 10}}}, {0, 18, 2, {{3, 6}}}, {0, 18, 3, {{3, 5}}}, {0, 18, 4, {{3, 3}}}}, 18, "Строка", {}},
        {"3.3 ratio 1 violated",
         {{0, 18, 1, {{3, 10}}}, {0, 18, 2, {{3, 6}}}, {0, 18, 3, {{3, 5}}}, {0, 18, 4, {{3, 5}}}}, 18, "Строка",
         {rec(0, 18, 0, "Строка 01 графа 3 >= Сумме строк (02+04) графы 3", "10 >= 6+5")}},
        {"3.1.1 row 19 has only its own ratio",
         {{0, 15, 19, {{3, 4}, {4, 1}, {5, 3}, {17, 5}}}}, 15, "Графа",
         {rec(0, 15, 19, "Графа 17 строка 19 <=  Графа 3 строка 19", "5 <= 4")}},
        {"3.2 ratio 1 stops at column 16", {{0, 17, 2, {{17, 5}}}}, 17, "Строка", {}},
        {"3.3 ratio 1 stops at column 23", {{0, 18, 2, {{24, 5}}}}, 18, "Строка", {}},

        // Forms of study.
        {"each form of study records its own VO_ID",
         {{3, 10, 1, {{3, 1}, {4, 2}}}, {7, 10, 1, {{3, 1}, {4, 2}}}, {0, 10, 1, {{3, 1}, {4, 2}}}}, 10, "Графа 4",
         {rec(3, 10, 1, "Графа 4 строка 01 <=  Графа 3 строка 01", "2 <= 1"),
          rec(7, 10, 1, "Графа 4 строка 01 <=  Графа 3 строка 01", "2 <= 1")}},
        {"2.4 evaluates the full-time form only",
         {{3, 8, 1, {{3, 9}}}, {1, 8, 1, {{3, 8}}}}, 8, "Графа",
         {rec(1, 8, 1, "Графа 3 строка 01 =  Сумме граф (4+5) строки 01", "8 = 0+0")}},
        {"groups without ratios", {{1, 3, 1, {{3, 9}}}, {0, 1, 1, {{3, 9}}}}, 3, "", {}},
    };
    // Only total rows feed these cases. withName keeps the records whose rule text begins with
    // namePrefix, so an empty prefix compares them all.
    for (const auto& c : cases) {
        const auto data = makeData(c.rows);
        const Protocol found = withName(runGroup(data, c.group), c.namePrefix);
        EXPECT_EQ(found, c.expected) << c.what;
    }
}

// Group 5's fixed-cell ratios against column 17 row 03 must spell the letter before "трока 03" as
// a one-byte Latin c, because record texts are compared byte for byte.
TEST(WithinSectionChecks, TheCStrokaTextsUseTheLatinLetter) {
    const auto* table = checks::sectionTable(5);
    ASSERT_NE(table, nullptr);
    int latin = 0;
    for (const auto& r : table->ratios) {
        if (r.kind != checks::SectionRatioKind::FixedCell) continue;
        // find returns a byte offset, so pos - 1 is the byte right before the match. A Latin c
        // there is the single byte 'c', whereas a Cyrillic letter takes two bytes in UTF-8 and its
        // last byte never equals 'c'.
        const auto pos = r.piece1.find("трока 03");
        // At pos == 0 there is no byte before the match to read; ratios that do not name column 17
        // are skipped and not counted.
        if (pos == std::string::npos || pos == 0 || r.piece1.find("Графа 17") == std::string::npos) continue;
        EXPECT_EQ(r.piece1[pos - 1], 'c') << r.piece1;  // U+0063, not the Cyrillic "с"
        ++latin;
    }
    // The count pins the table to three such ratios; fewer means a text no longer matches the
    // search.
    EXPECT_EQ(latin, 3);
    // The third ratio's text keeps its two trailing blanks, the same text the fixed-cell case
    // expects in its first record.
    EXPECT_EQ(table->ratios[2].piece1, "Строка 6 <= Графа 17 c\xD1\x82рока 03  ");
}

// Records follow rows, and within a row the table order of its ratios; the within-column ratios
// come after that pass over the rows. Every ratio here fails, so each one shows. Row 1 has column
// 3 at 1 against 0+0 and column 6 at 1 against a column 5 with no value, and row 2's column 3 (2)
// exceeds row 1's (1).
TEST(WithinSectionChecks, ARangeIsOnePassOverItsRatios) {
    // Section 1.2: ratios 1 and 2 share rows 1–3; ratio 3 runs over columns.
    const auto data = makeData({{0, 2, 1, {{3, 1}, {6, 1}}}, {0, 2, 2, {{3, 2}, {6, 1}}}, {0, 2, 3, {{3, 1}, {6, 1}}}});
    EXPECT_EQ(names(runGroup(data, 2)), (std::vector<std::string>{
                                            "Графа 3 строка 01 =  Сумме граф (4+5) строки 01",
                                            "Графа 6 строка 01 <=  Графа 5 строка 01",
                                            "Графа 3 строка 02 =  Сумме граф (4+5) строки 02",
                                            "Графа 6 строка 02 <=  Графа 5 строка 02",
                                            "Графа 3 строка 03 =  Сумме граф (4+5) строки 03",
                                            "Графа 6 строка 03 <=  Графа 5 строка 03",
                                            "Строка 02 графа 3 <= Строка 01 графа 3",
                                        }));
    // Section 2.2: the four within-column ratios share columns 3–5.
    const auto movement = makeData({{1, 6, 1, {{3, 1}, {4, 1}, {5, 1}}}, {1, 6, 7, {{3, 1}, {4, 1}, {5, 1}}},
                                    {1, 6, 13, {{3, 1}, {4, 1}, {5, 1}}}, {1, 6, 14, {{3, 2}, {4, 2}, {5, 2}}}});
    // Every ratio fails here. Rows 01 and 07 hold 1 against sums of missing rows, row 13 holds 1
    // against a missing row 12, and row 14 holds 2 against row 13's 1, so all twelve records
    // appear.
    const auto found = withName(runGroup(movement, 6), "Строка");
    std::vector<std::string> expected;
    // The expected order goes column by column: the four ratios for column 3, then for 4, then for
    // 5.
    for (const char* c : {"3", "4", "5"}) {
        expected.push_back(std::string("Строка 01 графа ") + c + " = Сумме строк (02+03+04+05+06) графы " + c);
        expected.push_back(std::string("Строка 07 графа ") + c + " = Сумме строк (08+09+10+11+12+15+16) графы " + c);
        expected.push_back(std::string("Строка 13 графа ") + c + " <= Строка 12 графа " + c);
        expected.push_back(std::string("Строка 14 графа ") + c + " <= Строка 13 графа " + c);
    }
    EXPECT_EQ(names(found), expected);
}

// With no rows at all, no group from 0 to 18 reports anything, not even the ratios that report a
// missing row when the other side has figures.
TEST(WithinSectionChecks, NoFiguresNoRecords) {
    const auto data = makeData({});
    for (int g = 0; g <= 18; ++g) EXPECT_TRUE(runGroup(data, g).empty()) << g;
}
