// What a new user meets first, driven as the user drives it: clicks and keys
// into the real widgets, real message boxes where focus matters, starting
// from a fresh program folder with an empty database.

#include "app/entry/built_page.h"
#include "app/entry/classifier_window.h"
#include "app/entry/data_rows_model.h"
#include "app/entry/designed_page.h"
#include "app/entry/section_pages.h"
#include "app/widgets/branch_name_dialog.h"
#include "app/main/main_window.h"
#include "app/main/start.h"
#include "app/widgets/form_grid.h"
#include "app/widgets/grid_roles.h"
#include "app_fixture.h"
#include "core/platform/last_institution.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace kmt3;
using test::AppFixture;
using test::typeText;
using test::columnOf;
using test::whenShown;

namespace {

// Builds the query by pasting the column number and the caller's condition into the SQL verbatim,
// so `where` must be a complete condition. For gr 3 it selects GR3 from T_DATA. The first matching
// row's value is returned, or -1 when no row matches, so a check against 0.0 or 1.0 fails visibly
// when the row was never written.
double stored(const db::Database& db, const std::string& where, int gr) {
    auto st = db.prepare("SELECT GR" + std::to_string(gr) + " FROM T_DATA WHERE " + where);
    return st.step() ? st.getDouble(0) : -1;
}

// Clicks a section's tab as the user does.
void clickTab(app::MainWindow& w, int section) {
    // The section number is turned into a tab index through the section's page widget, not used as
    // the index itself.
    auto* bar = w.pages()->tabBar();
    const int index = w.pages()->indexOf(w.page(section));
    // The click lands at the centre of the tab's rectangle, so the switch goes through the tab
    // bar's mouse handling as a user's click would.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// In the classifier that just opened: picks the entry of the row and presses
// "Добавить", then "Закрыть".
void addFromClassifier(int row) {
    // The callback is registered before the caller's key or click that opens the classifier, so it
    // is in place when the window appears. Each caller therefore arms this first and acts second.
    whenShown<app::ClassifierWindow>([row](app::ClassifierWindow* c) {
        // Clicks column 1 of the given row, the column whose header another test reads as the name
        // title, making that entry the selection that "Добавить" takes.
        QTest::mouseClick(c->grid()->viewport(), Qt::LeftButton, {},
                          c->grid()->visualRect(c->grid()->model()->index(row, 1)).center());
        // Add comes before Close; the callers check that each call grows the grid by exactly one
        // row.
        QTest::mouseClick(c->findChild<QPushButton*>(QStringLiteral("btnAddRec")), Qt::LeftButton);
        QTest::mouseClick(c->findChild<QPushButton*>(QStringLiteral("btnClose")), Qt::LeftButton);
    });
}

// Reads the focus widget at call time, so each key goes to whatever holds focus then, such as an
// editor that a previous key opened, rather than to a pointer taken earlier.
QWidget* focus() { return QApplication::focusWidget(); }

}  // namespace

class NewUserTest : public QObject {
    Q_OBJECT
private slots:
    void theFirstSpecialityIsAddedOnAnEmptyGrid() {
        // The program folder starts with an empty database, so section 3's first speciality grid
        // must start with no rows; the "…" button depends on that.
        AppFixture f(0);
        auto db = f.folder.open();
        auto w = f.openWindow();
        clickTab(*w, 3);  // 2.1.1, its first inner page: speciality rows of row 1
        auto* page = qobject_cast<app::DesignedPage*>(w->activePage());
        QVERIFY(page != nullptr);
        auto* grid = page->specialityGrid(0);
        QCOMPARE(grid->model()->rowCount(), 0);

        // The "…" of the empty grid: its menu, "Добавить запись", the classifier.
        auto* button = grid->view()->findChild<QToolButton*>(QStringLiteral("EmptyRowButton"));
        // The button exists and shows only while the grid is empty; after the first add it must
        // hide.
        QVERIFY(button != nullptr && button->isVisible());
        // The menu callback is armed before the click on the button, because the click is what
        // shows the menu.
        whenShown<QMenu>([](QMenu* menu) {
            // On an empty grid the delete command is either absent or disabled; either case
            // passes.
            QVERIFY(!menu->findChild<QAction*>(QStringLiteral("DelRec")) ||
                    !menu->findChild<QAction*>(QStringLiteral("DelRec"))->isEnabled());
            // The classifier callback is armed inside the menu callback, before Return activates
            // the item that opens the classifier, so it is ready when that window shows.
            addFromClassifier(0);
            // Down then Return activates the item the menu highlights first; the test relies on
            // that item being "Добавить запись".
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        // QTRY_COMPARE keeps processing events until the row appears, since the add may finish
        // only after the classifier closes.
        QTRY_COMPARE(grid->model()->rowCount(), 1);
        QVERIFY(!button->isVisible());

        // Insert on the grid adds the next one.
        grid->view()->setFocus();
        // Row 3 of the classifier gives a different entry from the first add; adding the same
        // entry again would be refused, as the next test shows.
        addFromClassifier(3);
        QTest::keyClick(grid->view(), Qt::Key_Insert);
        QTRY_COMPARE(grid->model()->rowCount(), 2);

        // The context menu of the grid has the command too.
        whenShown<QMenu>([](QMenu* menu) {
            // Row 5 gives a third distinct entry, so all three adds are accepted.
            addFromClassifier(5);
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        // A point inside the viewport near its bottom-left corner: 20 px right of it and 10 px
        // above it.
        const QPoint below = grid->view()->viewport()->rect().bottomLeft() + QPoint(20, -10);
        // The context menu event is sent straight to the viewport instead of a right click; its
        // global position is what the menu opens at.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, below, grid->view()->viewport()->mapToGlobal(below));
        QApplication::sendEvent(grid->view()->viewport(), &menuEvent);
        QTRY_COMPARE(grid->model()->rowCount(), 3);
        // Rows of section 3, row 1 with a nonzero DIC_VAL are the entries chosen from the
        // classifier. Three adds through three routes must give 3. The -1 default makes a failing
        // query show as a mismatch.
        QCOMPARE(db.scalarInt("SELECT count(*) FROM T_DATA WHERE ID_SECTION = 3 AND ID_ROW = 1 AND DIC_VAL <> 0", -1), 3);
    }

    void anEntryTheRowAlreadyHasIsANoticeAndNothingIsAdded() {
        AppFixture f(0);
        auto db = f.folder.open();
        auto w = f.openWindow();
        clickTab(*w, 3);
        auto* grid = qobject_cast<app::DesignedPage*>(w->activePage())->specialityGrid(0);
        grid->view()->setFocus();
        addFromClassifier(0);
        QTest::keyClick(grid->view(), Qt::Key_Insert);
        QTRY_COMPARE(grid->model()->rowCount(), 1);
        // The entry's display text is kept so that the notice can be matched against it.
        const QString entry = grid->model()->index(0, 1).data().toString();

        // The same entry again: the database's key refuses it, and the user
        // reads which entry, as a notice with the warning icon.
        const auto shown = f.dialogs->shown.size();
        addFromClassifier(0);
        QTest::keyClick(grid->view(), Qt::Key_Insert);
        QTRY_COMPARE(f.dialogs->shown.size(), shown + 1);
        const auto& notice = f.dialogs->shown.back();
        QVERIFY2(notice.text.startsWith(QStringLiteral("Запись «")) &&
                     notice.text.endsWith(QStringLiteral("» уже есть в списке.")),
                 qPrintable(notice.text));
        // Only the entry's first space-separated word is required in the notice: for an entry "A B
        // C" the notice must contain "A".
        QVERIFY2(notice.text.contains(entry.section(QLatin1Char(' '), 0, 0)), qPrintable(notice.text + " / " + entry));
        QCOMPARE(notice.caption, QStringLiteral("Сообщение"));
        QCOMPARE(notice.icon, app::UserDialogs::Icon::Warning);
        // Pending events are let run first, so a late insert would show in the counts below.
        test::settle();
        QCOMPARE(grid->model()->rowCount(), 1);
        // The database still holds only the first entry, so the refused insert left nothing
        // behind.
        QCOMPARE(db.scalarInt("SELECT count(*) FROM T_DATA WHERE ID_SECTION = 3 AND ID_ROW = 1 AND DIC_VAL <> 0", -1), 1);
    }

    void theClassifierOpensAtItsSizeWithWholeTitlesMarkersAndEvenRows() {
        AppFixture f;
        auto w = f.openWindow();
        clickTab(*w, 12);  // 2.8: the longest name title
        auto* page = qobject_cast<app::DesignedPage*>(w->activePage());
        // Set only inside the callback; if the classifier never opened, the final QVERIFY fails
        // instead of the test passing with nothing checked.
        bool checked = false;
        whenShown<app::ClassifierWindow>([&](app::ClassifierWindow* c) {
            // QTRY waits, because the window's width may only reach 478 once its layout settles
            // after showing.
            QTRY_COMPARE(c->width(), 478);
            auto* header = c->grid()->horizontalHeader();
            const QString title = c->grid()->model()->headerData(1, Qt::Horizontal).toString();
            QCOMPARE(title, QStringLiteral("Наименование направления подготовки по перечню направлений подготовки "
                                           "(специальностей)"));
            // The whole title fits the header's height when wrapped.
            const QRect needed = header->fontMetrics().boundingRect(QRect(0, 0, header->sectionSize(1) - 16, 1000),
                                                                   Qt::AlignCenter | Qt::TextWordWrap, title);
            QVERIFY(header->height() >= needed.height());
            // One-line names get rows of one height.
            const auto* model = c->grid()->model();
            int oneLine = -1;
            // Only the first 40 rows are examined.
            for (int r = 0; r < model->rowCount() && r < 40; ++r) {
                const QString name = model->index(r, 1).data().toString();
                // Names whose width plus 12 px reaches the column's width may wrap, so they are
                // skipped. Every other row must have the height of the first such row.
                if (header->fontMetrics().horizontalAdvance(name) + 12 >= header->sectionSize(1)) continue;
                if (oneLine < 0) oneLine = c->grid()->rowHeight(r);
                QCOMPARE(c->grid()->rowHeight(r), oneLine);
            }
            checked = true;
            // Closing the classifier lets the Insert key's handling return, so the test can go on
            // to check the flag.
            c->close();
        });
        // Insert on section 12's first speciality grid opens the classifier that the callback
        // inspects.
        QTest::keyClick(page->specialityGrid(0)->view(), Qt::Key_Insert);
        QVERIFY(checked);
    }

    void aRefusedValueStopsNoTypingAndTheNextFigureLandsInTheNextCell() {
        AppFixture f;
        // With the recorded dialogs off, any box would be a real modal one; the activeModalWidget
        // check below catches it.
        app::setDialogs(nullptr);  // real message boxes: none may come up
        auto db = f.folder.open();
        auto w = f.openWindow();
        // The main window is made active so that key events reach the focused widgets.
        QApplication::setActiveWindow(w.get());
        clickTab(*w, 6);  // 2.2
        auto* page = qobject_cast<app::BuiltPage*>(w->activePage());
        auto* view = page->grid()->view();
        // columnOf maps data column GR3 to its model column; GR4 and GR5 are mapped the same way
        // below.
        const QModelIndex cell = page->model()->index(0, columnOf(*page->model(), 3));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QCOMPARE(view->currentIndex(), cell);

        // A letter is dropped at the key; a comma alone is refused when posted.
        QTest::keyClicks(view, QStringLiteral("1"));
        // The letter is dropped as it is typed, so the cell still holds "1".
        QTest::keyClicks(focus(), QStringLiteral("a"));
        // Return posts 1 into GR3 and moves on to GR4, where the lone comma is then refused when
        // Return posts it; "7" then lands in GR5.
        QTest::keyClick(focus(), Qt::Key_Return);
        QTest::keyClicks(focus(), QStringLiteral(","));
        QTest::keyClick(focus(), Qt::Key_Return);
        QTest::keyClicks(focus(), QStringLiteral("7"));
        QTest::keyClick(focus(), Qt::Key_Return);
        test::settle();
        // A refused value raises no modal box, so typing was never stopped.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        const std::string row1 = "ID = 1 AND ID_SECTION = 6 AND ID_VO = 1 AND ID_ROW = 1 AND DIC_VAL = 0";
        QCOMPARE(stored(db, row1, 3), 1.0);
        // GR4 keeps 0 because the comma was refused; GR5 got the figure typed after it.
        QCOMPARE(stored(db, row1, 4), 0.0);
        QCOMPARE(stored(db, row1, 5), 7.0);
        // The refused GR4 cell carries non-empty text under RefusedRole, the model's record of the
        // refusal.
        QVERIFY(!page->model()->index(0, columnOf(*page->model(), 4)).data(app::RefusedRole).toString().isEmpty());
        // After the last Return, focus is back on the view, not on an editor.
        QCOMPARE(focus(), static_cast<QWidget*>(view));
        // The current cell is the next editable cell after GR5, as nextEditable computes it with
        // its second argument true.
        QCOMPARE(view->currentIndex(), view->nextEditable(page->model()->index(0, columnOf(*page->model(), 5)), true));
    }

    void enterWalksTheCellsThatTakeTyping() {
        AppFixture f;
        auto db = f.folder.open();
        auto w = f.openWindow();
        clickTab(*w, 1);  // 1.1: one value column, then the next row
        auto* page = qobject_cast<app::BuiltPage*>(w->activePage());
        auto* view = page->grid()->view();
        // The model column of GR3, the only value column of section 1.
        const int gr3 = columnOf(*page->model(), 3);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(page->model()->index(0, gr3)).center());
        // Each Return posts the figure and moves one row down the same column, because section 1
        // has a single value column.
        for (const char* v : {"1", "0", "1"}) {
            QTest::keyClicks(focus(), QString::fromLatin1(v));
            QTest::keyClick(focus(), Qt::Key_Return);
        }
        QCOMPARE(view->currentIndex().column(), gr3);
        // Three Returns from row 0 leave the current cell at row 3.
        QCOMPARE(view->currentIndex().row(), 3);
        // Model rows 0 to 2 are stored as ID_ROW 1 to 3; the middle one got 0, the others 1.
        for (int row : {1, 2, 3})
            QCOMPARE(stored(db, "ID = 1 AND ID_SECTION = 1 AND ID_ROW = " + std::to_string(row), 3),
                     row == 2 ? 0.0 : 1.0);
        // Enter without typing walks too, and a locked cell is passed by.
        QTest::keyClick(focus(), Qt::Key_Escape);
        QVERIFY(!view->isEditing());
        QTest::keyClick(view, Qt::Key_Return);
        // Return with no editor open still moves on, here from row 3 to row 4.
        QCOMPARE(view->currentIndex().row(), 4);
    }

    void ctrlPageKeysChangePagesFromInsideAGrid() {
        AppFixture f;
        auto w = f.openWindow();
        clickTab(*w, 3);
        auto* page = qobject_cast<app::DesignedPage*>(w->activePage());
        page->specialityGrid(0)->view()->setFocus();
        // Ctrl+Tab from inside the grid moves section 3's inner page from 0 to 1.
        QTest::keyClick(focus(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(page->innerIndex(), 1);
        QTest::keyClick(focus(), Qt::Key_PageDown, Qt::ControlModifier);
        // Ctrl+PageDown moves from section 3 to section 4.
        QCOMPARE(w->activePage()->sectionId(), 4);
        QTest::keyClick(focus(), Qt::Key_PageUp, Qt::ControlModifier);
        QTest::keyClick(focus(), Qt::Key_PageUp, Qt::ControlModifier);
        // Two Ctrl+PageUp presses go from 4 through 3 to 2.
        QCOMPARE(w->activePage()->sectionId(), 2);
        QTest::keyClick(focus(), Qt::Key_PageUp, Qt::ControlModifier);
        QTest::keyClick(focus(), Qt::Key_PageUp, Qt::ControlModifier);
        // From 2, one press gives 1 and the next one 18, the last section.
        QCOMPARE(w->activePage()->sectionId(), 18);  // wraps
    }

    void everySectionTabIsInViewWithoutScrolling() {
        AppFixture f;
        auto w = f.openWindow();
        // Both a wide and a narrower window are checked.
        for (const int width : {1600, 1024}) {
            w->resize(width, 800);
            // Events are processed so that the resize's layout is applied before the tab
            // rectangles are read.
            QApplication::processEvents();
            auto* bar = w->pages()->tabBar();
            const QRect last = bar->tabRect(bar->count() - 1);
            // The failure message carries the width, the last tab's right edge, the bar's width
            // and the icon width.
            QVERIFY2(last.right() <= bar->width(), qPrintable(QStringLiteral("width %1: last tab ends at %2 of %3, icons %4").arg(width).arg(last.right()).arg(bar->width()).arg(bar->iconSize().width())));
            // The tab at index 2 shows section 2.1.1's full title in its tool tip.
            QVERIFY(w->pages()->tabToolTip(2).startsWith(QStringLiteral("Раздел 2.1.1. Распределение приема")));
        }
    }

    void aBranchFirstRunLeavesAMainWindowThatTakesInput() {
        AppFixture f(0, true);
        auto db = f.folder.open();
        // With no institution rows, startup asks for the branch's name through the dialog handled
        // below.
        db.execScript("DELETE FROM T_INSTITUTION;");  // a new branch database
        // Armed before startProgram, because the dialog shows during startup.
        whenShown<app::BranchNameDialog>([](app::BranchNameDialog* d) {
            // The leading spaces are typed on purpose; the stored name must keep them.
            typeText(d->nameEdit(), QStringLiteral("  Филиал в Твери"));
            QTest::keyClick(d->nameEdit(), Qt::Key_Return);  // stays on one line
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("Save")), Qt::LeftButton);
        });
        // QPointer becomes null once the window is deleted, which the exit check below waits for.
        QPointer<app::MainWindow> w = app::startProgram(f.folder.folder, Settings{});
        QVERIFY(w != nullptr);
        // Startup leaves no modal widget, so the main window takes input.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        // The window works on institution 9999, the same id that must be written to the
        // last-institution file at exit.
        QCOMPARE(w->currentInstitution(), 9999);
        QCOMPARE(QString::fromStdString(db::listInstitutions(db).front().name), QStringLiteral("  Филиал в Твери"));
        // The window answers clicks: a page, then "Выйти".
        clickTab(*w, 6);
        QCOMPARE(w->activePage()->sectionId(), 6);
        w->command(QStringLiteral("Exit"))->trigger();
        // QTRY waits until "Exit" has deleted the window.
        QTRY_VERIFY(w.isNull());
        // The last-institution file now records 9999.
        QCOMPARE(readLastInstitution(f.folder.folder.lastInstitutionFile()), std::optional<int>(9999));
    }

    void appendixGridOnlyForAnAppendixOfABuiltPage() {
        AppFixture f;
        // Section 6's appendix row gets ID_TYPE 1 before the window opens.
        f.folder.open().execScript("UPDATE T_SECTION_Appendix SET ID_TYPE = 1 WHERE ID_SECTION = 6;");
        auto w = f.openWindow();
        clickTab(*w, 6);
        // Section 6's built page must then have no appendix grid.
        QVERIFY(qobject_cast<app::BuiltPage*>(w->activePage())->appendixGrid() == nullptr);
    }
};

QTEST_MAIN(NewUserTest)
#include "new_user_test.moc"
