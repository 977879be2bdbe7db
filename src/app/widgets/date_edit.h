#pragma once

#include <QDate>
#include <QLineEdit>

#include <optional>

class QAction;
class QCalendarWidget;
class QFrame;

namespace kmt3::app {

// A date typed from the keyboard as ДД.ММ.ГГГГ (the dots typed or left to
// the editor) or picked from a calendar; an empty field is no date. What is
// typed is taken when the editor is left or Enter is pressed: a text that
// names no date is handed to the owner (`refused`) and the date shown before
// comes back.
class DateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    // The date shown; invalid when the field is empty.
    QDate date() const { return date_; }
    // Shows a date (an invalid one as an empty field) without `dateEdited`.
    void setDate(const QDate& date);

    // Takes what is typed: true when it is the date shown afterwards (or
    // nothing was typed), false when it was refused.
    bool commit();

    // The calendar, opened at the date shown or at today when the field is
    // empty; also Alt+Down and F4.
    void showCalendar();
    QCalendarWidget* calendar() const { return calendar_; }
    QAction* calendarAction() const { return calendarAction_; }

    // The date a typed text names: "15.01.2013", "15012013", "1.1.2013";
    // an invalid date for an empty text, nullopt for a text that names none.
    static std::optional<QDate> parse(const QString& text);
    static QString format(const QDate& date);

signals:
    // The user changed the date (typed and took it, or picked it); invalid
    // when the field was emptied.
    void dateEdited(const QDate& date);
    // A typed text names no date; the date shown before is back.
    void refused(const QString& typed);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QDate date_;
    bool committing_ = false;
    QAction* calendarAction_;
    QFrame* popup_;
    QCalendarWidget* calendar_;
};

}  // namespace kmt3::app
