#pragma once

#include <QChar>
#include <QString>

namespace kmt3::app {

// The value-entry rule of every grid, as the grids use it.
struct EntryOutcome {
    bool ok = false;
    double value = 0;
    QString message;  // why the text was refused (caption "Ошибка", error icon)
};
EntryOutcome applyEntry(const QString& typed, const QString& mask);

// The key filter of the grids: the character to pass on, or a null QChar.
QChar filterKey(QChar typed, int sectionId);

}  // namespace kmt3::app
