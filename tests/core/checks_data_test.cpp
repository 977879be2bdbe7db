// The figures one check run reads: the keyed lookup of the total rows and the
// speciality rows of a section in order, for the keys the form uses and for
// any other key a database edited by hand may hold.

#include "checks_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

using namespace kmt3;
using namespace kmt3::test;

namespace {

using Key = std::tuple<int, int, int>;  // form of study, section, row

}  // namespace

TEST(CheckData, EveryTotalRowIsFoundByItsKeyAndNoOtherKeyFindsOne) {
    // Keys of the form, at the edges of their ranges, and keys no form has.
    const std::vector<Key> keys = {
        {0, 1, 1},  {1, 3, 2},   {7, 18, 22},  {7, 18, 31}, {0, 0, 0},   {1, 18, 32},  {1, 19, 1},
        {8, 2, 1},  {2, 6, 1},   {-1, 2, 1},   {1, -3, 4},  {1, 2, -5},  {1, 2, 1000}, {100000, 1, 1},
        {5, 11, 7}, {3, 100, 3}, {1, 18, 31},
    };
    std::vector<TotalRow> rows;
    // Given out of order: the lookup does not depend on the order read.
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        const auto [vo, section, row] = *it;
        rows.push_back({vo, section, row, {{3, vo * 1e6 + section * 1e3 + row}}});
    }
    const checks::CheckData data = makeData(rows);
    for (const auto& [vo, section, row] : keys) {
        const checks::CheckRow* found = data.find(vo, section, row);
        ASSERT_NE(found, nullptr) << vo << " " << section << " " << row;
        EXPECT_EQ(std::tie(found->vo, found->section, found->row), std::tie(vo, section, row));
        EXPECT_EQ(found->value(3), vo * 1e6 + section * 1e3 + row);
        // The neighbours of a key in every direction hold no row.
        for (const Key& near : {Key{vo + 1, section, row}, Key{vo, section + 1, row}, Key{vo, section, row + 1},
                                Key{vo - 1, section, row}, Key{vo, section - 1, row}, Key{vo, section, row - 1}}) {
            if (std::find(keys.begin(), keys.end(), near) != keys.end()) continue;
            EXPECT_EQ(data.find(std::get<0>(near), std::get<1>(near), std::get<2>(near)), nullptr)
                << std::get<0>(near) << " " << std::get<1>(near) << " " << std::get<2>(near);
        }
    }
    EXPECT_EQ(makeData({}).find(1, 3, 1), nullptr);
}

TEST(CheckData, OfTwoRowsWithOneKeyTheFirstReadIsFound) {
    for (const Key& key : {Key{1, 3, 1}, Key{9, 40, 50}}) {
        const auto [vo, section, row] = key;
        const checks::CheckData data = makeData({{vo, section, row, {{3, 1}}}, {1, 4, 1, {}}, {vo, section, row, {{3, 2}}}});
        ASSERT_NE(data.find(vo, section, row), nullptr);
        EXPECT_EQ(data.find(vo, section, row)->value(3), 1) << vo << " " << section << " " << row;
    }
}

TEST(CheckData, TheSpecialityRowsOfASectionComeInOrderOfRowAndDictionaryValue) {
    const checks::CheckData data = makeData(
        {}, {{1, 3, 2, 501, {{4, 1}}},
             {1, 3, 1, 700, {}},
             {3, 3, 1, 501, {}},
             {1, 3, 1, 502, {}},
             {1, 4, 1, 501, {}},
             {1, 3, 2, 501, {{4, 2}}}});  // one key twice: kept in the order read
    std::vector<std::tuple<int, int, double>> got;
    for (const auto& r : data.specialityRows(1, 3)) got.emplace_back(r.row, r.dicVal, r.value(4));
    EXPECT_EQ(got, (std::vector<std::tuple<int, int, double>>{{1, 502, 0}, {1, 700, 0}, {2, 501, 1}, {2, 501, 2}}));
    EXPECT_EQ(data.specialityRows(3, 3).size(), 1u);
    EXPECT_EQ(data.specialityRows(1, 4).size(), 1u);
    EXPECT_TRUE(data.specialityRows(5, 3).empty());
}

TEST(CheckData, TheMemoryOfOneLoadIsHandedOnEmptyAndALargeOneIsNotKept) {
    while (checks::CheckData::rowStorage().capacity() != 0) {
    }
    { const checks::CheckData data = makeData({{1, 3, 1, {{3, 1}}}, {1, 3, 2, {}}}, {{1, 3, 1, 501, {}}}); }
    for (int i = 0; i < 2; ++i) {
        const std::vector<checks::CheckRow> rows = checks::CheckData::rowStorage();
        EXPECT_TRUE(rows.empty());
        EXPECT_GT(rows.capacity(), 0u);
    }
    EXPECT_EQ(checks::CheckData::rowStorage().capacity(), 0u);
    // The rows of a database edited by hand beyond any form are let go.
    { const checks::CheckData data(std::vector<checks::CheckRow>(5000), {}); }
    EXPECT_EQ(checks::CheckData::rowStorage().capacity(), 0u);
}
