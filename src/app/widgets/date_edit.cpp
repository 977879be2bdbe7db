/*
 * Edits a date as text while keeping the date it shows in date_, so a half-typed text never loses
 * the date. The validator lets in only digits and dots, and keyPressEvent puts in the dots after a
 * day or a month. commit runs on Enter, on leaving the field and before the calendar opens; it
 * parses the text, or brings the shown date back and emits refused. The calendar is a popup frame
 * owned by the editor; a pick there hides it and sets the date, emitting dateEdited only when the
 * date changed.
 */
#include "app/widgets/date_edit.h"

#include "core/platform/date_text.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace kmt3::app {

namespace {

const QString kFormat = QStringLiteral("dd.MM.yyyy");

bool allDigits(const QString& s) {
    for (const QChar c : s)
        if (!c.isDigit()) return false;
    return true;
}

}  // namespace

DateEdit::DateEdit(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(10);
    // At most ten digits and dots get in; whether they name a date is left to commit.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]{0,10}")), this));
    setPlaceholderText(QStringLiteral("ДД.ММ.ГГГГ"));
    setToolTip(QStringLiteral("Дата в виде ДД.ММ.ГГГГ, точки можно не вводить; календарь — Alt+↓ или F4"));
    calendarAction_ = addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView), QLineEdit::TrailingPosition);
    calendarAction_->setObjectName(QStringLiteral("CalendarButton"));
    calendarAction_->setToolTip(QStringLiteral("Календарь (Alt+↓, F4)"));
    connect(calendarAction_, &QAction::triggered, this, &DateEdit::showCalendar);

    // A Qt::Popup frame closes on a click outside it and, as a child of the editor, is deleted
    // with it.
    popup_ = new QFrame(this, Qt::Popup);
    popup_->setObjectName(QStringLiteral("CalendarPopup"));
    popup_->setFrameShape(QFrame::Box);
    auto* layout = new QVBoxLayout(popup_);
    layout->setContentsMargins(1, 1, 1, 1);
    calendar_ = new QCalendarWidget(popup_);
    calendar_->setObjectName(QStringLiteral("Calendar"));
    // The calendar speaks Russian and starts its weeks on Monday.
    calendar_->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    calendar_->setFirstDayOfWeek(Qt::Monday);
    calendar_->setGridVisible(true);
    layout->addWidget(calendar_);
    connect(calendar_, &QCalendarWidget::clicked, this, [this](const QDate& picked) {
        popup_->hide();
        setFocus(Qt::PopupFocusReason);
        // Compared before setDate overwrites date_, so picking the date already shown emits
        // nothing.
        const bool changed = picked != date_;
        setDate(picked);
        if (changed) emit dateEdited(date_);
    });
    // Enter or a double click in the calendar picks the date as a click does.
    connect(calendar_, &QCalendarWidget::activated, calendar_, &QCalendarWidget::clicked);
    connect(this, &QLineEdit::returnPressed, this, &DateEdit::commit);
}

QString DateEdit::format(const QDate& date) { return date.isValid() ? date.toString(kFormat) : QString(); }

std::optional<QDate> DateEdit::parse(const QString& typed) {
    QString text = typed.trimmed();
    // An empty field answers an invalid QDate, meaning no date; nullopt is kept for a refusal.
    if (text.isEmpty()) return QDate();
    for (const QChar c : text)
        if (!c.isDigit() && c != QLatin1Char('.')) return std::nullopt;
    // Eight digits without dots are ДДММГГГГ.
    if (text.size() == 8 && allDigits(text))
        text = text.left(2) + QLatin1Char('.') + text.mid(2, 2) + QLatin1Char('.') + text.mid(4);
    // Example: "15012013" was made "15.01.2013" above; the first ten characters of parseDateText's
    // result are then read as yyyy-MM-dd.
    const auto stored = parseDateText(text.toStdString());
    if (!stored) return std::nullopt;
    const QDate date = QDate::fromString(QString::fromStdString(stored->substr(0, 10)), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) return std::nullopt;
    return date;
}

void DateEdit::setDate(const QDate& date) {
    date_ = date.isValid() ? date : QDate();
    setText(format(date_));
    setModified(false);
}

bool DateEdit::commit() {
    // A commit that starts while another runs, as when the focus leaves while receivers of refused
    // show a message, changes nothing and answers true.
    if (committing_) return true;
    const QString typed = text();
    if (typed == format(date_)) return true;
    committing_ = true;
    const auto parsed = parse(typed);
    bool taken = true;
    if (!parsed) {
        // The date shown before comes back; the owner says why.
        setText(format(date_));
        emit refused(typed);
        taken = false;
    } else {
        const bool changed = *parsed != date_;
        setDate(*parsed);
        if (changed) emit dateEdited(date_);
    }
    committing_ = false;
    return taken;
}

void DateEdit::showCalendar() {
    // What is typed counts first: the calendar opens at it.
    commit();
    const QDate at = date_.isValid() ? date_ : QDate::currentDate();
    calendar_->setSelectedDate(at);
    calendar_->setCurrentPage(at.year(), at.month());
    popup_->adjustSize();
    // The popup goes under the field by default. It goes above the field when it would pass the
    // bottom of the screen's free area, and it is shifted sideways to stay inside that area.
    QPoint pos = mapToGlobal(QPoint(0, height()));
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        if (pos.y() + popup_->height() > area.bottom()) pos.setY(mapToGlobal(QPoint(0, 0)).y() - popup_->height());
        pos.setX(std::max(area.left(), std::min(pos.x(), area.right() - popup_->width())));
    }
    popup_->move(pos);
    popup_->show();
    calendar_->setFocus(Qt::PopupFocusReason);
}

void DateEdit::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) || event->key() == Qt::Key_F4) {
        showCalendar();
        return;
    }
    const QString typed = event->text();
    // Only plain typing at the end of the text, with nothing selected, is helped; edits in the
    // middle are left to QLineEdit.
    if (typed.size() == 1 && !hasSelectedText() && cursorPosition() == text().size() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        static const QRegularExpression dayOrMonthDone(QStringLiteral("^(\\d{2}|\\d{1,2}\\.\\d{2})$"));
        if (typed.front() == QLatin1Char('.') && text().endsWith(QLatin1Char('.'))) return;  // the dot is there
        // A digit after the day or the month: the dot goes in first.
        if (typed.front().isDigit() && dayOrMonthDone.match(text()).hasMatch() && text().size() < maxLength()) {
            // Example: with "15" typed, a "0" first makes "15." here and then "15.0"; the length
            // check keeps the dot from taking the last free place.
            insert(QStringLiteral("."));
        }
    }
    QLineEdit::keyPressEvent(event);
}

void DateEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    commit();
}

}  // namespace kmt3::app
