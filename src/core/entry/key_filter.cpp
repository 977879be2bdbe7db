/*
 * Decides, key by key, which characters typing into a cell accepts, and gives the text explaining
 * a refusal. filterKey refuses a sign in every section and, in section 1.1, everything but 0, 1,
 * space and backspace. typedKeyRefusal asks filterKey first, then checks the allowed characters, a
 * second comma and the length on the text as it would read after the key.
 */
#include "core/entry/key_filter.h"

#include "core/entry/value_entry.h"
#include "core/form/section_ids.h"
#include "core/platform/utf8_text.h"

#include <algorithm>

namespace kmt3::entry {

std::optional<char32_t> filterKey(char32_t key, int sectionId) {
    // Signs are refused in every section, before the section rule.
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

std::string typedKeyRefusal(char32_t key, std::string_view textAfter, int sectionId) {
    // A key that filterKey refuses takes its message from refusedKeyText.
    if (!filterKey(key, sectionId)) return refusedKeyText(key, sectionId);
    const bool digit = key >= U'0' && key <= U'9';
    if (!digit && key != U',' && key != U' ' && key != kBackspace) {
        if (key == U'.') return "Дробная часть отделяется запятой, а не точкой.";
        return "В ячейку набираются только цифры и запятая.";
    }
    // textAfter already holds the new key, so more than one comma means this key would be the
    // second.
    if (key == U',' && std::count(textAfter.begin(), textAfter.end(), ',') > 1)
        return "В значении может быть только одна запятая.";
    // Length is counted in characters with characterCount, not in bytes, and then compared with
    // kMaxEntryLength.
    if (characterCount(textAfter) > static_cast<std::size_t>(kMaxEntryLength)) return std::string(kTooLongMessage);
    // An empty text means the key is accepted.
    return {};
}

}  // namespace kmt3::entry
