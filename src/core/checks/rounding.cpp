#include "core/checks/rounding.h"

#include <cmath>
#include <cstdio>

namespace kmt3::checks {

namespace {

long double roundHalfEvenAnyValue(long double x) {
    const long double f = std::floor(x);
    const long double d = x - f;
    if (d > 0.5L) return f + 1;
    if (d < 0.5L) return f;
    // An exact tie (or not a finite number, which stays as it is).
    if (!std::isfinite(x)) return x;
    return std::fmod(f, 2.0L) == 0 ? f : f + 1;
}

// The same through whole numbers of 64 bits, which every count of tenths of
// the form fits: the check run rounds every operand, and the extended
// precision floor and remainder cost several times more.
long double roundHalfEven(long double x) {
    if (!(std::fabs(x) < 0x1p62L)) return roundHalfEvenAnyValue(x);
    auto f = static_cast<long long>(x);  // towards zero
    if (static_cast<long double>(f) > x) --f;
    const long double d = x - static_cast<long double>(f);  // exact
    if (d > 0.5L) ++f;
    else if (d == 0.5L && f % 2 != 0) ++f;
    return static_cast<long double>(f);
}

std::string wholeText(long double r) {
    if (r == 0 || std::isnan(r)) return "0";  // no "-0"
    if (std::fabs(r) < 1e18L) return std::to_string(static_cast<long long>(r));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0Lf", r);
    return buf;
}

}  // namespace

long double roundTenths(long double value) { return roundHalfEven(value * 10.0L); }

std::string wholeNumberText(long double value) { return wholeText(std::round(value)); }

std::string wholeNumberTextEven(long double value) { return wholeText(roundHalfEven(value)); }

}  // namespace kmt3::checks
