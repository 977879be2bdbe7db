// Violations marked as the user types, on every kind of grid, and the status
// bar: the institution being edited, "Сохранено", "Нарушений"; the switch
// of the command bar and the setting that turn the marks off.

#include "app/checks/protocol_panel.h"
#include "app/entry/built_page.h"
#include "app/entry/data_rows_model.h"
#include "app/entry/designed_page.h"
#include "app/entry/live_check.h"
#include "app/entry/section_page.h"
#include "app/entry/section_pages.h"
#include "app/widgets/marked_tabs.h"
#include "app/entry/violation_marks.h"
#include "app/exchange/folder_window.h"
#include "app/widgets/form_grid.h"
#include "app/widgets/institution_selector.h"
#include "app/widgets/grid_roles.h"
#include "app_fixture.h"
#include "core/checks/live_check.h"
#include "core/entry/dictionary.h"
#include "core/form/cell_room.h"
#include "core/platform/paths.h"
#include "front/program_setup.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <set>
#include <tuple>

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

// Clicks a cell and types into it; Enter unless told otherwise.
void typeInto(app::FormGrid* grid, const QModelIndex& cell, const QString& keys, bool enter = true) {
    leaveEditor();
    QApplication::setActiveWindow(grid->window());
    auto* view = grid->view();
    view->setFocus();
    view->scrollTo(cell);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    QTest::keyClicks(view, keys.left(1));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor != nullptr);
    QTest::keyClicks(editor, keys.mid(1));
    if (enter) QTest::keyClick(editor, Qt::Key_Return);
}

QModelIndex firstEditable(const QAbstractItemModel* m) {
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->flags(m->index(r, c)) & Qt::ItemIsEditable) return m->index(r, c);
    return {};
}

using CellKey = std::tuple<int, int, int, int, int>;  // form of study, section, row, dictionary value, column

// The cells the checks of the institution name, as they stand in the database.
std::set<CellKey> namedCells(const db::Database& db, int institution) {
    std::set<CellKey> cells;
    for (const auto& r : checks::checkInMemory(db, institution))
        for (const auto& c : r.cells) cells.insert({r.vo, c.section, c.row, r.dicVal, c.column});
    return cells;
}

// The value cells of a grid that show a mark, and those that a check names.
std::pair<std::set<CellKey>, std::set<CellKey>> marksOf(app::FormGrid* grid, const std::set<CellKey>& named) {
    std::set<CellKey> shown, expected;
    auto* model = modelOf(grid);
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c) {
            const auto& column = model->columns()[static_cast<std::size_t>(c)];
            if (column.kind != app::GridColumn::Kind::Value) continue;
            const auto& k = model->rows()[static_cast<std::size_t>(r)].data.key;
            const CellKey key{k.vo, k.section, k.row, k.dicVal, column.valueColumn};
            if (model->index(r, c).data(app::ViolationRole).toBool()) shown.insert(key);
            if (named.count(key) > 0) expected.insert(key);
        }
    return {shown, expected};
}

bool anyMark(app::MainWindow& w) {
    for (int i = 0; i < w.pages()->count(); ++i)
        if (w.pages()->tabMarked(i)) return true;
    for (auto* grid : w.activePage()->grids()) {
        auto* m = modelOf(grid);
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                if (m->index(r, c).data(app::ViolationRole).toBool()) return true;
    }
    return false;
}


}  // namespace

