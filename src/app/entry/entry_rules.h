#pragma once

#include <QChar>
#include <QString>

namespace kmt3::app {

// The key rule of the value grids of a section: why a key typed into a
// cell's editor is dropped, given the text the editor would hold with it;
// empty when the key is taken.
QString typedKeyRefusal(QChar typed, const QString& textAfter, int sectionId);

}  // namespace kmt3::app
