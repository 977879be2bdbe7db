#pragma once

#include <stdexcept>
#include <string>

namespace kmt3::db {

// The one error type of the database layer. what() is the engine's own
// message (or ours when the engine gives none), shown to the user as is.
class DbError : public std::runtime_error {
public:
    explicit DbError(const std::string& message, int code = 0)
        : std::runtime_error(message), code_(code) {}
    int code() const noexcept { return code_; }

private:
    int code_;
};

}  // namespace kmt3::db
