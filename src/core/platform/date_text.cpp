/*
 * Reads dates in two written layouts and turns them into one stored form, and writes stored dates
 * back in the Russian layout. parseDateText trims spaces and picks the layout by whether the fifth
 * character is a hyphen. It then walks the text with a Cursor that takes digits and single
 * characters in turn, checking the ranges only once everything has been read. localDateTimeNow
 * builds the stored form from the clock through localTime, which calls each platform's reentrant
 * local-time function.
 */
#include "core/platform/date_text.h"

#include <cstdio>
#include <ctime>

namespace kmt3 {

namespace {

struct Cursor {
    std::string_view s;
    std::size_t i = 0;
    // Takes at most maxDigits digits and fails with fewer than minDigits. For example, "123" read
    // with (1, 2) yields 12 and leaves "3" for the next step.
    bool number(int minDigits, int maxDigits, int& out) {
        int n = 0, digits = 0;
        while (i < s.size() && digits < maxDigits && s[i] >= '0' && s[i] <= '9') {
            n = n * 10 + (s[i] - '0');
            ++i;
            ++digits;
        }
        out = n;
        return digits >= minDigits;
    }
    bool literal(char c) {
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    bool atEnd() const { return i == s.size(); }
};

bool validDate(int y, int m, int d) {
    // Only the lower bounds and the day's upper bound are checked here; callers check the month's
    // day count through this function.
    if (y < 1 || m < 1 || m > 12 || d < 1) return false;
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 2000 is a leap year and 1900 is not, so 29.02.1900 is refused.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

}  // namespace

std::optional<std::string> parseDateText(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    Cursor c{text};
    int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
    // "2024-01-05" takes the ISO branch; "05.01.2024" has a digit at index 4 and takes the Russian
    // one.
    if (text.size() >= 5 && text[4] == '-') {
        if (!c.number(4, 4, y) || !c.literal('-') || !c.number(1, 2, m) || !c.literal('-') || !c.number(1, 2, d))
            return std::nullopt;
    } else {
        if (!c.number(1, 2, d) || !c.literal('.') || !c.number(1, 2, m) || !c.literal('.') || !c.number(4, 4, y))
            return std::nullopt;
    }
    // The time is optional and the seconds within it too: "05.01.2024 9:30" leaves ss at 0.
    if (!c.atEnd()) {
        if (!c.literal(' ') && !c.literal('T')) return std::nullopt;
        if (!c.number(1, 2, hh) || !c.literal(':') || !c.number(1, 2, mm)) return std::nullopt;
        // A colon with no digits after it, as in "9:30:", is refused rather than ignored.
        if (c.literal(':') && !c.number(1, 2, ss)) return std::nullopt;
        if (!c.atEnd()) return std::nullopt;
    }
    // Only upper bounds are needed for the clock, since digits never read as negative.
    if (!validDate(y, m, d) || hh > 23 || mm > 59 || ss > 59) return std::nullopt;
    char buf[80];
    // "05.01.2024 9:30" is stored as "2024-01-05 09:30:00".
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, hh, mm, ss);
    return std::string(buf);
}

std::string formatDateRu(std::string_view stored) {
    int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
    const std::string s(stored);
    const int n = std::sscanf(s.c_str(), "%d-%d-%d %d:%d:%d", &y, &m, &d, &hh, &mm, &ss);
    // Text that does not start with three numbers is returned as it came.
    if (n < 3) return s;
    char buf[80];
    // Only exactly midnight drops the time; otherwise the hour has no leading zero, so "2024-01-05
    // 09:30:00" becomes "05.01.2024 9:30:00".
    if (hh == 0 && mm == 0 && ss == 0)
        std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, m, y);
    else
        std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %d:%02d:%02d", d, m, y, hh, mm, ss);
    return buf;
}

std::tm localTime(std::time_t when) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &when);
#else
    localtime_r(&when, &local);
#endif
    return local;
}

std::string localDateTimeNow() {
    const std::tm local = localTime(std::time(nullptr));
    char buf[80];
    // std::tm counts years from 1900 and months from 0, hence the two offsets.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return buf;
}

}  // namespace kmt3
