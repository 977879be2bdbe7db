/*
 * Turns any caught exception into the message a window shows, keeping a Failure's own message.
 */
#include "app/ui/failure_guard.h"

#include <string>

namespace kmt3::app {

Message failureMessage(const std::exception& e) {
    if (const auto* failure = dynamic_cast<const Failure*>(&e)) return failure->message();
    return Message{e.what(), std::string(kErrorCaption), MessageIcon::Error};
}

}  // namespace kmt3::app
