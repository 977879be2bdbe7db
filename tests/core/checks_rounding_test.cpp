#include "core/checks/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace kmt3::checks;

TEST(CheckRounding, TenthsRoundHalfToEvenInExtendedPrecision) {
    struct Case {
        double value;
        long double tenths;
    };
    const Case cases[] = {
        {10.04, 100}, {10.0, 100}, {10.06, 101},  // 10.04 ~ 10.0, 10.06 not
        {2.25, 22},   {2.2, 22},   {2.75, 28},   {2.8, 28},  // exact ties go to the even tenth
        {1.25, 12},   {1.2, 12},   {0.75, 8},    {1.26, 13},
        {0.15, 1},    // 0.15 is stored just below the tie
        {-2.25, -22}, {-2.75, -28}, {-0.04, 0},
        {0, 0},       {12.6, 126}, {1e17, 1e18},
    };
    for (const auto& c : cases) EXPECT_EQ(roundTenths(c.value), c.tenths) << c.value;
}

TEST(CheckRounding, ExactTiesGoToTheEvenCountAtEverySignAndSize) {
    // m / 4 with m odd is a double whose tenths (2.5 m) lie exactly halfway
    // between two whole counts: the even one is taken.
    std::vector<long long> odd;
    for (long long m = -41; m <= 41; m += 2) odd.push_back(m);
    for (const long long big : {1LL << 40, 1LL << 50, (1LL << 52) - 2}) {
        odd.push_back(big + 1);
        odd.push_back(-big - 1);
    }
    for (const long long m : odd) {
        const long long below = (5 * m - 1) / 2;  // 5 m is odd: the whole count just below the tenths
        const long long even = below % 2 == 0 ? below : below + 1;
        EXPECT_EQ(roundTenths(static_cast<double>(m) / 4), static_cast<long double>(even)) << m << "/4";
    }
}

TEST(CheckRounding, WholeCountsAndValuesThatAreNotNumbersStayAsTheyAre) {
    // Around 2^62 tenths and beyond every double is a whole number of tenths.
    for (const double v : {4.6e17, 4.7e17, 1e18, 1e300}) {
        EXPECT_EQ(roundTenths(v), static_cast<long double>(v) * 10) << v;
        EXPECT_EQ(roundTenths(-v), -static_cast<long double>(v) * 10) << v;
    }
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(roundTenths(inf), static_cast<long double>(inf));
    EXPECT_EQ(roundTenths(-inf), -static_cast<long double>(inf));
    EXPECT_TRUE(std::isnan(roundTenths(std::numeric_limits<double>::quiet_NaN())));
}

TEST(CheckRounding, SeparatelyRoundedAddendsAddExactly) {
    // 0.04 + 0.04 as one sum is 0.1; each addend alone is 0.0.
    EXPECT_EQ(roundTenths(0.04L + 0.04L), roundTenths(0.1));
    EXPECT_NE(roundTenths(0.04) + roundTenths(0.04), roundTenths(0.1));
    // Tenths of many addends add without drift.
    long double sum = 0;
    for (int i = 0; i < 1000; ++i) sum += roundTenths(0.1);
    EXPECT_EQ(sum, roundTenths(100.0));
}

TEST(CheckRounding, ValuesTextIsAWholeNumber) {
    struct Case {
        long double value;
        const char* halvesAway;
        const char* tiesEven;
    };
    const Case cases[] = {
        {12.6L, "13", "13"},  {12, "12", "12"},   {2.5L, "3", "2"},     {3.5L, "4", "4"},
        {-2.5L, "-3", "-2"},  {-7.2L, "-7", "-7"}, {0.4L, "0", "0"},    {-0.4L, "0", "0"},
        {1234567, "1234567", "1234567"},          {1e15L, "1000000000000000", "1000000000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wholeNumberText(c.value), c.halvesAway) << static_cast<double>(c.value);
        EXPECT_EQ(wholeNumberTextEven(c.value), c.tiesEven) << static_cast<double>(c.value);
    }
}
