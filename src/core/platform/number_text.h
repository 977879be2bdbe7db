#pragma once

#include <string>

namespace kmt3 {

// A value as the form writes it everywhere (output file, digest, printed
// form): general format, up to 15 significant digits, no thousands
// separator, a comma as the decimal separator: 12, 12,5, 1E20, 1E-5.
std::string formatValue(double value);

}  // namespace kmt3
