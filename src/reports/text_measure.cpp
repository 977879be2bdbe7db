/*
 * Measures text in points for page layout. Every metric and layout is taken against one shared 1×1
 * image at 72 dots per inch, so one pixel equals one point. reportFont builds unhinted fonts,
 * wrappedHeight breaks text into lines with QTextLayout, and textWidth and lineHeight read the
 * font metrics.
 */
#include "reports/text_measure.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>

#include <algorithm>

namespace kmt3::reports {

namespace {

const QImage& measureDevice() {
    // A static local is built once, on first use, and then shared by every measurement; 72 /
    // 0.0254 dots per metre is 72 dots per inch.
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(qRound(72.0 / 0.0254));
        i.setDotsPerMeterY(qRound(72.0 / 0.0254));
        return i;
    }();
    return image;
}

}  // namespace

QFont reportFont(const QString& family, double pointSize, bool bold) {
    QFont f(family);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

double lineHeight(const QFont& font) { return QFontMetricsF(font, &measureDevice()).height(); }

double wrappedHeight(const QString& text, const QFont& font, double width, bool breakWords) {
    // Empty text still takes the height of one line.
    if (text.isEmpty()) return lineHeight(font);
    QString t = text;
    // A line separator makes the layout start a new line at each newline.
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(t, font, &measureDevice());
    QTextOption option;
    option.setWrapMode(breakWords ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WordWrap);
    layout.setTextOption(option);
    const double leading = QFontMetricsF(font, &measureDevice()).leading();
    // Starting at minus the leading puts leading only between lines: three lines of height h give
    // 3h + 2 leadings.
    double height = -leading;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A width of zero or less is raised to 1, so the loop still ends with one character or
        // word a line.
        line.setLineWidth(std::max(1.0, width));
        height += leading + line.height();
    }
    layout.endLayout();
    return std::max(height, lineHeight(font));
}

double textWidth(const QString& text, const QFont& font) {
    return QFontMetricsF(font, &measureDevice()).horizontalAdvance(text);
}

}  // namespace kmt3::reports
