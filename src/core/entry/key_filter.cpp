#include "core/entry/key_filter.h"

namespace kmt3::entry {

namespace {
constexpr int kSection11 = 1;  // section 1.1: yes/no cells
}

std::optional<char32_t> filterKey(char32_t key, int sectionId) {
    if (key == U'+' || key == U'-') key = U' ';
    if (sectionId == kSection11 && key != U'0' && key != U'1' && key != kBackspace && key != U' ')
        return std::nullopt;
    return key;
}

}  // namespace kmt3::entry
