/*
 * Sends core's log entries to one sink that timestamps each line, hands it to Qt logging under
 * lcEventLog and appends it to the log file in the program folder.
 */
#include "front/event_log_file.h"

#include "core/platform/event_log.h"

#include <ctime>
#include <memory>

namespace kmt3::front {

Q_LOGGING_CATEGORY(lcEventLog, "kmt3.log")

void installEventLog(const ProgramFolder& folder) {
    // Shared, so the file lives on inside the sink after this returns.
    auto file = std::make_shared<eventlog::LogFile>(folder.dir / std::string(eventlog::kLogFileName));
    eventlog::setSink([file](const eventlog::Entry& entry) {
        const std::string line = eventlog::formatLine(entry, std::time(nullptr));
        qCInfo(lcEventLog).noquote() << QString::fromStdString(line);
        file->append(line);
    });
}

}  // namespace kmt3::front
