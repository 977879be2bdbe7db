#include "core/entry/key_filter.h"

#include "core/form/section_ids.h"

namespace kmt3::entry {

std::optional<char32_t> filterKey(char32_t key, int sectionId) {
    if (key == U'+' || key == U'-') return std::nullopt;
    if (sectionId == form::kSection1_1 && key != U'0' && key != U'1' && key != kBackspace && key != U' ')
        return std::nullopt;
    return key;
}

std::string refusedKeyText(char32_t key, int sectionId) {
    if (key == U'+' || key == U'-') return "Знаки «+» и «-» не набираются: в форме нет отрицательных значений.";
    if (sectionId == form::kSection1_1) return "В разделе 1.1 ячейки принимают только 1 («да, есть») и 0 («нет»).";
    return {};
}

}  // namespace kmt3::entry
