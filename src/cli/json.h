/*
 * Quotes and escapes text as a JSON string literal, escaping the quote, the backslash and every
 * control character.
 */
#pragma once

#include <string>
#include <string_view>

namespace kmt3::cli {

// A JSON string literal of UTF-8 text.
inline std::string jsonString(std::string_view s) {
    std::string out = "\"";
    for (const char ch : s) {
        // Unsigned, so UTF-8 bytes from 0x80 up pass through unchanged instead of reading as
        // negative and falling below 0x20.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                static const char* hex = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

}  // namespace kmt3::cli
