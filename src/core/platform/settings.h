#pragma once

#include <string>

namespace kmt3 {

// Settings of the program folder's "kmt3.ini", read by the front ends (each
// key may be overridden by an environment variable) and passed down as is.
// A missing file means these defaults.
struct Settings {
    std::string databasePassword = "tovak";
    std::string archivePassword = "qmvtalro,sekgnuzpw586";
};

}  // namespace kmt3
