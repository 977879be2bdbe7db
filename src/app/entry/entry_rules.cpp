#include "app/entry/entry_rules.h"

#include "core/entry/key_filter.h"

namespace kmt3::app {

QChar filterKey(QChar typed, int sectionId) {
    const auto passed = entry::filterKey(typed.unicode(), sectionId);
    if (!passed) return {};
    return QChar(static_cast<char16_t>(*passed));
}

}  // namespace kmt3::app
