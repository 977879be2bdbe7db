#pragma once

// Text measured for page layout: one point is one unit, on a device where one
// pixel is one point; fonts unhinted, so that sizes scale to any device.

#include <QFont>
#include <QString>

namespace kmt3::reports {

inline constexpr double kPointsPerMm = 72.0 / 25.4;
// Space between a cell's frame and its text, in points.
inline constexpr double kPadH = 1.5;
inline constexpr double kPadV = 1.0;

QFont reportFont(const QString& family, double pointSize, bool bold);

// Height of the text wrapped into `width` (padding not included).
double wrappedHeight(const QString& text, const QFont& font, double width, bool breakWords);
// Width of the text on one line.
double textWidth(const QString& text, const QFont& font);
// Height of one line of the font.
double lineHeight(const QFont& font);

}  // namespace kmt3::reports
