// Locked and shaded cells, as the form description lists them: the cells of
// built pages that the form does not ask for, and on the designed pages the
// rows computed from speciality rows.

#include "core/form/fields.h"
#include "core/form/form_description.h"
#include "entry_fixture.h"

#include <gtest/gtest.h>

using namespace kmt3;

namespace {

TEST(LockedCells, AListedCellIsLockedAndItsNeighboursAreNot) {
    test::EntryDb f;
    f.db.exec("INSERT INTO T_Cell_ReadOnly (ID_Form, ID_Section, ID_Row, ID_Col) VALUES (22, 6, 2, 4), (22, 7, 1, 5)");
    const auto form = form::FormDescription::load(f.db, 22);
    ASSERT_NE(form.lockedCell(6, 2, 4, false), nullptr);
    EXPECT_FALSE(form.lockedCell(6, 2, 4, false)->showValue);  // "X"
    EXPECT_EQ(form.lockedCell(6, 2, 5, false), nullptr);  // next column of the same row
    EXPECT_EQ(form.lockedCell(6, 1, 4, false), nullptr);  // same column of another row
    EXPECT_EQ(form.lockedCell(6, 1, 5, false), nullptr);  // locked in another section only
    EXPECT_EQ(form.lockedCell(6, 2, 4, true), nullptr);   // not the speciality rows of the row
}

enum class Grid { Totals, Speciality };
enum class Rule { Open, ShadedValue, X };

struct RuleCase {
    int section;
    Grid grid;
    int row;
    int column;  // GRn
    Rule rule;
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << "section " << c.section << (c.grid == Grid::Totals ? " totals" : " speciality") << " row " << c.row
        << " GR" << c.column;
}

const form::FormDescription& bundled() {
    static const form::FormDescription d = [] {
        test::EntryDb f;
        return form::FormDescription::load(f.db, 22);
    }();
    return d;
}

Rule ruleOf(const form::FormDescription& d, const RuleCase& c) {
    for (const auto& col : d.columns(c.section))
        if (form::valueColumnNumber(col.field) == c.column) {
            const auto* cell = d.lockedCell(c.section, c.row, col.num, c.grid == Grid::Speciality);
            return cell == nullptr ? Rule::Open : cell->showValue ? Rule::ShadedValue : Rule::X;
        }
    ADD_FAILURE() << "GR" << c.column << " is not a column of section " << c.section;
    return Rule::Open;
}

class DesignedPageRule : public testing::TestWithParam<RuleCase> {};

TEST_P(DesignedPageRule, ShadesShowsXAndLocks) {
    const auto& c = GetParam();
    EXPECT_EQ(ruleOf(bundled(), c), c.rule);
}

constexpr auto T = Grid::Totals;
constexpr auto S = Grid::Speciality;
constexpr auto kOpen = Rule::Open;
constexpr auto kComputed = Rule::ShadedValue;
constexpr auto kX = Rule::X;

INSTANTIATE_TEST_SUITE_P(
    Cases, DesignedPageRule,
    testing::Values(
        // 2.1.1: every total row is computed
        RuleCase{3, T, 1, 4, kComputed}, RuleCase{3, T, 3, 11, kComputed},
        // 2.1.2: rows 01-03 computed; row 04 takes GR4-GR6 only
        RuleCase{4, T, 2, 5, kComputed}, RuleCase{4, T, 4, 4, kOpen}, RuleCase{4, T, 4, 6, kOpen},
        RuleCase{4, T, 4, 7, kX}, RuleCase{4, T, 4, 11, kX},
        // 2.1.3: row 04 takes GR4-GR8 and GR14 only
        RuleCase{5, T, 3, 14, kComputed}, RuleCase{5, T, 4, 4, kOpen}, RuleCase{5, T, 4, 8, kOpen},
        RuleCase{5, T, 4, 9, kX}, RuleCase{5, T, 4, 13, kX}, RuleCase{5, T, 4, 14, kOpen},
        RuleCase{5, T, 4, 15, kX}, RuleCase{5, T, 4, 24, kX},
        // 2.8: rows 01-03 computed, rows 04-06 typed
        RuleCase{12, T, 1, 4, kComputed}, RuleCase{12, T, 3, 15, kComputed}, RuleCase{12, T, 4, 4, kOpen},
        RuleCase{12, T, 6, 15, kOpen},
        // 2.9: rows 02, 04, 05 computed, 01, 03, 06 typed
        RuleCase{13, T, 1, 4, kOpen}, RuleCase{13, T, 2, 4, kComputed}, RuleCase{13, T, 3, 9, kOpen},
        RuleCase{13, T, 4, 6, kComputed}, RuleCase{13, T, 5, 9, kComputed}, RuleCase{13, T, 6, 5, kOpen},
        // speciality grids: only GR14 of 2.1.3 is closed
        RuleCase{5, S, 1, 14, kX}, RuleCase{5, S, 2, 14, kX}, RuleCase{5, S, 2, 13, kOpen},
        RuleCase{5, S, 1, 15, kOpen}, RuleCase{3, S, 1, 4, kOpen}, RuleCase{4, S, 2, 11, kOpen},
        RuleCase{12, S, 1, 15, kOpen}, RuleCase{13, S, 5, 9, kOpen}));

TEST(DesignedPageRule, RowsComputedFromSpecialityRowsAreNeverTyped) {
    const auto& d = bundled();
    for (const auto& section : d.sections()) {
        if (!section.designed()) continue;
        // The rows the totals recomputation rebuilds.
        const std::vector<int> rows = section.id == 13 ? std::vector<int>{2, 4, 5} : std::vector<int>{1, 2, 3};
        for (const int row : rows)
            for (const auto& col : d.columns(section.id)) {
                if (col.type != form::ColumnType::Value) continue;
                EXPECT_NE(d.lockedCell(section.id, row, col.num, false), nullptr)
                    << "section " << section.id << " row " << row << " " << col.field;
            }
    }
}

}  // namespace
