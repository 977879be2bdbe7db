/*
 * Makes labels and tool tips show outside text literally, never as markup.
 */
#include "app/ui/plain_text.h"

#include <QLabel>
#include <QTextDocument>

namespace kmt3::app {

QLabel* plainLabel(QLabel* label) {
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString plainToolTip(const QString& text) {
    // Only text that looks like markup is converted; other text passes through unchanged.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

}  // namespace kmt3::app
