// "Реквизиты" as the user drives it: keys typed into the editors, editors
// left with Tab, the branch commands clicked, questions answered; the main
// window shows the new state afterwards.

#include "app/details/details_window.h"
#include "app/widgets/branch_name_dialog.h"
#include "app/widgets/institution_selector.h"
#include "app/main/main_window.h"
#include "app_fixture.h"
#include "core/db/institutions.h"
#include "core/details/institution_details.h"
#include "core/platform/last_institution.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

using namespace kmt3;
using details::Field;
using test::AppFixture;
using test::typeText;
using test::clickCommand;
using test::whenShown;

namespace {

// Bound by id, with the column name spliced into the SQL. A missing row comes back as "<no row>",
// while NULL comes back as an empty optional.
std::optional<std::string> stored(const AppFixture& f, int id, const char* column) {
    auto db = f.folder.open();
    auto st = db.prepare(std::string("SELECT ") + column + " FROM T_INSTITUTION WHERE ID = ?1");
    st.bind(1, id);
    if (!st.step()) return std::string("<no row>");
    return st.getOptionalText(0);
}

// nullptr when the field's editor is not a QLineEdit.
QLineEdit* line(app::DetailsWindow* d, Field f) { return qobject_cast<QLineEdit*>(d->editor(f)); }

// Puts the keyboard into an editor as a click does (a list as Tab does: a
// click would drop it down), in the active window.
void focusOn(QWidget* editor) {
    // Focus only moves inside the active window.
    QApplication::setActiveWindow(editor->window());
    if (qobject_cast<QComboBox*>(editor) != nullptr)
        editor->setFocus(Qt::TabFocusReason);
    else
        QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(5, 5));
    // Polls, because focus may arrive only after pending events are processed.
    QTRY_COMPARE(QApplication::focusWidget(), editor);
}

// Ctrl+A then Backspace empties the editor, so the text replaces whatever was there; with empty
// text the editor is simply emptied. The same keys serve the plain text editor as well.
void clearAndType(QWidget* editor, const QString& text) {
    focusOn(editor);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Backspace);
    typeText(editor, text);
}

// Moving on with Tab is what the tests rely on to make an editor save.
void leave(QWidget* editor) { QTest::keyClick(editor, Qt::Key_Tab); }

// Clicks the details window's own command bar, not the main window's.
void click(app::DetailsWindow* d, const char* command) {
    clickCommand(d->commandBar(), QString::fromLatin1(command));
}

}  // namespace

class DetailsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void editorsTakeWhatTheirFieldsHoldAndSaveWhenLeft() {
        AppFixture f;
        auto w = f.openWindow();
        w->selector()->locate(2);  // the main window's choice is the window's first one
        bool checked = false;
        whenShown<app::DetailsWindow>([&](app::DetailsWindow* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Реквизиты"));
            QCOMPARE(d->selector()->current()->id, 2);
            QCOMPARE(line(d, Field::Name)->text(), QStringLiteral("Филиал 1"));

            auto* okpo = line(d, Field::Okpo);
            // For example, "12a3 4-5б678999" keeps 1, 2, 3, the space, 4, 5, 6 and 7. The letters
            // and the hyphen are dropped, and input stops at 8 characters, so the rest is lost.
            clearAndType(okpo, QStringLiteral("12a3 4-5б678999"));
            QCOMPARE(okpo->text(), QStringLiteral("123 4567"));  // letters and signs dropped, 8 characters
            leave(okpo);
            QCOMPARE(stored(f, 2, "OKPO"), std::optional<std::string>("123 4567"));

            auto* tel = line(d, Field::LeaderTel);
            // The letters and the dot at the end are dropped; the trailing space stays and is
            // stored as typed.
            clearAndType(tel, QStringLiteral("+7 (4822) 11-22-33 доб."));
            QCOMPARE(tel->text(), QStringLiteral("+7 (4822) 11-22-33 "));
            leave(tel);
            QCOMPARE(stored(f, 2, "Leader_Tel"), std::optional<std::string>("+7 (4822) 11-22-33 "));

            auto* fio = line(d, Field::ResponsibleFio);
            // Sixty copies of one Cyrillic letter; the editor stops at 50, and each letter takes
            // two bytes in UTF-8, hence 100 bytes stored.
            clearAndType(fio, QString(60, QChar(0x0416)));
            QCOMPARE(fio->text().size(), 50);  // the column holds 50
            leave(fio);
            QCOMPARE(stored(f, 2, "Responsible_Fio")->size(), std::size_t{100});  // 50 two-byte letters

            auto* post = qobject_cast<QPlainTextEdit*>(d->editor(Field::Post));
            clearAndType(post, QStringLiteral("Тверь,"));
            QTest::keyClick(post, Qt::Key_Return);  // Enter adds nothing
            typeText(post, QStringLiteral(" ул. Советская"));
            QCOMPARE(post->toPlainText(), QStringLiteral("Тверь, ул. Советская"));
            leave(post);
            QCOMPARE(stored(f, 2, "POST"), std::optional<std::string>("Тверь, ул. Советская"));

            // An emptied name is refused and the stored one comes back.
            auto* name = line(d, Field::Name);
            // Emptying the name and leaving the field must bring back the stored name.
            clearAndType(name, QString());
            leave(name);
            // Comparing the whole list also proves that no other message appeared before this one.
            QCOMPARE(f.dialogs->texts(), QStringList{QString::fromUtf8(details::kNameEmptyMessage)});
            QCOMPARE(f.dialogs->shown.back().caption, QStringLiteral("Ошибка"));
            QCOMPARE(name->text(), QStringLiteral("Филиал 1"));
            QCOMPARE(stored(f, 2, "NAME"), std::optional<std::string>("Филиал 1"));

            clearAndType(name, QStringLiteral("Филиал в Твери"));
            leave(name);
            QCOMPARE(stored(f, 2, "NAME"), std::optional<std::string>("Филиал в Твери"));

            // The lists save the choice as it is made.
            auto* region = qobject_cast<QComboBox*>(d->editor(Field::Ter));
            focusOn(region);
            QTest::keyClick(region, Qt::Key_Down);
            // Only checks that some value was saved on the key press, not which one.
            QVERIFY(stored(f, 2, "TER").has_value());

            // A change left in an editor is saved when the window closes.
            clearAndType(line(d, Field::ResponsiblePosition), QStringLiteral("Методист"));
            click(d, "Close");
            checked = true;
        });
        // The handler above was registered first, so it runs when this click opens the window.
        clickCommand(*w, QStringLiteral("Details"));
        QVERIFY(checked);
        QCOMPARE(stored(f, 2, "Responsible_Position"), std::optional<std::string>("Методист"));
        // Closing records institution 2 in the last-institution file, and the main window shows
        // the new name.
        QCOMPARE(readLastInstitution(f.folder.folder.lastInstitutionFile()), std::optional<int>(2));
        QCOMPARE(QString::fromStdString(w->selector()->current()->name), QStringLiteral("Филиал в Твери"));
    }

    void onlyWhatTheUserChangedIsWritten() {
        AppFixture f;
        // A region code not on the list and a date with a time of day; both must survive, since
        // the user touches neither.
        f.folder.open().exec("UPDATE T_INSTITUTION SET TER = '77777', Data = '1890-05-01 10:00:00' WHERE ID = 1");
        auto w = f.openWindow();
        whenShown<app::DetailsWindow>([&](app::DetailsWindow* d) {
            QCOMPARE(qobject_cast<QComboBox*>(d->editor(Field::Ter))->currentIndex(), -1);  // not on the list
            clearAndType(line(d, Field::LeaderFio), QStringLiteral("Иванов И. И."));
            QTest::keyClick(d, Qt::Key_Escape);  // closes, saving the change still in the editor
        });
        clickCommand(*w, QStringLiteral("Details"));
        QCOMPARE(stored(f, 1, "Leader_Fio"), std::optional<std::string>("Иванов И. И."));
        // Unchanged, although the list showed no choice for it.
        QCOMPARE(stored(f, 1, "TER"), std::optional<std::string>("77777"));
        QCOMPARE(stored(f, 1, "Data"), std::optional<std::string>("1890-05-01 10:00:00"));
    }

    void theHeadKeepsItsNameAndBranchesComeAndGo() {
        AppFixture f;  // the head (1), branches 2 and 3
        auto w = f.openWindow();
        w->selector()->locate(1);
        // One answer, "yes", for the delete question below.
        f.dialogs->answers = {true};
        whenShown<app::DetailsWindow>([&](app::DetailsWindow* d) {
            QVERIFY(d->command(QStringLiteral("AddFIL"))->isVisible());
            QVERIFY(!d->command(QStringLiteral("DeleteFIL"))->isVisible());
            // On the head the name cannot be edited, and only adding a branch is offered.
            QVERIFY(!d->editor(Field::Name)->isEnabled());

            // "Добавить филиал": a blank name is refused, then one as typed.
            whenShown<app::BranchNameDialog>([&](app::BranchNameDialog* dialog) {
                QCOMPARE(dialog->windowTitle(), QStringLiteral("Введите наименование филиала"));
                // Three spaces count as no name: a message appears and the dialog stays open.
                QTest::keyClicks(dialog->nameEdit(), QStringLiteral("   "));
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Save")), Qt::LeftButton);
                QCOMPARE(f.dialogs->texts().last(),
                         QStringLiteral("Не введено наименование филиала.\r\nВведите полное наименование филиала."));
                QVERIFY(dialog->isVisible());
                // Typed after the three spaces, so the stored name keeps the leading spaces and
                // the trailing one.
                typeText(dialog->nameEdit(), QStringLiteral("Филиал в Твери "));
                // Return comes before the Save click; the count of four afterwards shows that only
                // one branch was added.
                QTest::keyClick(dialog->nameEdit(), Qt::Key_Return);
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Save")), Qt::LeftButton);
            });
            click(d, "AddFIL");
            // Four institutions: the head, branches 2 and 3, and the new one.
            QCOMPARE(d->selector()->count(), 4);
            QCOMPARE(d->selector()->current()->id, 1);  // back on the main window's choice

            // A branch, chosen in the list.
            test::chooseInstitution(d->selector(), 2);
            QCOMPARE(d->selector()->current()->id, 2);
            QVERIFY(d->command(QStringLiteral("DeleteFIL"))->isVisible());
            QVERIFY(d->editor(Field::Name)->isEnabled());
            click(d, "DeleteFIL");
            // The question names the branch by its stored name and is answered from the queued
            // answers.
            QCOMPARE(f.dialogs->texts().last(), QStringLiteral("Удалить Филиал 1?"));
            QCOMPARE(f.dialogs->shown.back().icon, app::UserDialogs::Icon::Question);
            QCOMPARE(d->selector()->count(), 3);
            click(d, "Close");
        });
        {
            auto db = f.folder.open();
            // A data row for the deleted id 2, written and closed in its own scope before the
            // window is opened once more; the check below expects no such row afterwards.
            db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3) VALUES (2, 22, 1, 6, 1, 0, 4)");
        }
        clickCommand(*w, QStringLiteral("Details"));
        auto db = f.folder.open();
        // Id 4 is the branch added above, stored under the head.
        QCOMPARE(stored(f, 4, "NAME"), std::optional<std::string>("   Филиал в Твери "));
        QCOMPARE(db::parentOf(db, 4), std::optional<int>(1));
        QVERIFY(!db::institutionExists(db, 2));
        QCOMPARE(db.scalarInt("SELECT count(*) FROM T_DATA WHERE ID = 2", -1), std::int64_t{0});
        QCOMPARE(w->selector()->count(), 3);
    }

    void theOnlyInstitutionOfABranchDatabaseIsNotDeleted() {
        AppFixture f(0, true);
        auto w = f.openWindow();
        // The first delete question is answered "no", the second "yes".
        f.dialogs->answers = {false, true};
        whenShown<app::DetailsWindow>([&](app::DetailsWindow* d) {
            QVERIFY(d->command(QStringLiteral("AddFIL"))->isVisible());
            QVERIFY(d->command(QStringLiteral("DeleteFIL"))->isVisible());
            QVERIFY(d->editor(Field::Name)->isEnabled());
            click(d, "DeleteFIL");  // "No"
            // After "no" only the question itself was shown, with no refusal message.
            QCOMPARE(f.dialogs->shown.size(), std::size_t{1});
            click(d, "DeleteFIL");  // "Yes"
            // After "yes" the delete is still refused, with its own caption and an error icon.
            QCOMPARE(f.dialogs->texts().last(), QStringLiteral("Удаление филиала запрещено."));
            QCOMPARE(f.dialogs->shown.back().caption, QStringLiteral("Сообщение"));
            QCOMPARE(f.dialogs->shown.back().icon, app::UserDialogs::Icon::Error);
            click(d, "Close");
        });
        clickCommand(*w, QStringLiteral("Details"));
        // The institution is still in the database after the window closes.
        QVERIFY(db::institutionExists(f.folder.open(), 9999));
    }
};

QTEST_MAIN(DetailsWindowTest)
#include "details_window_test.moc"
