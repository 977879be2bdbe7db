#pragma once

#include "core/platform/failure.h"
#include "core/platform/message.h"

#include <concepts>
#include <exception>

namespace kmt3::app {

// The message of what `work` threw: a failure's own, as core composed it;
// anything else is a fault of the program, said as an error with its text,
// so that it never takes the window down with it.
Message failureMessage(const std::exception& e);

// The one guard of the windows: runs `work`; what it throws reaches
// `failed` as the message the user is to read, and the call answers false.
template <std::invocable Work, std::invocable<const Message&> Failed>
bool guarded(Work&& work, Failed&& failed) {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        failed(failureMessage(e));
        return false;
    }
}

}  // namespace kmt3::app
