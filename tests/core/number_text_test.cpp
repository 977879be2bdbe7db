/*
 * Checks the two ways a number is shown to a user. formatValue uses a general format with a comma
 * for the decimal point and an exponent for large or tiny values. formatWithMask rounds to the
 * places its mask gives. Any non-finite value becomes "#ЧИСЛО!".
 */
#include "core/platform/number_text.h"

#include <gtest/gtest.h>

#include <limits>

using kmt3::formatValue;
using kmt3::formatWithMask;

TEST(NumberText, ValueTextIsGeneralFormatWithComma) {
    const std::vector<std::pair<double, const char*>> cases = {
        {0, "0"},     {-0.0, "0"},  {12, "12"},      {12.5, "12,5"},   {0.5, "0,5"},
        {-3, "-3"},   {1e20, "1E20"}, {1e-5, "1E-5"}, {123456789012345, "123456789012345"},
        {0.1 + 0.2, "0,3"}, {999999999999999, "999999999999999"}, {-999999999999999, "-999999999999999"},
        {1e15, "1E15"},     {-1e15, "-1E15"},
    };
    // -0.0 prints as 0, and 0.1 + 0.2 as 0,3. Numbers below 1e15 stay plain, while 1e15 itself
    // switches to the exponent form.
    for (const auto& [v, text] : cases) EXPECT_EQ(formatValue(v), text) << v;
}

TEST(NumberText, MaskRoundsHalvesAwayFromZeroOnTheDecimalForm) {
    struct Case {
        double value;
        const char* mask;
        const char* text;
    };
    // 2.675 lies just below 2.675 in binary, yet it gives 2,68, so rounding works on the decimal
    // form; an empty mask gives the formatValue text.
    const std::vector<Case> cases = {
        {12.34, "0.0", "12,3"}, {12.35, "0.0", "12,4"}, {12.34, "0", "12"},  {12.5, "0", "13"},
        {0.5, "0", "1"},        {2.675, "0.00", "2,68"}, {9.96, "0.0", "10,0"}, {99.5, "0", "100"},
        {0, "0.0", "0,0"},      {0.04, "0.0", "0,0"},   {0.05, "0.0", "0,1"},   {-2.5, "0", "-3"},
        {-0.04, "0.0", "0,0"},  {7, "", "7"},           {7.25, "", "7,25"},    {1234567, "0", "1234567"},
        {-3, "0.0", "-3,0"},    {-0.0, "0.0", "0,0"},   {999999999999999, "0.00", "999999999999999,00"},
        {1e15, "0", "1000000000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatWithMask(c.value, c.mask), c.text) << c.value << " " << c.mask;
}

TEST(NumberText, AValueThatIsNotFiniteShowsAsAnErrorUnderEveryMask) {
    const double inf = std::numeric_limits<double>::infinity();
    for (const double v : {inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(formatValue(v), "#ЧИСЛО!") << v;
        for (const char* mask : {"", "0", "0.0", "0.00"}) EXPECT_EQ(formatWithMask(v, mask), "#ЧИСЛО!") << v << mask;
    }
}
