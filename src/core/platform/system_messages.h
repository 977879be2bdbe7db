#pragma once

#include "core/platform/failure.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kmt3 {

// What the system said of a failed file operation, as the user reads it: a
// Russian phrase and the error's number for support, "нет прав доступа
// (код 13)". The system's own text is English (or the machine's language)
// and is never shown.
std::string systemErrorText(int errorNumber);
// The same for an error code of the file system library; a code of another
// kind gives a phrase with its number.
std::string systemErrorText(const std::error_code& error);

// Windows: the errno value nearest in meaning to a system error code (0
// when none is), so that both systems' failures read alike.
int errnoOfWindowsError(unsigned long error);

// The error of the system call that just failed: errno, or on Windows the
// thread's last error.
std::error_code lastSystemError();

}  // namespace kmt3
