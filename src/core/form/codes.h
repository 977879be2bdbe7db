#pragma once

#include <array>
#include <string>
#include <string_view>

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

// Radio-group item 0..3 → form of study code, and back (-1 when not one).
inline int voFromRadioItem(int item) { return item >= 0 && item < 4 ? kStudyForms[static_cast<std::size_t>(item)] : -1; }
inline int radioItemFromVo(int vo) {
    for (std::size_t i = 0; i < kStudyForms.size(); ++i)
        if (kStudyForms[i] == vo) return static_cast<int>(i);
    return -1;
}

// The label shown after a page caption: ". Очная форма обучения" and so on.
std::string_view voLabel(int vo);

// Section id 1..18 → its number on the form ("2.1.1"); empty when unknown.
std::string_view sectionNumber(int sectionId);

// The forms of study a section is filled in for.
enum class SectionForms { NoSplit, FullTimeOnly, AllFour };
SectionForms sectionForms(int sectionId);

}  // namespace kmt3::form
