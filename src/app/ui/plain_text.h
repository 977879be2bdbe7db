#pragma once

#include <QString>

class QLabel;

namespace kmt3::app {

// Texts the program did not write itself (names of institutions and
// branches, file paths, the server's answers, the texts of the database) are
// shown as they are: a "<b>" in a name is two brackets and a letter, never
// bold type.

// A label that shows its text as plain text.
QLabel* plainLabel(QLabel* label);
// A tool tip that shows this text as it is (tool tips read markup otherwise).
QString plainToolTip(const QString& text);

}  // namespace kmt3::app
