#include "core/platform/number_text.h"

#include <cstdio>
#include <cmath>
#include <cstdlib>

namespace kmt3 {

std::string formatValue(double value) {
    if (!std::isfinite(value)) return kNotFiniteText;
    if (value == 0) return "0";  // also -0
    // A whole number of fewer than 16 digits, as most figures are: what
    // "%.15G" writes for it, without the formatter.
    if (std::fabs(value) < 1e15 && std::trunc(value) == value) return std::to_string(static_cast<long long>(value));
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15G", value);
    std::string text(buf);
    std::string mantissa = text, exponent;
    if (const auto e = text.find('E'); e != std::string::npos) {
        mantissa = text.substr(0, e);
        const int exp = std::atoi(text.c_str() + e + 1);
        exponent = "E" + std::to_string(exp);
    }
    for (char& c : mantissa)
        if (c == '.') c = ',';
    return mantissa + exponent;
}

int maskDecimals(std::string_view mask) {
    if (mask.empty()) return -1;
    const auto dot = mask.find('.');
    if (dot == std::string_view::npos) return 0;
    int n = 0;
    for (std::size_t i = dot + 1; i < mask.size() && (mask[i] == '0' || mask[i] == '#'); ++i) ++n;
    return n;
}

std::string formatWithMask(double value, std::string_view mask) {
    if (!std::isfinite(value)) return kNotFiniteText;
    const int decimals = maskDecimals(mask);
    if (decimals < 0) return formatValue(value);
    // A whole number of fewer than 16 digits has nothing to round: its
    // digits, and the decimals as zeros.
    if (value != 0 && std::fabs(value) < 1e15 && std::trunc(value) == value) {
        std::string text = std::to_string(static_cast<long long>(value));
        if (decimals > 0) text += "," + std::string(static_cast<std::size_t>(decimals), '0');
        return text;
    }
    // Round the value's 15-digit decimal form, not its binary one, so that
    // 2,675 shows as 2,68 under "0.00", as a user who typed it expects.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    const std::string text(buf);
    const bool negative = text[0] == '-';
    const std::size_t start = negative ? 1 : 0;
    std::string digits;
    digits += text[start];
    const std::size_t e = text.find('e');
    digits += text.substr(start + 2, e - start - 2);
    int exponent = std::atoi(text.c_str() + e + 1);  // value = d.ddd… × 10^exponent
    int keep = exponent + 1 + decimals;              // significant digits to keep
    if (keep < 0) {
        digits = "0";
        exponent = 0;
        keep = 1;
    } else if (keep < static_cast<int>(digits.size())) {
        const bool up = digits[static_cast<std::size_t>(keep)] >= '5';
        digits.resize(static_cast<std::size_t>(keep));
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
            if (i >= 0) {
                ++digits[static_cast<std::size_t>(i)];
            } else {
                digits.insert(digits.begin(), '1');
                ++exponent;
            }
        }
        if (digits.empty()) {
            digits = "0";
            exponent = -decimals - 1;
        }
    }
    // Place the point: integer digits are those before position exponent + 1.
    std::string intPart, fracPart;
    const int pointAt = exponent + 1;
    for (int k = 0; k < std::max(pointAt, 0); ++k)
        intPart += k < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(k)] : '0';
    if (intPart.empty()) intPart = "0";
    for (int k = 0; k < decimals; ++k) {
        const int idx = pointAt + k;
        fracPart += idx >= 0 && idx < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(idx)] : '0';
    }
    const auto firstNonZero = intPart.find_first_not_of('0');
    intPart = firstNonZero == std::string::npos ? "0" : intPart.substr(firstNonZero);
    const bool zero = intPart == "0" && fracPart.find_first_not_of('0') == std::string::npos;
    std::string result = (negative && !zero ? "-" : "") + intPart;
    if (decimals > 0) result += "," + fracPart;
    return result;
}

}  // namespace kmt3
