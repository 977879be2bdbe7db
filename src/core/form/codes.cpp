/*
 * Fixed tables of the form's codes: labels of the forms of study, section numbers by id, and which
 * forms of study split each section.
 */
#include "core/form/codes.h"

namespace kmt3::form {

std::string_view voLabel(int vo) {
    switch (vo) {
    case 0: return ". Без учета формы обучения";
    case 1: return ". Очная форма обучения";
    case 3: return ". Очно-заочная (вечерняя) форма обучения";
    case 5: return ". Заочная форма обучения";
    case 7: return ". Экстернат";
    default: return "";
    }
}

// Ids outside 1…18 give an empty view; id 3 gives "2.1.1".
std::string_view sectionNumber(int sectionId) {
    static constexpr std::array<std::string_view, kSectionCount> numbers = {
        "1.1", "1.2", "2.1.1", "2.1.2", "2.1.3", "2.2", "2.3", "2.4", "2.5",
        "2.6", "2.7", "2.8", "2.9", "2.10", "3.1.1", "3.1.2", "3.2", "3.3"};
    if (sectionId < 1 || sectionId > kSectionCount) return {};
    return numbers[static_cast<std::size_t>(sectionId - 1)];
}

SectionForms sectionForms(int sectionId) {
    // Checked before the range below, so sections 8, 9 and 12 stay full-time only although they
    // lie inside 3…14.
    if (sectionId == 8 || sectionId == 9 || sectionId == 12) return SectionForms::FullTimeOnly;
    if (sectionId >= 3 && sectionId <= 14) return SectionForms::AllFour;
    return SectionForms::NoSplit;
}

}  // namespace kmt3::form
