// The ratios between the columns of one speciality row.

#include "checks_fixture.h"

#include <gtest/gtest.h>

using namespace kmt3;
using namespace kmt3::test;
using checks::Protocol;

namespace {

// Columns 4 to 11 of one admission row, set so that the row passes group 3: column 5 (10) is at
// most column 4 (12) and equals columns 8 to 11, 4+3+2+1. The failing cases each break one ratio
// through with().
const Values kAdmissionRow = {{4, 12}, {5, 10}, {6, 6}, {7, 4}, {8, 4}, {9, 3}, {10, 2}, {11, 1}};

// Takes the row by value, so the shared row stays as it is and only the copy has the one column
// changed. For example, column 4 set to 9 leaves column 5 (10) above it.
Values with(Values v, int column, double value) {
    v[column] = value;
    return v;
}

}  // namespace

// Each case gives speciality rows, the group to run and the records expected. A row's first,
// second, third and last fields reappear as the first, second, third and last arguments of rec().
// The ordering case shows records sorted by the first field, then the row, then that last number:
// inputs (1, row 2, 902), (1, 1, 903), (1, 1, 901), (3, 1, 900) come out as 901, 903, 902, 900.
TEST(SpecialityChecks, EvaluateAsTheFormPrescribes) {
    struct Case {
        const char* what;
        std::vector<SpecRow> rows;
        int group;
        Protocol expected;
    };
    const std::vector<Case> cases = {
        {"2.1.1 row that passes", {{1, 3, 1, 501, kAdmissionRow}}, 3, {}},
        {"2.1.1 ratio 3 violated",
         {{1, 3, 1, 501, with(kAdmissionRow, 4, 9)}}, 3,
         {rec(1, 3, 1, "Графа 5 строка 01 <=  Графа 4 строка 01", "10 <= 9", 501)}},
        {"2.1.1 sums joined by + without blanks",
         {{5, 3, 2, 502, with(kAdmissionRow, 11, 2)}}, 3,
         {rec(5, 3, 2, "Графа 5 строка 02 =  Сумме граф (8+9+10+11) строки 02", "10 = 4+3+2+2", 502)}},
        {"2.1.3 ratio 10 rounds both sides",
         {{1, 5, 1, 601, {{4, 5.04}, {8, 5.04}, {9, 2.5}, {10, 2.5}}}}, 5, {}},
        {"2.1.3 several ratios of one row, in table order",
         {{3, 5, 2, 601, {{4, 2}, {8, 2}, {9, 2}, {11, 3}, {13, 3}, {18, 1}}}}, 5,
         {rec(3, 5, 2, "Графа 11 строка 02 <=  Графа 8 строка 02", "3 <= 2", 601),
          rec(3, 5, 2, "Графа 13 строка 02 <=  Графа 8 строка 02", "3 <= 2", 601),
          rec(3, 5, 2, "Графа 18 строка 02 <=  Графа 17 строка 02", "1 <= 0", 601)}},
        {"2.8 is checked for full-time only",
         {{3, 12, 1, 701, {{4, 9}}}, {1, 12, 2, 701, {{4, 9}, {7, 9}, {8, 10}}}}, 12,
         {rec(1, 12, 2, "Графа 8 строка 02 <=  Графа 7 строка 02", "10 <= 9", 701)}},
        {"2.9 row 4 reads 04 in both places",
         {{7, 13, 4, 801, {{8, 1}, {9, 2}}}}, 13,
         {rec(7, 13, 4, "Графа 9 строка 04 <=  Графа 8 строка 04", "2 <= 1", 801)}},
        {"every speciality row gives its own record, in order",
         {{1, 4, 2, 902, {{6, 1}, {4, 1}, {7, 1}, {9, 2}}}, {1, 4, 1, 903, {{6, 1}, {4, 1}, {7, 1}, {9, 2}}},
          {1, 4, 1, 901, {{6, 1}, {4, 1}, {7, 1}, {9, 2}}}, {3, 4, 1, 900, {{6, 1}, {4, 1}, {7, 1}, {9, 2}}}},
         4,
         {rec(1, 4, 1, "Графа 9 строка 01 <=  Графа 6 строка 01", "2 <= 1", 901),
          rec(1, 4, 1, "Графа 9 строка 01 <=  Графа 6 строка 01", "2 <= 1", 903),
          rec(1, 4, 2, "Графа 9 строка 02 <=  Графа 6 строка 02", "2 <= 1", 902),
          rec(3, 4, 1, "Графа 9 строка 01 <=  Графа 6 строка 01", "2 <= 1", 900)}},
        {"rows of another section are not this group's", {{1, 3, 1, 501, with(kAdmissionRow, 4, 9)}}, 4, {}},
        {"a group without a family", {{1, 6, 1, 501, {{3, 1}}}}, 6, {}},
    };
    // No total rows are given, so only the speciality rows feed the group; what names the case
    // that fails.
    for (const auto& c : cases) EXPECT_EQ(runSpecialityGroup(makeData({}, c.rows), c.group), c.expected) << c.what;
}

TEST(CheckRun, GroupsInOrderAcrossSectionsWithinSectionsThenSpecialities) {
    const auto data = makeData(
        {{0, 15, 2, {{3, 5}}},                         // group 0 (ratio 1) and group 15
         {0, 2, 1, {{3, 1}}},                          // group 2
         {1, 14, 1, {{3, 0}, {4, 1}}}},                // group 14
        {{1, 3, 1, 501, with(kAdmissionRow, 4, 9)}});  // speciality group 3
    const Protocol found = checks::evaluateChecks(data, kInstitution, kForm);
    std::vector<int> sections;
    // Consecutive records of one section collapse into one entry. The list equals {0, 2, 14, 15,
    // 3} only when each group's records lie together and the groups come in that order: the
    // total-row groups ascending, then the speciality group.
    for (const auto& r : found)
        if (sections.empty() || sections.back() != r.section) sections.push_back(r.section);
    EXPECT_EQ(sections, (std::vector<int>{0, 2, 14, 15, 3}));
    // The speciality group runs last, so the final record carries the speciality row's 501.
    EXPECT_EQ(found.back().dicVal, 501);
}
