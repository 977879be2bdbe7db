#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace kmt3 {

// Dates are stored as "YYYY-MM-DD HH:MM:SS". Files carry them in the Russian
// format "dd.MM.yyyy H:mm:ss" whatever the machine's locale.

// Reads "dd.MM.yyyy", "dd.MM.yyyy H:mm[:ss]" or "yyyy-MM-dd[ HH:mm[:ss]]"
// (a "T" between date and time also passes); nullopt when it is not a date.
std::optional<std::string> parseDateText(std::string_view text);

// A stored date in the Russian format; the time is left out at midnight.
std::string formatDateRu(std::string_view stored);

// The machine's local date and time now, in the stored form.
std::string localDateTimeNow();

// A moment in the machine's local time.
std::tm localTime(std::time_t when);

}  // namespace kmt3
