// Every date editor of the program, driven from the keyboard and its
// calendar as a clerk drives it: a date typed into an empty field, typed
// over the one shown, with or without its dots; an impossible date refused
// with a message and the old one kept; an empty date left empty; the
// calendar opening at the date shown, or at today.

#include "app/details/details_window.h"
#include "app/widgets/date_edit.h"
#include "app_fixture.h"
#include "core/details/institution_details.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QTest>
#include <QToolButton>

#include <functional>

using namespace kmt3;
using test::AppFixture;
using test::clickWhereSeen;
using test::whenShown;

namespace {

// A date editor of the program: how to reach it from the main window, and
// where what it shows is stored.
struct Member {
    QString name;
    // Opens its window from the main window and runs `use` on the editor
    // while the window is open; the window is closed afterwards.
    std::function<void(AppFixture&, app::MainWindow&, const std::function<void(app::DateEdit*)>&)> open;
    std::string table, column, where;
};

std::vector<Member> members() {
    return {
        {QStringLiteral("«Реквизиты», «Дата составления документа»"),
         [](AppFixture&, app::MainWindow& w, const std::function<void(app::DateEdit*)>& use) {
             // Registered before the click on "Details" below, so the callback is waiting when the
             // window appears. A failed QVERIFY inside it returns only from this lambda, which is
             // why callers check QTest::currentTestFailed afterwards.
             whenShown<app::DetailsWindow>([&](app::DetailsWindow* d) {
                 // qobject_cast gives nullptr when the editor for Field::Data is not a DateEdit,
                 // and QVERIFY then stops before `use` runs.
                 auto* editor = qobject_cast<app::DateEdit*>(d->editor(details::Field::Data));
                 QVERIFY(editor != nullptr);
                 use(editor);
                 // Closed from inside the callback, so the window is gone before the caller reads
                 // the database.
                 d->close();
             });
             test::clickCommand(w, QStringLiteral("Details"));
         },
         "T_INSTITUTION", "Data", "ID = 1"},
    };
}

// Opens a fresh connection for each read. A missing row comes back as the text "<no row>", so it
// compares unequal both to a date and to an empty optional, which stands for NULL.
std::optional<std::string> stored(const AppFixture& f, const Member& m) {
    auto db = f.folder.open();
    auto st = db.prepare("SELECT " + m.column + " FROM " + m.table + " WHERE " + m.where);
    if (!st.step()) return std::string("<no row>");
    return st.getOptionalText(0);
}

// An empty optional writes a literal NULL; any other value is bound as ?1 rather than spliced into
// the SQL text.
void put(const AppFixture& f, const Member& m, const std::optional<std::string>& value) {
    auto db = f.folder.open();
    if (value)
        db.exec("UPDATE " + m.table + " SET " + m.column + " = ?1 WHERE " + m.where, *value);
    else
        db.exec("UPDATE " + m.table + " SET " + m.column + " = NULL WHERE " + m.where);
}

// The keyboard in the editor, as a click into it puts it there.
void focusOn(app::DateEdit* editor) {
    // The click can only move the keyboard into a window that is active; without this, the
    // QTRY_COMPARE below would wait in vain.
    QApplication::setActiveWindow(editor->window());
    QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(6, editor->height() / 2));
    // QTRY_COMPARE polls, because focus may arrive only after pending events are processed.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor));
}

// Finds the tool button by its default action rather than by name or position; returns nullptr
// when none matches, which the caller checks.
QToolButton* calendarButton(app::DateEdit* editor) {
    for (auto* b : editor->findChildren<QToolButton*>())
        if (b->defaultAction() == editor->calendarAction()) return b;
    return nullptr;
}

}  // namespace