class LiveMarksTest : public QObject {
    Q_OBJECT
private slots:
    // A value typed into each kind of grid: the cells marked on the page are
    // exactly those the violated ratios read, each with its tool tip; the
    // tabs of the page, its form of study and inner page carry a mark; the
    // protocol table is not touched and no message comes.
    void everyKindOfGridMarksTheCellsViolatedRatiosRead() {
        AppFixture f(0);
        auto db = f.folder.open();
        const auto entries = entry::loadDictionary(db, "Q_DIC_FGOS");
        db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL) VALUES (1, 22, 1, 3, 1, ?1)",
                entries.front().idDic);
        auto w = f.openWindow();
        QApplication::setActiveWindow(w.get());
        for (const test::GridKind& kind : test::gridKinds(false)) {
            goTo(*w, kind.section, 1, kind.inner);
            app::FormGrid* grid = kind.grid(*w);
            // On 2.1.1 column 5, which ratios read; elsewhere the first cell that takes typing.
            const QModelIndex cell = kind.section == 3 ? grid->model()->index(0, columnOf(*modelOf(grid), 5))
                                                       : firstEditable(grid->model());
            QVERIFY2(cell.isValid(), qPrintable(kind.name));
            QSignalSpy checked(w->liveCheck(), &app::LiveCheck::marksChanged);
            typeInto(grid, cell, QStringLiteral("7"));
            QTRY_VERIFY2(!checked.isEmpty(), qPrintable(kind.name));  // once the grid has moved on
            const auto [shown, expected] = marksOf(grid, namedCells(db, 1));
            QVERIFY2(shown == expected, qPrintable(kind.name));
            QVERIFY2(!shown.empty(), qPrintable(kind.name));
            // The typed cell's own mark and tool tip: the ratio, its values, its room.
            const auto& key = modelOf(grid)->rows()[static_cast<std::size_t>(cell.row())].data.key;
            const int gr = modelOf(grid)->columns()[static_cast<std::size_t>(cell.column())].valueColumn;
            QVERIFY2(cell.data(app::ViolationRole).toBool(), qPrintable(kind.name));
            const QString tip = cell.data(Qt::ToolTipRole).toString();
            bool described = false;
            for (const auto& r : checks::checkInMemory(db, 1)) {
                bool reads = false;
                for (const auto& c : r.cells)
                    reads = reads || (c.section == key.section && c.row == key.row && c.column == gr && r.vo == key.vo &&
                                      r.dicVal == key.dicVal);
                if (!reads) continue;
                const QString room = QString::fromStdString(form::cellRoom(w->description(), r.cell.section, r.cell.row, r.cell.column));
                QVERIFY2(tip.contains(QString::fromStdString(r.name) + QStringLiteral("\n") + QString::fromStdString(r.err) +
                                      QStringLiteral("\n") + room),
                         qPrintable(kind.name + QStringLiteral(": ") + tip));
                described = true;
            }
            QVERIFY2(described, qPrintable(kind.name));
            // The marks of the page, its form of study and its inner page.
            auto* page = w->page(kind.section);
            QVERIFY2(w->pages()->tabMarked(w->pages()->indexOf(page)), qPrintable(kind.name));
            auto* radio = page->findChild<QGroupBox*>(QStringLiteral("RadioGroup_%1").arg(kind.section))
                              ->findChildren<QRadioButton*>()
                              .front();
            QVERIFY2(app::showsMark(radio->icon()), qPrintable(kind.name));
            if (kind.inner >= 0)
                QVERIFY2(qobject_cast<app::DesignedPage*>(page)->innerPages()->tabMarked(kind.inner),
                         qPrintable(kind.name));
            leaveEditor();
        }
        // A page whose cells no ratio reads for these figures has no mark.
        QVERIFY(!w->pages()->tabMarked(w->pages()->indexOf(w->page(1))));
        QCOMPARE(db.scalarInt("SELECT count(*) FROM T_ERROR", -1), 0);
        QVERIFY(f.dialogs->shown.empty());
    }

    void theStatusBarCountsTheViolationsAndAClickShowsTheProtocol() {
        AppFixture f(0);
        auto db = f.folder.open();
        auto w = f.openWindow();
        QApplication::setActiveWindow(w.get());
        QTRY_COMPARE(w->violationsButton()->text().remove(QLatin1Char('&')), QStringLiteral("Нарушений: 0"));
        QVERIFY(w->violationsButton()->isVisible());
        goTo(*w, 6, 1);
        auto* grid = qobject_cast<app::BuiltPage*>(w->page(6))->grid();
        typeInto(grid, grid->model()->index(0, columnOf(*modelOf(grid), 3)), QStringLiteral("9"));
        const int count = static_cast<int>(checks::checkInMemory(db, 1).size());
        QVERIFY(count > 0);
        QTRY_COMPARE(w->violationsButton()->text().remove(QLatin1Char('&')), QStringLiteral("Нарушений: %1").arg(count));
        QCOMPARE(db.scalarInt("SELECT count(*) FROM T_ERROR", -1), 0);

        leaveEditor();
        test::clickWhereSeen(w->violationsButton());
        QTRY_VERIFY(w->protocol()->isVisible());
        QCOMPARE(w->protocol()->violations()->topLevelItemCount(), count);
        QCOMPARE(db.scalarInt("SELECT count(*) FROM T_ERROR", -1), count);
    }

    void theSwitchOfTheCommandBarTurnsTheMarksOffAndOn() {
        AppFixture f(0);
        auto w = f.openWindow();
        QApplication::setActiveWindow(w.get());
        goTo(*w, 6, 1);
        auto* grid = qobject_cast<app::BuiltPage*>(w->page(6))->grid();
        const QModelIndex cell = grid->model()->index(0, columnOf(*modelOf(grid), 3));
        typeInto(grid, cell, QStringLiteral("9"));
        QTRY_VERIFY(cell.data(app::ViolationRole).toBool());
        leaveEditor();

        clickCommand(*w, QStringLiteral("LiveCheck"));
        QVERIFY(!w->command(QStringLiteral("LiveCheck"))->isChecked());
        QTRY_VERIFY(!anyMark(*w));
        QVERIFY(!w->violationsButton()->isVisible());
        typeInto(grid, grid->model()->index(1, columnOf(*modelOf(grid), 3)), QStringLiteral("4"));
        test::settle();
        QVERIFY(!anyMark(*w));
        leaveEditor();

        clickCommand(*w, QStringLiteral("LiveCheck"));
        QTRY_VERIFY(cell.data(app::ViolationRole).toBool());
        QVERIFY(w->violationsButton()->isVisible());
    }

    // A restore puts other figures in place: the marks follow them.
    void theMarksFollowTheFiguresARestorePutsBack() {
        AppFixture f(0);
        auto w = f.openWindow();
        QApplication::setActiveWindow(w.get());
        whenShown<app::FolderWindow>([](app::FolderWindow* window) {
            QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        });
        clickCommand(*w, QStringLiteral("MakeBackup"));
        goTo(*w, 6, 1);
        auto* grid = qobject_cast<app::BuiltPage*>(w->page(6))->grid();
        const QModelIndex cell = grid->model()->index(0, columnOf(*modelOf(grid), 3));
        typeInto(grid, cell, QStringLiteral("9"));
        QTRY_VERIFY(cell.data(app::ViolationRole).toBool());
        leaveEditor();
        f.dialogs->fileNames.push_back(QString::fromStdString(toUtf8(f.folder.folder.copyFolder() / "dbkmt3.zip")));
        clickCommand(*w, QStringLiteral("LoadFromBackup"));
        QTRY_COMPARE(w->violationsButton()->text().remove(QLatin1Char('&')), QStringLiteral("Нарушений: 0"));
        QVERIFY(!anyMark(*w));
    }

    // entry/live_check in kmt3.ini, overridden by KMT3_LIVE_CHECK.
    void theSettingStartsTheProgramWithoutMarks() {
        struct Case {
            const char* ini;
            const char* env;  // nullptr: not set
            bool marks;
        };
        const Case cases[] = {
            {"", nullptr, true},
            {"[entry]\nlive_check=0\n", nullptr, false},
            {"[entry]\nlive_check=нет\n", nullptr, false},
            {"[entry]\nlive_check=off\n", "1", true},
            {"", "false", false},
        };
        for (const Case& c : cases) {
            AppFixture f(0);
            test::writeText(f.folder.folder.settingsFile(), c.ini);
            if (c.env != nullptr)
                qputenv("KMT3_LIVE_CHECK", c.env);
            else
                qunsetenv("KMT3_LIVE_CHECK");
            auto w = f.openWindow(front::loadSettings(f.folder.folder));
            qunsetenv("KMT3_LIVE_CHECK");
            QApplication::setActiveWindow(w.get());
            QCOMPARE(w->command(QStringLiteral("LiveCheck"))->isChecked(), c.marks);
            goTo(*w, 6, 1);
            auto* grid = qobject_cast<app::BuiltPage*>(w->page(6))->grid();
            const QModelIndex cell = grid->model()->index(0, columnOf(*modelOf(grid), 3));
            typeInto(grid, cell, QStringLiteral("9"));
            test::settle();
            QCOMPARE(cell.data(app::ViolationRole).toBool(), c.marks);
            QCOMPARE(w->violationsButton()->isVisible(), c.marks);
            leaveEditor();
        }
    }

    void savedSaysWhatBecameOfTheLastValueTyped() {
        AppFixture f(1);
        auto w = f.openWindow();
        QApplication::setActiveWindow(w.get());
        const QRegularExpression saved(QStringLiteral("^Сохранено \\d\\d:\\d\\d:\\d\\d$"));
        QCOMPARE(w->editedLabel()->text(), QStringLiteral("ОУ: Колледж"));
        QVERIFY(w->savedLabel()->text().isEmpty());

        goTo(*w, 6, 1);
        auto* grid = qobject_cast<app::BuiltPage*>(w->page(6))->grid();
        const int gr3 = columnOf(*modelOf(grid), 3);
        typeInto(grid, grid->model()->index(0, gr3), QStringLiteral("12"));
        QVERIFY2(saved.match(w->savedLabel()->text()).hasMatch(), qPrintable(w->savedLabel()->text()));

        // Typed into the next cell, not yet posted: no "Сохранено".
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        QVERIFY(w->savedLabel()->text().isEmpty());
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(saved.match(w->savedLabel()->text()).hasMatch());

        // The figure the cell already holds, typed again: still saved.
        typeInto(grid, grid->model()->index(0, gr3), QStringLiteral("12"));
        QVERIFY2(saved.match(w->savedLabel()->text()).hasMatch(), qPrintable(w->savedLabel()->text()));
        // Typed and dropped with Escape: what was saved stays saved.
        typeInto(grid, grid->model()->index(0, gr3), QStringLiteral("3"), false);
        QVERIFY(w->savedLabel()->text().isEmpty());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(saved.match(w->savedLabel()->text()).hasMatch());

        // Refused: not written, and the label says so until a value is.
        typeInto(grid, grid->model()->index(1, gr3), QStringLiteral(","));
        QTRY_COMPARE(w->savedLabel()->text(), QStringLiteral("Не записано"));
        QVERIFY(f.dialogs->shown.empty());

        // A pasted block and a step taken back are written values too.
        leaveEditor();
        clickCommand(*w, QStringLiteral("Undo"));
        QVERIFY(saved.match(w->savedLabel()->text()).hasMatch());

        // The institution being edited follows the selector.
        test::chooseInstitution(w->selector(), 2);
        QCOMPARE(w->editedLabel()->text(), QStringLiteral("ОУ: Филиал 1"));
    }
};

QTEST_MAIN(LiveMarksTest)
#include "live_marks_test.moc"
