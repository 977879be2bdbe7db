#pragma once

#include <string>

namespace kmt3::checks {

// The form's check arithmetic. Operands are compared as whole counts of
// tenths: value×10 rounded to the nearest whole number, ties to the even one,
// computed in extended precision. The count is held as a whole long double
// (exact far beyond any figure of the form), so counts of separately rounded
// addends add exactly and compare without tolerance.
long double roundTenths(long double value);

// A value as the values text of a violation shows it: a whole number, halves
// away from zero, no grouping, a minus sign when negative ("13" for 12.6).
std::string wholeNumberText(long double value);

// The same with ties to the even number (the terms of the balance ratio of
// section 2.2: 2.5 is shown as 2).
std::string wholeNumberTextEven(long double value);

}  // namespace kmt3::checks
