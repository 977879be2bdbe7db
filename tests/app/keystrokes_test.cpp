// Where a typed key lands, over grids already full of figures, with the marks
// of violated ratios coming and going between the keys: a key typed on a cell
// that takes none changes nothing anywhere, and however a cell was reached,
// what is typed there replaces the value it shows.

#include "app/entry/built_page.h"
#include "app/entry/data_rows_model.h"
#include "app/entry/designed_page.h"
#include "app/entry/live_check.h"
#include "app/main/main_window.h"
#include "app/widgets/form_grid.h"
#include "app/widgets/grid_roles.h"
#include "app_fixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <functional>

using namespace kmt3;
using test::AppFixture;
using test::columnOf;
using test::goTo;
using test::typeKeys;

namespace {

// The figure a grid cell shows, as the database holds it.
std::tuple<int, int, int, int, int> keyOf(const app::DataRowsModel* model, const QModelIndex& cell) {
    const auto& k = model->rows()[static_cast<std::size_t>(cell.row())].data.key;
    return {k.vo, k.section, k.row, k.dicVal, model->columns()[static_cast<std::size_t>(cell.column())].valueColumn};
}

void clickCell(app::FormGridView* view, const QModelIndex& cell) {
    view->scrollTo(cell);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// What the window has queued meanwhile (the marks of the value just
// posted), as it comes while a clerk moves on.
using test::settle;

bool editable(const QAbstractItemModel* m, const QModelIndex& i) { return i.isValid() && (m->flags(i) & Qt::ItemIsEditable); }


}  // namespace

class KeystrokesTest : public QObject {
    Q_OBJECT
private slots:
    // Every grid of every page: on each kind of cell that takes no typing (a
    // locked cell with "X", a shaded computed cell, a row name or number),
    // "15" stays where it was typed and changes nothing, and Enter then
    // moves on as from any cell.
    void aKeyTypedOnACellThatTakesNoneChangesNothing() {
        AppFixture f(0);
        test::generateFigures(f.folder, 7);
        auto db = f.folder.open();
        const auto before = test::figuresOf(db, 1);
        auto w = f.openWindow();
        QApplication::setActiveWindow(w.get());
        int tried = 0;
        for (const auto& section : w->description().sections()) {
            const int inners = std::max<int>(1, static_cast<int>(section.innerPages.size()));
            for (const auto& form : section.studyForms.empty() ? std::vector<form::StudyForm>{{}} : section.studyForms)
                for (int inner = 0; inner < inners; ++inner) {
                    goTo(*w, section.id, form.vo, section.innerPages.empty() ? -1 : inner);
                    for (auto* grid : w->page(section.id)->grids()) {
                        if (!grid->isVisible()) continue;
                        auto* model = test::modelOf(grid);
                        // The first cell of each kind in the grid.
                        std::map<int, QModelIndex> cells;
                        for (int r = 0; r < model->rowCount(); ++r)
                            for (int c = 0; c < model->columnCount(); ++c) {
                                const QModelIndex i = model->index(r, c);
                                if (editable(model, i) || grid->view()->isColumnHidden(c)) continue;
                                const int kind = model->columns()[static_cast<std::size_t>(c)].kind == app::GridColumn::Kind::Value
                                                     ? i.data(app::ShadeRole).toInt()
                                                     : -1;
                                cells.try_emplace(kind, i);
                            }
                        for (const auto& [kind, cell] : cells) {
                            const QString where = QStringLiteral("%1, %2, %3, cell (%4, %5)")
                                                      .arg(QString::fromStdString(section.name))
                                                      .arg(form.vo)
                                                      .arg(inner)
                                                      .arg(cell.row())
                                                      .arg(cell.column());
                            auto* view = grid->view();
                            clickCell(view, cell);
                            QVERIFY2(view->currentIndex() == cell, qPrintable(where));
                            typeKeys(QStringLiteral("15"));
                            settle();
                            QVERIFY2(view->currentIndex() == cell && QApplication::focusWidget() == view, qPrintable(where));
                            press(Qt::Key_Return);
                            const QModelIndex next = view->nextEditable(cell, true);
                            QVERIFY2(view->currentIndex() == (next.isValid() ? next : cell), qPrintable(where));
                            ++tried;
                        }
                    }
                }
        }
        QVERIFY(tried > 100);
        const auto after = test::figuresOf(db, 1);
        for (const auto& [k, v] : after)
            if (before.count(k) == 0 || before.at(k) != v)
                qWarning("%d %d %d %d GR%d: %g -> %g", std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k), std::get<4>(k),
                         before.count(k) ? before.at(k) : -1.0, v);
        QVERIFY(after == before);
        QVERIFY(f.dialogs->shown.empty());
    }

