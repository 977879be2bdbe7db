/*
 * Maps a Unicode code point to its windows-1251 byte. Code points below 0x80 pass through
 * unchanged. U+0410–U+044F map by offset onto 0xC0–0xFF. Anything else is searched in the 64-entry
 * table for bytes 0x80–0xBF.
 */
#include "reports/windows_1251.h"

#include <array>

namespace kmt3::reports {

namespace {

// The characters of the bytes 0x80-0xBF (0x98 is none); from 0xC0 on the
// code page runs А-я in order.
constexpr std::array<char16_t, 64> kHigh = {0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
                                            0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
                                            0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
                                            0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
                                            0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
                                            0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

}  // namespace

std::optional<unsigned char> windows1251Byte(char32_t c) {
    if (c < 0x80) return static_cast<unsigned char>(c);
    // For example, U+0416 gives 0xC0 + 6 = 0xC6.
    if (c >= 0x0410 && c <= 0x044F) return static_cast<unsigned char>(0xC0 + (c - 0x0410));
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] != 0 && kHigh[i] == c) return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

}  // namespace kmt3::reports