class DateEditorTest : public QObject {
    Q_OBJECT
private slots:
    // For each editor, every case first sets the stored value with put, then drives the keys, then
    // compares three things: what is stored, what the field shows, and how many messages appeared.
    void datesAreTypedFromTheKeyboard() {
        // How the keys reach the editor: the ways a clerk puts a date in.
        enum class Way { Type, SelectAllAndType, HomeShiftEndAndType, SelectAllAndDelete, Nothing };
        struct Case {
            const char* name;
            std::optional<std::string> before;
            Way way;
            const char* keys;
            Qt::Key finish;
            std::optional<std::string> after;
            const char* shown;
            // Null means no message is expected; otherwise exactly one is, with this text quoted
            // in it.
            const char* refused;  // the text the message names, as the field showed it
        };
        // An empty optional, which put writes as NULL and stored reads back as empty.
        const std::optional<std::string> none;
        const std::string old = "2012-12-28 00:00:00";
        const std::string typedDate = "2013-01-15 00:00:00";
        // For example, "15012013" typed without dots is shown as 15.01.2013 and stored as
        // 2013-01-15 00:00:00. "31.02.2013" is refused, keeping 2012-12-28 both stored and shown
        // as 28.12.2012. "00000000" typed into an empty field is named in the message as
        // 00.00.0000 and leaves the field empty.
        const Case cases[] = {
            {"with dots into an empty field", none, Way::Type, "15.01.2013", Qt::Key_Tab, typedDate, "15.01.2013", nullptr},
            {"without dots into an empty field", none, Way::Type, "15012013", Qt::Key_Tab, typedDate, "15.01.2013", nullptr},
            {"one-digit day and month", none, Way::Type, "5.1.2013", Qt::Key_Return, "2013-01-05 00:00:00", "05.01.2013", nullptr},
            {"over a date selected with Ctrl+A", old, Way::SelectAllAndType, "15.01.2013", Qt::Key_Tab, typedDate, "15.01.2013", nullptr},
            {"over a date selected with Home, Shift+End", old, Way::HomeShiftEndAndType, "15012013", Qt::Key_Return, typedDate, "15.01.2013", nullptr},
            {"an impossible day", old, Way::SelectAllAndType, "31.02.2013", Qt::Key_Tab, old, "28.12.2012", "31.02.2013"},
            {"an impossible month", old, Way::SelectAllAndType, "15132013", Qt::Key_Return, old, "28.12.2012", "15.13.2013"},
            {"a year of two digits", old, Way::SelectAllAndType, "15.01.13", Qt::Key_Tab, old, "28.12.2012", "15.01.13"},
            {"an impossible date into an empty field", none, Way::Type, "00000000", Qt::Key_Tab, none, "", "00.00.0000"},
            {"a date emptied", old, Way::SelectAllAndDelete, "", Qt::Key_Tab, none, "", nullptr},
            {"an empty date left as it is", none, Way::Nothing, "", Qt::Key_Tab, none, "", nullptr},
        };
        for (const Member& member : members()) {
            // One fixture serves all cases of a member; the cases stay independent only because
            // put resets the column at the start of each.
            AppFixture f;
            auto w = f.openWindow();
            for (const Case& c : cases) {
                const QString where = member.name + QStringLiteral(": ") + QString::fromUtf8(c.name);
                put(f, member, c.before);
                // Messages pile up across cases, so only the growth since this point is counted.
                const auto messagesBefore = f.dialogs->shown.size();
                QString shown;
                member.open(f, *w, [&](app::DateEdit* editor) {
                    focusOn(editor);
                    switch (c.way) {
                    case Way::Type: break;
                    case Way::SelectAllAndType: QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier); break;
                    case Way::HomeShiftEndAndType:
                        QTest::keyClick(editor, Qt::Key_Home);
                        QTest::keyClick(editor, Qt::Key_End, Qt::ShiftModifier);
                        break;
                    case Way::SelectAllAndDelete:
                        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
                        QTest::keyClick(editor, Qt::Key_Delete);
                        break;
                    case Way::Nothing: break;
                    }
                    // Latin-1 is enough because the keys are digits and dots. An empty string
                    // types nothing.
                    QTest::keyClicks(editor, QString::fromLatin1(c.keys));
                    // The finishing key, Tab or Return, is what makes the editor accept or refuse
                    // the text.
                    QTest::keyClick(editor, c.finish);
                    // Read here because the editor belongs to the window that `open` closes
                    // afterwards.
                    shown = editor->text();
                });
                // Stops this case when a QVERIFY inside the callback failed there, naming the
                // editor and case.
                QVERIFY2(!QTest::currentTestFailed(), qPrintable(where));
                // stored is called a second time only to put the actual value into the failure
                // text.
                QVERIFY2(stored(f, member) == c.after, qPrintable(where + QStringLiteral(": ") +
                                                                 QString::fromStdString(stored(f, member).value_or("NULL"))));
                QVERIFY2(shown == QString::fromLatin1(c.shown), qPrintable(where + QStringLiteral(": shown ") + shown));
                const auto messages = f.dialogs->shown.size() - messagesBefore;
                // Exactly one message for a refused date, none otherwise, so a second or a stray
                // message also fails.
                QVERIFY2(messages == (c.refused != nullptr ? 1u : 0u), qPrintable(where));
                if (c.refused != nullptr) {
                    const auto& message = f.dialogs->shown.back();
                    QCOMPARE(message.caption, QStringLiteral("Ошибка"));
                    // Only the quoted text and the format hint are checked, not the whole message.
                    QVERIFY2(message.text.contains(QStringLiteral("«%1» не дата").arg(QString::fromLatin1(c.refused))) &&
                                 message.text.contains(QStringLiteral("дд.мм.гггг")),
                             qPrintable(where + QStringLiteral(": ") + message.text));
                }
            }
        }
    }

    // Opens the calendar by click or Alt+Down and checks the date it starts on, then picks the
    // next day with the keyboard and checks that this day is stored.
    void theCalendarOpensAtTheDateShownOrAtToday() {
        struct Case {
            const char* name;
            std::optional<std::string> before;
            bool byKey;  // Alt+Down instead of a click on its button
            QDate opensAt;
        };
        // Empty dates expect today. Stored dates expect that very date, including one far from
        // today, which also tests the month page shown.
        const Case cases[] = {
            {"an empty date, clicked", std::nullopt, false, QDate::currentDate()},
            {"an empty date, Alt+Down", std::nullopt, true, QDate::currentDate()},
            {"a date, clicked", std::string("2013-01-15 00:00:00"), false, QDate(2013, 1, 15)},
            {"an old date, Alt+Down", std::string("1995-06-30 00:00:00"), true, QDate(1995, 6, 30)},
        };
        for (const Member& member : members()) {
            AppFixture f;
            auto w = f.openWindow();
            for (const Case& c : cases) {
                const QString where = member.name + QStringLiteral(": ") + QString::fromUtf8(c.name);
                put(f, member, c.before);
                QDate selected;
                // Month and year are kept apart from the selected date, because a selected date
                // does not by itself prove which page is showing.
                int month = 0, year = 0;
                bool shown = false;
                member.open(f, *w, [&](app::DateEdit* editor) {
                    focusOn(editor);
                    if (c.byKey) {
                        QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
                    } else {
                        auto* button = calendarButton(editor);
                        QVERIFY(button != nullptr);
                        clickWhereSeen(button);
                    }
                    // The state is read right after opening, before the keys below change it.
                    auto* calendar = editor->calendar();
                    shown = calendar->isVisible();
                    selected = calendar->selectedDate();
                    month = calendar->monthShown();
                    year = calendar->yearShown();
                    // The next day, picked with the keyboard.
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                    // Picking a day with Return closes the calendar.
                    QVERIFY(!calendar->isVisible());
                });
                QVERIFY2(!QTest::currentTestFailed(), qPrintable(where));
                QVERIFY2(shown, qPrintable(where));
                QVERIFY2(selected == c.opensAt, qPrintable(where + QStringLiteral(": ") + selected.toString()));
                QVERIFY2(month == c.opensAt.month() && year == c.opensAt.year(), qPrintable(where));
                // The expected text is built as yyyy-MM-dd plus " 00:00:00"; for an empty date it
                // is the day after today.
                QVERIFY2(stored(f, member) ==
                             c.opensAt.addDays(1).toString(QStringLiteral("yyyy-MM-dd")).toStdString() + " 00:00:00",
                         qPrintable(where));
            }
            // Checked after all cases of the member: no message may appear at any point.
            QVERIFY(f.dialogs->shown.empty());
        }
    }

    // F4 opens the calendar, Escape closes it without a pick, and Tab leaves the field; the date
    // must stay NULL and show nothing.
    void escapeClosesTheCalendarAndKeepsAnEmptyDateEmpty() {
        for (const Member& member : members()) {
            AppFixture f;
            auto w = f.openWindow();
            put(f, member, std::nullopt);
            // Starts as "?" so that a callback which never ran fails the comparison with an empty
            // string.
            QString shown = QStringLiteral("?");
            member.open(f, *w, [&](app::DateEdit* editor) {
                focusOn(editor);
                QTest::keyClick(editor, Qt::Key_F4);
                QVERIFY(editor->calendar()->isVisible());
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                QVERIFY(!editor->calendar()->isVisible());
                QTest::keyClick(editor, Qt::Key_Tab);
                shown = editor->text();
            });
            QCOMPARE(shown, QString());
            QCOMPARE(stored(f, member), std::optional<std::string>());
            QVERIFY(f.dialogs->shown.empty());
        }
    }
};

QTEST_MAIN(DateEditorTest)
#include "date_editor_test.moc"
