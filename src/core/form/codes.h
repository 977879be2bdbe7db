#pragma once

#include <algorithm>
#include <array>

namespace kmt3::form {

// The one form the program serves.
inline constexpr int kFormId = 22;
inline constexpr int kSectionCount = 18;

// Forms of study (ID_VO). 2, 4 and 6 are never used.
inline constexpr int kVoNone = 0;        // no split by form of study
inline constexpr int kVoFullTime = 1;    // "Очная"
inline constexpr int kVoEvening = 3;     // "Очно-заочная (вечерняя)"
inline constexpr int kVoExtramural = 5;  // "Заочная"
inline constexpr int kVoExternal = 7;    // "Экстернат"
inline constexpr std::array<int, 4> kStudyForms = {kVoFullTime, kVoEvening, kVoExtramural, kVoExternal};

inline bool isValidVo(int vo) {
    return vo == kVoNone || std::find(kStudyForms.begin(), kStudyForms.end(), vo) != kStudyForms.end();
}

}  // namespace kmt3::form
