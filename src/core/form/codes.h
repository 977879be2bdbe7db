#pragma once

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
inline constexpr std::array<int, 4> kStudyForms = {1, 3, 5, 7};

inline bool isValidVo(int vo) { return vo == 0 || vo == 1 || vo == 3 || vo == 5 || vo == 7; }

}  // namespace kmt3::form
