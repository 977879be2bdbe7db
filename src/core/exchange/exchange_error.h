#pragma once

#include <stdexcept>
#include <string>

namespace kmt3::exchange {

// A failure of the output files, the archive, the reader or the upload.
// what() is a message for the user, in Russian, naming what failed.
class ExchangeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace kmt3::exchange
