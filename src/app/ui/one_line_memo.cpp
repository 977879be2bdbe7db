/*
 * Counts text in code points and uses that count to cap what the memo accepts. room() measures the
 * space left against maxLength_, and both typing and pasting check it before text goes in.
 */
#include "app/ui/one_line_memo.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>

#include <limits>

namespace kmt3::app {

int characterCount(const QString& text) { return static_cast<int>(text.toUcs4().size()); }

QString leftCharacters(const QString& text, int characters) {
    const auto ucs4 = text.toUcs4();
    // A text already within the limit comes back unchanged.
    if (ucs4.size() <= characters) return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs4.constData()), characters);
}

OneLineMemo::OneLineMemo(QWidget* parent) : QPlainTextEdit(parent) {}

int OneLineMemo::room() const {
    if (maxLength_ <= 0) return std::numeric_limits<int>::max();
    // Example: limit 10, text of 8, 3 selected gives 10 − 8 + 3 = 5, since typing replaces the
    // selection.
    return maxLength_ - characterCount(toPlainText()) + characterCount(textCursor().selectedText());
}

void OneLineMemo::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    const QString text = event->text();
    // Backspace, arrows and other control keys carry no printable text, so they still work at the
    // limit.
    const bool printable = !text.isEmpty() && text.at(0).isPrint();
    if (printable && characterCount(text) > room()) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void OneLineMemo::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || !source->hasText()) return;
    QString text = source->text();
    // The two-character pairs come first, so "\r\n" becomes one blank, not two.
    static const QRegularExpression lineBreaks(QStringLiteral("\r\n|\n\r|[\r\n]"));
    text.replace(lineBreaks, QStringLiteral(" "));
    insertPlainText(leftCharacters(text, room()));
}

}  // namespace kmt3::app