    // Each way of reaching a cell, in each kind of grid, over figures whose
    // marks come and go: "5" typed there, Enter, stores 5 in that cell.
    void typedTextReplacesTheValueShownHoweverTheCellWasReached() {
        struct Way {
            const char* name;
            // Reaches `target` as a clerk does, from a neighbour where the way
            // starts at one (a figure typed there first).
            std::function<void(app::MainWindow&, app::FormGridView*, const QModelIndex& target)> reach;
            std::function<QModelIndex(app::FormGridView*, const QModelIndex&)> from;
        };
        auto typedThen = [](std::function<QModelIndex(app::FormGridView*, const QModelIndex&)> from, Qt::Key key,
                            Qt::KeyboardModifiers modifiers = {}) {
            return [from, key, modifiers](app::MainWindow&, app::FormGridView* view, const QModelIndex& target) {
                const QModelIndex start = from(view, target);
                clickCell(view, start);
                if (editable(view->model(), start)) typeKeys(QStringLiteral("3"));
                press(key, modifiers);
            };
        };
        auto before = [](app::FormGridView* v, const QModelIndex& t) { return v->nextEditable(t, false); };
        auto after = [](app::FormGridView* v, const QModelIndex& t) { return v->nextEditable(t, true); };
        auto above = [](app::FormGridView* v, const QModelIndex& t) { return v->model()->index(t.row() - 1, t.column()); };
        auto left = [](app::FormGridView* v, const QModelIndex& t) { return v->model()->index(t.row(), t.column() - 1); };
        const Way ways[] = {
            {"Tab", typedThen(before, Qt::Key_Tab), before},
            {"Shift+Tab", typedThen(after, Qt::Key_Backtab, Qt::ShiftModifier), after},
            {"Enter", typedThen(before, Qt::Key_Return), before},
            {"Down", typedThen(above, Qt::Key_Down), above},
            {"Right", typedThen(left, Qt::Key_Right), left},
            {"click", [](app::MainWindow&, app::FormGridView* view, const QModelIndex& t) { clickCell(view, t); }, {}},
            {"Ctrl+Z",
             [](app::MainWindow&, app::FormGridView* view, const QModelIndex& t) {
                 clickCell(view, t);
                 typeKeys(QStringLiteral("9"));
                 press(Qt::Key_Return);
                 settle();
                 press(Qt::Key_Down);
                 press(Qt::Key_Z, Qt::ControlModifier);
             },
             {}},
            {"Ctrl+Y",
             [](app::MainWindow&, app::FormGridView* view, const QModelIndex& t) {
                 clickCell(view, t);
                 typeKeys(QStringLiteral("9"));
                 press(Qt::Key_Return);
                 settle();
                 press(Qt::Key_Z, Qt::ControlModifier);
                 settle();
                 press(Qt::Key_Down);
                 press(Qt::Key_Y, Qt::ControlModifier);
             },
             {}},
        };
        AppFixture f(0);
        test::generateFigures(f.folder, 11);
        auto db = f.folder.open();
        auto w = f.openWindow();
        QApplication::setActiveWindow(w.get());
        for (const test::GridKind& kind : test::gridKinds(true)) {
            goTo(*w, kind.section, 1, kind.inner);
            app::FormGrid* grid = kind.grid(*w);
            auto* view = grid->view();
            auto* model = test::modelOf(grid);
            // A cell with figures around it that take typing: below another
            // row where the grid has more than one.
            QModelIndex target;
            for (int r = std::min(1, model->rowCount() - 1); r < model->rowCount() && !target.isValid(); ++r)
                for (int c = 1; c < model->columnCount() && !target.isValid(); ++c) {
                    const QModelIndex i = model->index(r, c);
                    if (editable(model, i) && view->nextEditable(i, false).isValid() && view->nextEditable(i, true).isValid() &&
                        !view->isColumnHidden(c - 1))
                        target = i;
                }
            QVERIFY2(target.isValid(), qPrintable(kind.name));
            for (const Way& way : ways) {
                if (way.from && !way.from(view, target).isValid()) continue;  // a grid of one row: no row above
                const QString where = kind.name + QStringLiteral(", ") + QString::fromLatin1(way.name);
                way.reach(*w, view, target);
                settle();
                QVERIFY2(view->currentIndex() == target && QApplication::focusWidget() == view,
                         qPrintable(where + QStringLiteral(": at (%1, %2)").arg(view->currentIndex().row()).arg(view->currentIndex().column())));
                typeKeys(QStringLiteral("5"));
                settle();
                // Marks repainted under the editor (as they come when a check
                // runs late) leave what is typed.
                w->liveCheck()->setEnabled(false);
                w->liveCheck()->setEnabled(true);
                typeKeys(QStringLiteral("7"));
                press(Qt::Key_Return);
                settle();
                const double now = test::figuresOf(db, 1).at(keyOf(model, target));
                QVERIFY2(now == 57.0, qPrintable(where + QStringLiteral(": %1").arg(now)));
            }
        }
        QVERIFY(f.dialogs->shown.empty());
    }
};

QTEST_MAIN(KeystrokesTest)
#include "keystrokes_test.moc"
