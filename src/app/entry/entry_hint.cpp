/*
 * Shows an icon and a single elided line of text. refusal_ holds the refusal, which stays until it
 * is cleared. A key hint takes over the line for kKeyHintMs, and the timer then redraws refusal_,
 * which blanks the line if it is empty. show records the full text in shown_, then sets the icon,
 * colour, tool tip and accessible description, re-elides the text through resizeEvent(nullptr),
 * and raises an accessibility alert for any non-empty text.
 */
#include "app/entry/entry_hint.h"

#include "app/ui/plain_text.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace kmt3::app {

namespace {

// How long the reason of a dropped key stays.
constexpr int kKeyHintMs = 6000;

}  // namespace

EntryHint::EntryHint(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("EntryHint"));
    setAccessibleName(QStringLiteral("Подсказка ввода"));
    icon_ = new QLabel(this);
    label_ = plainLabel(new QLabel(this));
    label_->setObjectName(QStringLiteral("EntryHintText"));
    label_->setTextInteractionFlags(Qt::NoTextInteraction);
    // The line is as wide as the window makes it, whatever it says.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 1, 4, 1);
    layout->setSpacing(4);
    layout->addWidget(icon_);
    layout->addWidget(label_, 1);
    // The height is one font line plus 6 pixels, whether or not there is text.
    setFixedHeight(fontMetrics().height() + 6);
    keyTimer_ = new QTimer(this);
    keyTimer_->setSingleShot(true);
    keyTimer_->setInterval(kKeyHintMs);
    connect(keyTimer_, &QTimer::timeout, this, [this] { show(refusal_, true); });
}

// A refusal cancels a running key hint and shows at once.
void EntryHint::showRefusal(const QString& text) {
    refusal_ = text;
    keyTimer_->stop();
    show(text, true);
}

void EntryHint::clearRefusal() {
    if (refusal_.isEmpty()) return;
    refusal_.clear();
    // While a key hint is running, the line is left as it is; the timeout then shows the now-empty
    // refusal, which blanks it.
    if (!keyTimer_->isActive()) show({}, true);
}

void EntryHint::showKeyHint(const QString& text) {
    show(text, false);
    keyTimer_->start();
}

void EntryHint::show(const QString& text, bool refusal) {
    shown_ = text;
    const int side = fontMetrics().height();
    icon_->setPixmap(text.isEmpty() ? QPixmap()
                                    : style()->standardIcon(refusal ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation)
                                          .pixmap(side, side));
    icon_->setFixedWidth(side);
    QPalette pal = label_->palette();
    // Refusals are dark red; hints use the frame's own text colour.
    pal.setColor(QPalette::WindowText, refusal ? QColor(0xA0, 0x00, 0x00) : palette().color(QPalette::WindowText));
    label_->setPalette(pal);
    setToolTip(plainToolTip(text));
    setAccessibleDescription(text);
    // Passing nullptr skips the base handler and only re-elides the current text to the present
    // width.
    resizeEvent(nullptr);
    if (!text.isEmpty() && QAccessible::isActive()) {
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

void EntryHint::resizeEvent(QResizeEvent* event) {
    if (event != nullptr) QFrame::resizeEvent(event);
    // One line: the text's lines joined, cut short to the room there is.
    QString line = shown_;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    label_->setText(label_->fontMetrics().elidedText(line, Qt::ElideRight, std::max(0, label_->width())));
}

}  // namespace kmt3::app
