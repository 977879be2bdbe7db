// Undo and redo as a user works them: values typed and pasted, speciality
// rows added and deleted with the keys and menus of the grids, then Ctrl+Z,
// Ctrl+Y, Ctrl+Shift+Z and the two commands of the bar; and every way the
// data can change underneath a step, which then is refused, never applied.

#include "app/entry/built_page.h"
#include "app/entry/classifier_window.h"
#include "app/entry/data_rows_model.h"
#include "app/entry/designed_page.h"
#include "app/entry/section_pages.h"
#include "app/exchange/folder_window.h"
#include "app/exchange/merge_window.h"
#include "app/details/details_window.h"
#include "app/widgets/institution_selector.h"
#include "app/widgets/form_grid.h"
#include "app_fixture.h"
#include "core/exchange/output_files.h"
#include "core/platform/paths.h"
#include "fixtures/table_dump.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <functional>

using namespace kmt3;
using test::AppFixture;
using test::clickTab;
using test::goTo;
using test::modelOf;
using test::leaveEditor;
using test::clickCommand;
using test::columnOf;
using test::whenShown;

namespace {

// Clicks a cell and types into it, then Enter.
void typeInto(app::FormGrid* grid, int row, int gr, const QString& keys) {
    // Any editor still open from an earlier step is left first, and the window is made active, so
    // that the click below lands on the view and the keys reach this window.
    leaveEditor();
    QApplication::setActiveWindow(grid->window());
    auto* view = grid->view();
    view->setFocus();
    // The column comes from columnOf for the graph number gr, not from gr taken as a column index.
    const QModelIndex cell = grid->model()->index(row, columnOf(*modelOf(grid), gr));
    // The cell is scrolled into sight first, because visualRect of a cell outside the viewport
    // gives a point the click would miss.
    view->scrollTo(cell);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    // Only the first character goes to the view. It opens the cell's editor, which then has the
    // focus and gets the rest of the keys.
    QTest::keyClicks(view, keys.left(1));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // QVERIFY returns only from this helper, so a failed check here ends typeInto. The calling
    // test keeps running and fails later on its own comparisons.
    QVERIFY(editor != nullptr);
    QTest::keyClicks(editor, keys.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
}

// A block from the clipboard, Ctrl+V on a cell.
void pasteInto(app::FormGrid* grid, int row, int gr, const QString& block) {
    leaveEditor();
    auto* view = grid->view();
    const QModelIndex cell = grid->model()->index(row, columnOf(*modelOf(grid), gr));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    // The clipboard is filled after the click and before Ctrl+V. In the block a tab parts the
    // columns and a newline parts the rows, so "4\t5\n6\t7\n" fills two rows and two columns,
    // starting at the cell that was clicked.
    QGuiApplication::clipboard()->setText(block);
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
}

// Insert on the grid of speciality rows, then "Добавить" on the entry of
// this row of the classifier and "Закрыть".
void addSpeciality(app::FormGrid* grid, int entryRow) {
    // The handler for the classifier window is given before the Insert key that brings the window
    // up. It selects column 1 of row entryRow, then presses the add button and the close button by
    // their object names.
    whenShown<app::ClassifierWindow>([entryRow](app::ClassifierWindow* c) {
        QTest::mouseClick(c->grid()->viewport(), Qt::LeftButton, {},
                          c->grid()->visualRect(c->grid()->model()->index(entryRow, 1)).center());
        QTest::mouseClick(c->findChild<QPushButton*>(QStringLiteral("btnAddRec")), Qt::LeftButton);
        QTest::mouseClick(c->findChild<QPushButton*>(QStringLiteral("btnClose")), Qt::LeftButton);
    });
    leaveEditor();
    grid->view()->setFocus();
    QTest::keyClick(grid->view(), Qt::Key_Insert);
}

// The context menu of a speciality row, "Удалить запись"; the question is
// answered yes.
void deleteSpeciality(app::FormGrid* grid, int row) {
    leaveEditor();
    auto* view = grid->view();
    const QRect rect = view->visualRect(grid->model()->index(row, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    // The handler for the menu is given before the context menu event is sent. It clicks the
    // action named DelRec at the centre of its geometry rather than triggering it, as a user
    // would.
    whenShown<QMenu>([](QMenu* menu) {
        auto* del = menu->findChild<QAction*>(QStringLiteral("DelRec"));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(del).center());
    });
    // The event carries both the point in the viewport and the same point on the screen, and it
    // goes straight to the viewport. The row was selected by the click above first.
    QContextMenuEvent event(QContextMenuEvent::Mouse, rect.center(), view->viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(view->viewport(), &event);
}

// A key as the user presses it: to whatever has the focus in the window
// (active again after a menu, as the window system makes it).
void press(app::MainWindow& w, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // A menu can leave another window active, so the main window is made active again before
    // asking which widget has the focus.
    if (QApplication::activeWindow() != &w) QApplication::setActiveWindow(&w);
    QWidget* target = QApplication::focusWidget();
    // With no focused widget the key goes to the main window itself.
    QTest::keyClick(target != nullptr ? target : &w, key, modifiers);
}

// Returns -1 when no row matches, so a missing row stays apart from a stored 0. The condition is
// pasted into the SQL text as it is given.
double stored(const db::Database& db, const std::string& where, int gr) {
    auto st = db.prepare("SELECT GR" + std::to_string(gr) + " FROM T_DATA WHERE " + where);
    return st.step() ? st.getDouble(0) : -1;
}

// The cell of institution 1, section 6, row 1 with no speciality. Typing into row 0, graph 3 of
// page 6 writes it.
const std::string k22Row1 = "ID = 1 AND ID_SECTION = 6 AND ID_VO = 1 AND ID_ROW = 1 AND DIC_VAL = 0";

}  // namespace

class UndoRedoTest : public QObject {
    Q_OBJECT
private slots:
    void typePasteAddDeleteThenUndoAllAndRedoAll() {
        AppFixture f(0);
        auto db = f.folder.open();
        auto w = f.openWindow();
        QApplication::setActiveWindow(w.get());
        // What a user has seen before the work starts: the pages bound.
        goTo(*w, 3, 1, 0);
        goTo(*w, 6, 1);
        const std::string start = test::dumpTables(db);
        // Nothing has been done yet, so the undo command starts disabled.
        QVERIFY(!w->command(QStringLiteral("Undo"))->isEnabled());

        auto* built = qobject_cast<app::BuiltPage*>(w->page(6));
        typeInto(built->grid(), 0, 3, QStringLiteral("12"));
        pasteInto(built->grid(), 1, 3, QStringLiteral("4\t5\n6\t7\n"));
        QCOMPARE(stored(db, k22Row1, 3), 12.0);
        // The paste at grid row 1 covers rows 1 and 2 and graphs 3 and 4. Its last value, 7, lands
        // in grid row 2, graph 4, which is ID_ROW 3 and GR4.
        QCOMPARE(stored(db, "ID = 1 AND ID_SECTION = 6 AND ID_VO = 1 AND ID_ROW = 3 AND DIC_VAL = 0", 4), 7.0);

        goTo(*w, 3, 1, 0);
        auto* designed = qobject_cast<app::DesignedPage*>(w->page(3));
        auto* grid = designed->specialityGrid(0);
        addSpeciality(grid, 0);
        QTRY_COMPARE(grid->model()->rowCount(), 1);
        addSpeciality(grid, 1);
        QTRY_COMPARE(grid->model()->rowCount(), 2);
        typeInto(grid, 0, 5, QStringLiteral("8"));
        typeInto(grid, 1, 5, QStringLiteral("3"));
        // The totals follow at once.
        QCOMPARE(stored(db, "ID = 1 AND ID_SECTION = 3 AND ID_VO = 1 AND ID_ROW = 1 AND DIC_VAL = 0", 5), 11.0);
        deleteSpeciality(grid, 0);
        QTRY_COMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(stored(db, "ID = 1 AND ID_SECTION = 3 AND ID_VO = 1 AND ID_ROW = 3 AND DIC_VAL = 0", 5), 3.0);
        const std::string end = test::dumpTables(db);
        // The one dialog so far is the deletion question.
        QCOMPARE(f.dialogs->texts().size(), 1);
        QVERIFY(f.dialogs->texts().front().startsWith(QStringLiteral("Удалить запись?\r\n")));

        // Seven steps back: the keys, then the command of the bar for the last.
        QVERIFY(w->command(QStringLiteral("Undo"))->toolTip().contains(QStringLiteral("удаление записи")));
        // Seven steps were taken: the typing, the paste, two additions, two values and the
        // deletion. Six go back by keys here.
        for (int i = 0; i < 6; ++i) press(*w, Qt::Key_Z, Qt::ControlModifier);
        // After six undos only the value typed on section 6 is left, so the page of section 6 is
        // the one shown.
        QCOMPARE(w->activePage()->sectionId(), 6);  // the last step taken back is shown
        clickCommand(*w, QStringLiteral("Undo"));
        // The bar command takes back the seventh step, and every table matches the snapshot from
        // before the work.
        QCOMPARE(test::dumpTables(db), start);
        QVERIFY(!w->command(QStringLiteral("Undo"))->isEnabled());
        // The grid shows the value of the database, "0", and not the 12 typed.
        QCOMPARE(modelOf(built->grid())->index(0, columnOf(*modelOf(built->grid()), 3)).data().toString(),
                 QStringLiteral("0"));

        // And forward again: Ctrl+Y, Ctrl+Shift+Z and the command.
        for (int i = 0; i < 6; ++i)
            press(*w, i % 2 == 0 ? Qt::Key_Y : Qt::Key_Z,
                  i % 2 == 0 ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
        // Even i sends Ctrl+Y and odd i sends Ctrl+Shift+Z, three of each. The bar command then
        // redoes the seventh step.
        clickCommand(*w, QStringLiteral("Redo"));
        QCOMPARE(test::dumpTables(db), end);
        // The last step redone is the deletion on section 3, so that page is shown again.
        QCOMPARE(w->activePage()->sectionId(), 3);
        QCOMPARE(grid->model()->rowCount(), 1);
        QVERIFY(!w->command(QStringLiteral("Redo"))->isEnabled());
        // Only the deletion question from before is recorded. Redoing the deletion asks nothing.
        QCOMPARE(f.dialogs->shown.size(), std::size_t{1});  // no message on the way
    }

    void ctrlZRightAfterEnterTakesBackTheTypingThenTheValue() {
        AppFixture f(0);
        auto db = f.folder.open();
        auto w = f.openWindow();
        QApplication::setActiveWindow(w.get());
        goTo(*w, 6, 1);
        auto* built = qobject_cast<app::BuiltPage*>(w->page(6));
        typeInto(built->grid(), 0, 3, QStringLiteral("12"));
        // Enter moved to the next cell; typing into it, Ctrl+Z takes back
        // that typing first, then the value posted.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("9"));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        // The first Ctrl+Z reaches the open editor and takes back only the "9" typed into it. The
        // 12 stays stored.
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(stored(db, k22Row1, 3), 12.0);
        // The second Ctrl+Z goes past the editor to the program's steps and takes back the 12. GR4
        // staying 0 shows that the "9" was never posted.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(stored(db, k22Row1, 3), 0.0);
        QCOMPARE(stored(db, k22Row1, 4), 0.0);
    }

    // What changes the data after a step: the step is refused with a message
    // that says why, and nothing is written.
    void aStepIsRefusedWhenTheDataChangedUnderneath() {
        struct Case {
            const char* name;
            std::function<void(AppFixture&, app::MainWindow&)> change;
            QString says;  // part of the message
            // The first case keeps 40, the value written from outside. The backup case gets back 0
            // from before the typing. The others keep the 12 that was typed.
            double after;  // the cell afterwards
        };
        const Case cases[] = {
            {"another copy of the program wrote the cell",
             [](AppFixture& f, app::MainWindow&) { f.folder.open().exec("UPDATE T_DATA SET GR3 = 40 WHERE " + k22Row1); },
             QStringLiteral("Раздел 2.2, строка 01, графа 3"), 40},
            {"another institution is selected",
             [](AppFixture&, app::MainWindow& w) {
                 // Selects the institution at index 2 of the selector and checks that it became
                 // the current one.
                 test::chooseInstitution(w.selector(), 2);
                 QCOMPARE(w.currentInstitution(), 2);
             },
             QStringLiteral("другого ОУ — «Колледж»"), 12},
            {"the details were changed",
             [](AppFixture&, app::MainWindow& w) {
                 whenShown<app::DetailsWindow>([](app::DetailsWindow* d) {
                     // Selects all of the leader field, types a new name and closes with Escape.
                     // The expected message shows the change still counts.
                     auto* edit = qobject_cast<QLineEdit*>(d->editor(details::Field::LeaderFio));
                     edit->setFocus();
                     QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                     test::typeText(edit, QStringLiteral("Петров П. П."));
                     QTest::keyClick(d, Qt::Key_Escape);
                 });
                 // The handler is given before the command that opens the details window.
                 clickCommand(w, QStringLiteral("Details"));
             },
             QStringLiteral("данные заменены (изменены реквизиты)"), 12},
            {"a branch's file was merged",
             [](AppFixture& f, app::MainWindow& w) {
                 test::TestFolder branch(true);
                 {
                     // The branch database is opened in its own block so that the connection is
                     // closed before the output file is made from the folder.
                     auto db = branch.open();
                     db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (9999, 0, 'Филиал в Твери')");
                     db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3) "
                             "VALUES (9999, 22, 1, 6, 1, 0, 4)");
                     exchange::createOutputXmlForFil(db, branch.dir.path(), "qmvtalro,sekgnuzpw586");
                 }
                 // The name of the archive is queued for the file dialog, which the merge window's
                 // ChooseFile command then asks for.
                 f.dialogs->fileNames.push_back(QString::fromStdString(toUtf8(branch.dir.path() / "dbkmt3f.zip")));
                 test::useMergeWindow(w, {QStringLiteral("ChooseFile"), QStringLiteral("AddDataOU")});
                 // After the merge the selector lists a third institution.
                 QCOMPARE(w.selector()->count(), 3);
             },
             QStringLiteral("данные заменены (загружены данные филиала)"), 12},
            {"a backup was restored",
             [](AppFixture& f, app::MainWindow& w) {
                 f.dialogs->fileNames.push_back(
                     QString::fromStdString(toUtf8(f.folder.folder.copyFolder() / "dbkmt3.zip")));
                 clickCommand(w, QStringLiteral("LoadFromBackup"));
             },
             QStringLiteral("данные заменены (восстановлена резервная копия)"), 0},
        };
        for (const Case& c : cases) {
            // Each case gets a fresh fixture and window, so no case sees the steps or data of
            // another.
            AppFixture f(1);
            auto w = f.openWindow();
            QApplication::setActiveWindow(w.get());
            goTo(*w, 6, 1);
            // A backup made before the value was typed.
            whenShown<app::FolderWindow>([](app::FolderWindow* window) {
                QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
            });
            clickCommand(*w, QStringLiteral("MakeBackup"));
            typeInto(qobject_cast<app::BuiltPage*>(w->page(6))->grid(), 0, 3, QStringLiteral("12"));
            c.change(f, *w);
            // Dialogs raised by the change itself are dropped, so only the reply to Ctrl+Z is
            // counted.
            f.dialogs->shown.clear();
            // The change may have moved to another page or window, so section 6 is shown again
            // before the key.
            goTo(*w, 6, 1);
            press(*w, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY2(f.dialogs->shown.size() == 1, c.name);
            QVERIFY2(f.dialogs->texts().front().startsWith(QStringLiteral("Отмена невозможна: ")), c.name);
            // On failure the message printed is the actual text of the dialog.
            QVERIFY2(f.dialogs->texts().front().contains(c.says), qPrintable(f.dialogs->texts().front()));
            QCOMPARE(f.dialogs->shown.front().caption, QStringLiteral("Сообщение"));
            // A fresh connection reads what is on disk after the refused undo.
            QCOMPARE(stored(f.folder.open(), k22Row1, 3), c.after);
            // The page shows what the database holds for the institution shown.
            auto* model = qobject_cast<app::BuiltPage*>(w->page(6))->model();
            // The institution shown may have changed (2 in the selector case), so the expected
            // value is read for currentInstitution.
            const double shown = stored(f.folder.open(), "ID = " + std::to_string(w->currentInstitution()) +
                                                             " AND ID_SECTION = 6 AND ID_VO = 1 AND ID_ROW = 1 AND DIC_VAL = 0", 3);
            QVERIFY2(model->index(0, columnOf(*model, 3)).data().toString() == QString::number(shown), c.name);
        }
    }

    void theDetailsClosedWithoutAChangeKeepTheSteps() {
        AppFixture f(0);
        auto db = f.folder.open();
        auto w = f.openWindow();
        QApplication::setActiveWindow(w.get());
        goTo(*w, 6, 1);
        typeInto(qobject_cast<app::BuiltPage*>(w->page(6))->grid(), 0, 3, QStringLiteral("12"));
        // Escape closes the details without a change, so no refusal follows and the Undo below
        // takes back the 12.
        whenShown<app::DetailsWindow>([](app::DetailsWindow* d) { QTest::keyClick(d, Qt::Key_Escape); });
        clickCommand(*w, QStringLiteral("Details"));
        clickCommand(*w, QStringLiteral("Undo"));
        QCOMPARE(stored(db, k22Row1, 3), 0.0);
        QVERIFY(f.dialogs->shown.empty());
    }
};

QTEST_MAIN(UndoRedoTest)
#include "undo_redo_test.moc"
