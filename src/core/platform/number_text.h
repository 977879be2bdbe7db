#pragma once

#include <string>
#include <string_view>

namespace kmt3 {

// What a value that is not a finite number (an infinity or NaN found in the
// file) shows instead of digits: an error, never something that reads like
// a figure. Such values are refused wherever they could enter.
inline constexpr const char* kNotFiniteText = "#ЧИСЛО!";

// A value as the form writes it everywhere (output file, digest, printed
// form): general format, up to 15 significant digits, no thousands
// separator, a comma as the decimal separator: 12, 12,5, 1E20, 1E-5.
// kNotFiniteText for a value that is not finite; a writer of files checks
// std::isfinite first.
std::string formatValue(double value);

// A value as a grid shows it under a display mask: "0" a whole number,
// "0.0" one decimal, "0.00" two …, halves rounded away from zero, comma
// decimals. An empty mask shows the value in general format.
std::string formatWithMask(double value, std::string_view mask);

// The number of decimals a mask keeps (digits after its "."), or -1 for an
// empty mask (no rounding).
int maskDecimals(std::string_view mask);

}  // namespace kmt3
