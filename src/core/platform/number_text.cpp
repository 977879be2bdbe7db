#include "core/platform/number_text.h"

#include <cstdio>
#include <cstdlib>

namespace kmt3 {

std::string formatValue(double value) {
    if (value == 0) return "0";  // also -0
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

}  // namespace kmt3
