#pragma once

#include <QChar>

namespace kmt3::app {

// The key filter of the grids: the character to pass on, or a null QChar.
QChar filterKey(QChar typed, int sectionId);

}  // namespace kmt3::app
