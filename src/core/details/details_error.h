#pragma once

#include <stdexcept>
#include <string>

namespace kmt3::details {

// A value the institution's details do not take, or a branch that cannot be
// added or deleted. what() is the message for the user, in Russian.
class DetailsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace kmt3::details
