#pragma once

#include "core/platform/message.h"

#include <stdexcept>
#include <string>

namespace kmt3 {

// What failed, for the few callers that act on it (a database that cannot be
// opened, an entry the row already has, wrong use of the command line); the
// user reads the message whatever the kind.
enum class FailureKind {
    Database,        // the database engine or its files; code() is the engine's
    FileSystem,      // a folder or a file of the program that cannot be made
    Input,           // a file from outside that cannot be read as it should
    Exchange,        // the output files, an archive, the reader, the upload, a backup
    Details,         // a value the details do not take, a branch not added or deleted
    DuplicateEntry,  // an entry the row already has
    Usage,           // the command line used wrongly
};

// The one error that reaches the user: the message as the user reads it (a
// Russian sentence naming what failed, a path in «», with its caption and
// icon), the kind of failure and, where the failing engine gives one, its
// number for support. Faults of the program itself are std::logic_error,
// never this. what() is the message's text.
class Failure : public std::runtime_error {
public:
    // An error: caption "Ошибка", error icon.
    Failure(FailureKind kind, const std::string& text, int code = 0);
    Failure(FailureKind kind, Message message, int code = 0);

    FailureKind kind() const noexcept { return kind_; }
    int code() const noexcept { return code_; }
    const Message& message() const noexcept { return message_; }

    // The same failure in other words: what the caller adds around it.
    Failure reworded(const std::string& text) const;

private:
    FailureKind kind_;
    Message message_;
    int code_;
};

}  // namespace kmt3
