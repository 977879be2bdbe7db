/*
 * Converts the Qt character and text to the core filter's types, and converts its answer back.
 */
#include "app/entry/entry_rules.h"

#include "core/entry/key_filter.h"

namespace kmt3::app {

QString typedKeyRefusal(QChar typed, const QString& textAfter, int sectionId) {
    return QString::fromStdString(entry::typedKeyRefusal(typed.unicode(), textAfter.toStdString(), sectionId));
}

}  // namespace kmt3::app
