#include "app/entry/entry_rules.h"

#include "core/entry/key_filter.h"
#include "core/entry/value_entry.h"

namespace kmt3::app {

EntryOutcome applyEntry(const QString& typed, const QString& mask) {
    const auto result = entry::parseEntry(typed.toStdString(), mask.toStdString());
    EntryOutcome out;
    out.ok = result.accepted();
    out.value = result.value;
    out.message = QString::fromUtf8(result.message().data(), static_cast<qsizetype>(result.message().size()));
    return out;
}

QChar filterKey(QChar typed, int sectionId) {
    const auto passed = entry::filterKey(typed.unicode(), sectionId);
    if (!passed) return {};
    return QChar(static_cast<char16_t>(*passed));
}

}  // namespace kmt3::app
