#pragma once

#include "core/platform/program_folder.h"

#include <QLoggingCategory>

namespace kmt3::front {

// The category of the log lines ("kmt3.log"), for Qt's message handling.
Q_DECLARE_LOGGING_CATEGORY(lcEventLog)

// Core's log entries written to "kmt3.log" in the working folder, kept to a
// bounded size, and handed to Qt's logging under lcEventLog. Both programs
// call it once they know the folder.
void installEventLog(const ProgramFolder& folder);

}  // namespace kmt3::front
