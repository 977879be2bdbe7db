#include "core/entry/value_entry.h"

#include "core/platform/number_text.h"
#include "core/platform/utf8_text.h"

#include <charconv>
#include <cmath>
#include <string>

namespace kmt3::entry {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view text) {
    for (const char c : text)
        if (!isDigit(c)) return false;
    return true;
}

// Adds one unit in the last place of a string of digits ("129" → "130",
// "99" → "100").
void incrementDigits(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

// The decimal text "int.frac" as the nearest double (from_chars rounds
// correctly, so what the user typed is what is stored).
double toDouble(const std::string& intPart, const std::string& fracPart) {
    std::string text = intPart.empty() ? "0" : intPart;
    if (!fracPart.empty()) text += "." + fracPart;
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

std::string_view EntryResult::message() const {
    // Value entry itself refuses a text for these two only.
    switch (error) {
    case Refusal::TooLong: return kTooLongMessage;
    case Refusal::BadFormat: return kBadFormatMessage;
    default: return {};
    }
}

EntryResult parseEntry(std::string_view typed, std::string_view displayMask) {
    if (typed.empty()) return {Refusal::None, 0.0};
    if (characterCount(typed) > static_cast<std::size_t>(kMaxEntryLength)) return {Refusal::TooLong, 0.0};

    const auto comma = typed.find(',');
    const std::string_view intText = typed.substr(0, comma);
    const std::string_view fracText = comma == std::string_view::npos ? std::string_view{} : typed.substr(comma + 1);
    if (!allDigits(intText) || !allDigits(fracText) || intText.size() + fracText.size() == 0)
        return {Refusal::BadFormat, 0.0};

    std::string intPart(intText);
    std::string fracPart(fracText);
    const int decimals = comma == std::string_view::npos ? -1 : maskDecimals(displayMask);
    if (decimals >= 0 && fracPart.size() > static_cast<std::size_t>(decimals)) {
        // Round the typed digits as the mask's formatter does: half away
        // from zero on the first dropped digit.
        const bool up = fracPart[static_cast<std::size_t>(decimals)] >= '5';
        fracPart.resize(static_cast<std::size_t>(decimals));
        if (up) {
            std::string digits = (intPart.empty() ? "0" : intPart) + fracPart;
            incrementDigits(digits);
            intPart = digits.substr(0, digits.size() - fracPart.size());
            fracPart = digits.substr(digits.size() - fracPart.size());
        }
    }
    const double value = toDouble(intPart, fracPart);
    // Ten digits never overflow; the guard keeps it so if the limit changes.
    if (!std::isfinite(value)) return {Refusal::BadFormat, 0.0};
    return {Refusal::None, value};
}

namespace {

// The blanks a figure may stand between: the plain one and the spaces that
// spreadsheets and typesetting put between groups of digits.
constexpr std::string_view kGroupSeparators[] = {
    "\u00A0",  // no-break space
    "\u202F",  // narrow no-break space
    "\u2009",  // thin space
    "\u2007",  // figure space
};

// The length of a blank at the start of a text, 0 when there is none.
std::size_t blankAt(std::string_view text) {
    if (!text.empty() && text.front() == ' ') return 1;
    for (const auto s : kGroupSeparators)
        if (text.substr(0, s.size()) == s) return s.size();
    return 0;
}

std::size_t blankBefore(std::string_view text) {
    if (!text.empty() && text.back() == ' ') return 1;
    for (const auto s : kGroupSeparators)
        if (text.size() >= s.size() && text.substr(text.size() - s.size()) == s) return s.size();
    return 0;
}

}  // namespace

std::string figureAsMeant(std::string_view text) {
    std::string_view figure = text;
    while (const std::size_t n = blankAt(figure)) figure.remove_prefix(n);
    while (const std::size_t n = blankBefore(figure)) figure.remove_suffix(n);
    if (figure.empty() || figure.find_first_of("0123456789") == std::string_view::npos) return std::string(text);

    // The whole part in groups: digits, a separator, three digits, ...
    const std::size_t comma = figure.find(',');
    const std::string_view whole = figure.substr(0, comma);
    std::string digits;
    std::string_view separator;
    std::size_t group = 0, groups = 0;
    for (std::size_t i = 0; i < whole.size();) {
        if (isDigit(whole[i])) {
            digits += whole[i++];
            ++group;
            continue;
        }
        const std::size_t n = blankAt(whole.substr(i));
        const std::string_view here = whole.substr(i, n);
        // A separator needs digits on both sides, and one kind throughout.
        if (n == 0 || here == " " || group == 0 || (groups == 0 ? group > 3 : group != 3) ||
            (!separator.empty() && here != separator))
            return std::string(figure);
        separator = here;
        ++groups;
        group = 0;
        i += n;
    }
    if (groups > 0 && group != 3) return std::string(figure);
    if (comma == std::string_view::npos) return digits;
    return digits + std::string(figure.substr(comma));
}

}  // namespace kmt3::entry
