/*
 * Helpers for UTF-8 text held in std::string: counting characters, case-insensitive comparison of
 * ASCII letters, validating and escaping bad bytes, encoding code points and UTF-16, and finding
 * or replacing control characters. sequenceAt is the validator that isUtf8 and escapedNonUtf8
 * share, and controlAt the control-character test that controlCharacter and
 * withoutControlCharacters share.
 */
#include "core/platform/utf8_text.h"

#include <algorithm>
#include <utility>

namespace kmt3 {

std::size_t characterCount(std::string_view utf8) {
    // Counts each byte that is not a continuation byte (10xxxxxx), so "Я" (D0 AF) counts once.
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    // Only A–Z are folded, so Cyrillic letters must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

namespace {

// The length of the UTF-8 sequence at bytes[i], 0 when none is written there.
std::size_t sequenceAt(std::string_view bytes, std::size_t i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    char32_t cp = 0;
    char32_t least = 0;
    if ((c & 0xE0) == 0xC0) {
        n = 2, cp = c & 0x1F, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, cp = c & 0x0F, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, cp = c & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (i + n > bytes.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto next = static_cast<unsigned char>(bytes[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (next & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and surrogates. C0 80 gives cp 0, below least
    // 0x80, so it yields 0.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// The control character at utf8[i] and its length in bytes (0: none): C0
// and DEL, one byte; U+0080 … U+009F, the two bytes C2 80 … C2 9F.
std::pair<char32_t, std::size_t> controlAt(std::string_view utf8, std::size_t i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x20 || c == 0x7F) return {c, 1};
    // U+0080…U+009F are C2 80…C2 9F, so only C2 needs a look at the next byte. The code returned
    // is that second byte, which equals the code point.
    if (c == 0xC2 && i + 1 < utf8.size()) {
        const auto next = static_cast<unsigned char>(utf8[i + 1]);
        if (next >= 0x80 && next <= 0x9F) return {next, 2};
    }
    return {0, 0};
}

}  // namespace

bool isUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = sequenceAt(bytes, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string escapedNonUtf8(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        if (const std::size_t n = sequenceAt(bytes, i); n > 0) {
            out.append(bytes.substr(i, n));
            i += n;
            continue;
        }
        // Each bad byte is escaped alone, and the scan resumes at the next byte. E2 28 at the end
        // of the text gives "\xE2(".
        const auto c = static_cast<unsigned char>(bytes[i++]);
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
    return out;
}

// Takes c as a code point no higher than U+10FFFF, since no range check is made.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string utf8OfUtf16(std::u16string_view units) {
    std::string out;
    out.reserve(units.size() * 3);
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        // A high surrogate joins the next unit only when that unit is a low surrogate: D83D DE00
        // gives 0x1F600. An unpaired surrogate is encoded on its own.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        appendUtf8(out, c);
    }
    return out;
}

std::optional<char32_t> controlCharacter(std::string_view utf8, bool lineBreaks) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto [c, length] = controlAt(utf8, i);
        if (length == 0) continue;
        // With lineBreaks, CR, LF and tab are allowed, and the first other control character is
        // returned.
        if (lineBreaks && (c == '\r' || c == '\n' || c == '\t')) continue;
        return c;
    }
    return std::nullopt;
}

std::string withoutControlCharacters(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t length = controlAt(utf8, i).second;
        if (length == 0) {
            // Bytes are copied one at a time, so multi-byte characters pass through unchanged.
            out += utf8[i++];
            continue;
        }
        // Each control character becomes U+FFFD (EF BF BD).
        out += "\xEF\xBF\xBD";
        i += length;
    }
    return out;
}

std::string controlCharacterText(char32_t c) { return "управляющий знак с кодом " + std::to_string(c); }

}  // namespace kmt3
