// Locked and shaded cells: T_Cell_ReadOnly of built pages and the row rules
// of the fixed pages.

#include "core/entry/read_only_cells.h"
#include "core/entry/row_rules.h"
#include "core/form/form_description.h"
#include "entry_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kmt3;
using namespace kmt3::entry;

namespace {

TEST(ReadOnlyCells, AListedCellIsLockedAndItsNeighboursAreNot) {
    test::EntryDb f;
    f.db.exec("INSERT INTO T_Cell_ReadOnly (ID_Form, ID_Section, ID_Row, ID_Col) VALUES (22, 6, 2, 4), (22, 7, 1, 5)");
    const auto form = form::FormDescription::load(f.db, 22);
    const auto& cells = form.readOnlyCells(6);
    EXPECT_TRUE(isReadOnlyCell(cells, 2, 4));
    EXPECT_FALSE(isReadOnlyCell(cells, 2, 5));  // next column of the same row
    EXPECT_FALSE(isReadOnlyCell(cells, 1, 4));  // same column of another row
    EXPECT_FALSE(isReadOnlyCell(cells, 1, 5));  // locked in another section only
    EXPECT_FALSE(isReadOnlyCell(form.readOnlyCells(8), 2, 4));
}

struct RuleCase {
    int section;
    FixedGrid grid;
    int row;
    int column;
    CellRule rule;
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << "section " << c.section << (c.grid == FixedGrid::Totals ? " totals" : " speciality") << " row " << c.row
        << " GR" << c.column;
}

class FixedPageRule : public testing::TestWithParam<RuleCase> {};

TEST_P(FixedPageRule, ShadesShowsXAndLocks) {
    const auto& c = GetParam();
    const CellRule r = fixedPageCellRule(c.section, c.grid, c.row, c.column);
    EXPECT_EQ(r.shaded, c.rule.shaded);
    EXPECT_EQ(r.showX, c.rule.showX);
    EXPECT_EQ(r.locked, c.rule.locked);
}

constexpr auto T = FixedGrid::Totals;
constexpr auto S = FixedGrid::Speciality;
constexpr CellRule kOpen{false, false, false};
constexpr CellRule kShadedLocked{true, false, true};
constexpr CellRule kX{true, true, true};
constexpr CellRule kLocked{false, false, true};

INSTANTIATE_TEST_SUITE_P(
    Cases, FixedPageRule,
    testing::Values(
        // 2.1.1: rows 01-05 shaded, nothing typed
        RuleCase{3, T, 1, 4, kShadedLocked}, RuleCase{3, T, 5, 11, kShadedLocked}, RuleCase{3, T, 6, 4, kLocked},
        // 2.1.2: rows 01-03 computed; row 04 takes GR4-GR6 only
        RuleCase{4, T, 2, 5, kShadedLocked}, RuleCase{4, T, 4, 4, kOpen}, RuleCase{4, T, 4, 6, kOpen},
        RuleCase{4, T, 4, 7, kX}, RuleCase{4, T, 4, 11, kX}, RuleCase{4, T, 5, 4, kLocked},
        RuleCase{4, T, 4, 12, kLocked},  // not a column of the grid
        // 2.1.3: row 04 takes GR4-GR8 and GR14 only
        RuleCase{5, T, 3, 14, kShadedLocked}, RuleCase{5, T, 4, 4, kOpen}, RuleCase{5, T, 4, 8, kOpen},
        RuleCase{5, T, 4, 9, kX}, RuleCase{5, T, 4, 13, kX}, RuleCase{5, T, 4, 14, kOpen},
        RuleCase{5, T, 4, 15, kX}, RuleCase{5, T, 4, 24, kX}, RuleCase{5, T, 6, 4, kLocked},
        // 2.8: rows 01-03 computed, rows 04-06 typed, others locked
        RuleCase{12, T, 1, 4, kShadedLocked}, RuleCase{12, T, 3, 15, kShadedLocked}, RuleCase{12, T, 4, 4, kOpen},
        RuleCase{12, T, 6, 15, kOpen}, RuleCase{12, T, 7, 4, kLocked},
        // 2.9: rows 02, 04, 05 computed, 01, 03, 06 typed, others locked
        RuleCase{13, T, 1, 4, kOpen}, RuleCase{13, T, 2, 4, kShadedLocked}, RuleCase{13, T, 3, 9, kOpen},
        RuleCase{13, T, 4, 6, kShadedLocked}, RuleCase{13, T, 5, 9, kShadedLocked}, RuleCase{13, T, 6, 5, kOpen},
        RuleCase{13, T, 7, 4, kLocked}, RuleCase{13, T, 0, 4, kLocked},
        // speciality grids: only GR14 of 2.1.3 is closed
        RuleCase{5, S, 1, 14, kX}, RuleCase{5, S, 2, 13, kOpen}, RuleCase{5, S, 1, 15, kOpen},
        RuleCase{3, S, 1, 4, kOpen}, RuleCase{4, S, 2, 11, kOpen}, RuleCase{12, S, 1, 15, kOpen},
        RuleCase{13, S, 5, 9, kOpen}));

TEST(FixedPageRule, RowsComputedFromSpecialityRowsAreNeverTyped) {
    const std::map<int, std::vector<int>> computed = {
        {3, {1, 2, 3}}, {4, {1, 2, 3}}, {5, {1, 2, 3}}, {12, {1, 2, 3}}, {13, {2, 4, 5}}};
    for (const auto& [section, rows] : computed)
        for (const int row : rows)
            for (const int column : fixedPageValueColumns(section))
                EXPECT_TRUE(fixedPageCellRule(section, FixedGrid::Totals, row, column).locked)
                    << "section " << section << " row " << row << " GR" << column;
}

TEST(FixedPageRule, OnlyTheFiveFixedPagesHaveRowRules) {
    EXPECT_THROW(fixedPageCellRule(6, FixedGrid::Totals, 1, 4), std::invalid_argument);
    EXPECT_TRUE(fixedPageValueColumns(6).empty());
    EXPECT_EQ(fixedPageValueColumns(13), (std::vector<int>{4, 5, 6, 7, 8, 9}));
}

TEST(FixedPageRule, FooterOfGr14In213ShowsX) {
    EXPECT_TRUE(specialityFooterShowsX(5, 14));
    EXPECT_FALSE(specialityFooterShowsX(5, 13));
    EXPECT_FALSE(specialityFooterShowsX(4, 14));
}

TEST(FixedPageRule, PrintedRowNumberIsReadAsAnInteger) {
    EXPECT_EQ(printedRowNumber("04"), 4);
    EXPECT_EQ(printedRowNumber("12"), 12);
    EXPECT_EQ(printedRowNumber(""), 0);
    EXPECT_EQ(printedRowNumber("1а"), 0);
}

}  // namespace
