/*
 * Builds Failure values. A plain text becomes an error message with the standard caption and icon.
 * A reworded copy keeps the kind, caption, icon and code and replaces only the text.
 */
#include "core/platform/failure.h"

#include <utility>

namespace kmt3 {

Failure::Failure(FailureKind kind, const std::string& text, int code)
    : Failure(kind, Message{text, std::string(kErrorCaption), MessageIcon::Error}, code) {}

// The base runtime_error is built from message.text before message is moved into message_, so
// what() matches message().text.
Failure::Failure(FailureKind kind, Message message, int code)
    : std::runtime_error(message.text), kind_(kind), message_(std::move(message)), code_(code) {}

Failure Failure::reworded(const std::string& text) const {
    Message m = message_;
    m.text = text;
    return Failure(kind_, std::move(m), code_);
}

}  // namespace kmt3
