// Figures typed from paper, eyes on the paper: figure, Enter, figure,
// Enter, at 8 to 40 keys a second, with a typo among them. Whatever is
// refused and whatever box comes up, a figure lands in the cell it was typed
// for or nowhere, never in a neighbour's cell. Every kind of grid, through
// real key events.

#include "app/entry/data_rows_model.h"
#include "app/entry/entry_hint.h"
#include "app/widgets/form_grid.h"
#include "app/widgets/grid_roles.h"
#include "app_fixture.h"
#include "core/db/database.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

using namespace kmt3;

namespace {

// The cells Enter (or Tab) walks from the first cell of a grid that takes
// typing: the cells the clerk's figures are meant for, in order.
std::vector<QModelIndex> walk(app::FormGrid* grid, int count) {
    auto* view = grid->view();
    const auto* m = grid->model();
    QModelIndex at = m->index(0, 0);
    if (!(m->flags(at) & Qt::ItemIsEditable)) at = view->nextEditable(at, true);
    std::vector<QModelIndex> cells;
    while (at.isValid() && static_cast<int>(cells.size()) < count) {
        cells.push_back(at);
        at = view->nextEditable(at, true);
    }
    return cells;
}

// The figures a grid holds, cell by cell.
using Figures = std::vector<std::vector<QVariant>>;
Figures shown(app::FormGrid* grid) {
    const auto* m = grid->model();
    Figures all(static_cast<std::size_t>(m->rowCount()));
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c) all[static_cast<std::size_t>(r)].push_back(m->index(r, c).data(app::RawValueRole));
    return all;
}

QVariant at(const Figures& g, const QModelIndex& i) {
    return g[static_cast<std::size_t>(i.row())][static_cast<std::size_t>(i.column())];
}

// A grid of the kind on its page, full of figures, with the keyboard on the
// first cell that takes typing.
app::FormGrid* openGrid(app::MainWindow& w, const test::GridKind& kind) {
    test::goTo(w, kind.section, 1, kind.inner);
    app::FormGrid* grid = kind.grid(w);
    const auto cells = walk(grid, 1);
    if (cells.empty()) return grid;
    grid->view()->scrollTo(cells.front());
    QRect rect = grid->view()->visualRect(cells.front());
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, rect.center());
    return grid;
}

}  // namespace

class HeadsDownTest : public QObject {
    Q_OBJECT
private slots:
    void aTypoNeverMovesTheFiguresAfterIt_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typo");
        QTest::addColumn<QString>("next");  // the key that moves on
        QTest::addColumn<int>("msPerKey");
        QTest::addColumn<QString>("landed");  // what the typo's cell holds after: "" for its old figure
        const auto kinds = test::gridKinds(true);
        const QString enter = QStringLiteral("⏎"), tab = QStringLiteral("⇥");
        for (int k = 0; k < static_cast<int>(kinds.size()); ++k) {
            const QString name = kinds[static_cast<std::size_t>(k)].name;
            // A letter o for a zero, Latin and Cyrillic: dropped at the key.
            QTest::newRow(qPrintable(name + QStringLiteral(", 5o, Enter, 25 ms"))) << k << QStringLiteral("5o") << enter << 25 << QStringLiteral("5");
            QTest::newRow(qPrintable(name + QStringLiteral(", 5о, Enter, 120 ms"))) << k << QStringLiteral("5о") << enter << 120 << QStringLiteral("5");
            QTest::newRow(qPrintable(name + QStringLiteral(", 5o, Tab, 40 ms"))) << k << QStringLiteral("5o") << tab << 40 << QStringLiteral("5");
            // A text that passes every key and is refused when posted.
            QTest::newRow(qPrintable(name + QStringLiteral(", comma alone, Enter, 40 ms"))) << k << QStringLiteral(",") << enter << 40 << QString();
            QTest::newRow(qPrintable(name + QStringLiteral(", 1 2, Tab, 150 ms"))) << k << QStringLiteral("1 2") << tab << 150 << QString();
        }
    }

    void aTypoNeverMovesTheFiguresAfterIt() {
        QFETCH(int, kind);
        QFETCH(QString, typo);
        QFETCH(QString, next);
        QFETCH(int, msPerKey);
        QFETCH(QString, landed);
        const auto grid_kind = test::gridKinds(true)[static_cast<std::size_t>(kind)];
        test::AppFixture f(1);
        test::generateFigures(f.folder, 7);
        test::MessageBoxWatch boxes;
        auto w = f.openWindow();
        QApplication::setActiveWindow(w.get());
        app::FormGrid* grid = openGrid(*w, grid_kind);
        // The typo and three figures, as many as the grid has cells for.
        const auto cells = walk(grid, 5);
        const QStringList figures = QStringList{typo, QStringLiteral("40"), QStringLiteral("25"), QStringLiteral("30")}.mid(
            0, std::min<qsizetype>(4, static_cast<qsizetype>(cells.size())));
        QVERIFY2(figures.size() >= 2, "the grid has cells that take typing");
        const auto before = shown(grid);

        test::typeHeadsDown(figures.join(next) + next, msPerKey);

        const auto after = shown(grid);
        // The typo's cell holds what the keys let through, or its old figure;
        // every other figure is in its own cell.
        QCOMPARE(at(after, cells[0]), landed.isEmpty() ? at(before, cells[0]) : QVariant(landed.toDouble()));
        for (qsizetype k = 1; k < figures.size(); ++k)
            QCOMPARE(at(after, cells[static_cast<std::size_t>(k)]), QVariant(figures[k].toDouble()));
        // No other cell of the grid moved, and the cursor is on the next.
        const auto typed = cells.begin() + figures.size();
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            for (int c = 0; c < grid->model()->columnCount(); ++c) {
                const QModelIndex i = grid->model()->index(r, c);
                if (std::find(cells.begin(), typed, i) != typed) continue;
                QCOMPARE(at(after, i), at(before, i));
            }
        QCOMPARE(grid->view()->currentIndex(), typed != cells.end() ? *typed : cells.back());
        QVERIFY(boxes.seen.empty());
        // A refused value: its cell marked, why said under the grid.
        const QString refused = cells[0].data(app::RefusedRole).toString();
        if (landed.isEmpty()) {
            QVERIFY2(refused.contains(QStringLiteral("Неверный формат или значение вне допустимого диапазона")), qPrintable(refused));
            QVERIFY(w->entryHint()->text().startsWith(QStringLiteral("Не записано: ")));
        } else {
            QVERIFY(refused.isEmpty());
            QCOMPARE(w->entryHint()->text(), QStringLiteral("В ячейку набираются только цифры и запятая."));
        }
    }

    // A box the database raises mid-typing takes none of the keys typed
    // ahead: they land nowhere, and the clerk goes on from where the cursor
    // shows once the box is answered.
    void aBoxUpWhileTypingTakesNoFigure() {
        test::AppFixture f(1);
        test::generateFigures(f.folder, 7);
        test::MessageBoxWatch boxes;
        auto w = f.openWindow();
        QApplication::setActiveWindow(w.get());
        const auto kind = test::gridKinds(false).front();
        app::FormGrid* grid = openGrid(*w, kind);
        const auto cells = walk(grid, 5);
        auto* model = test::modelOf(grid);
        // The second cell cannot be written: another program holds its row.
        const auto& key = model->rows()[static_cast<std::size_t>(cells[1].row())].data.key;
        const int gr = model->columns()[static_cast<std::size_t>(cells[1].column())].valueColumn;
        {
            auto db = f.folder.open();
            db.execScript("CREATE TRIGGER held BEFORE UPDATE OF GR" + std::to_string(gr) + " ON T_DATA WHEN NEW.ID_ROW = " +
                          std::to_string(key.row) + " AND NEW.ID_VO = " + std::to_string(key.vo) + " AND NEW.ID_SECTION = " +
                          std::to_string(key.section) + " BEGIN SELECT RAISE(ABORT, 'строка занята'); END;");
        }
        const auto before = shown(grid);
        test::typeHeadsDown(QStringLiteral("7⏎40⏎25⏎30⏎"), 60);
        QTRY_COMPARE(boxes.seen.size(), std::size_t{1});
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        const auto after = shown(grid);
        QCOMPARE(at(after, cells[0]), QVariant(7.0));
        QCOMPARE(at(after, cells[1]), at(before, cells[1]));
        QVERIFY(!cells[1].data(app::RefusedRole).toString().isEmpty());
        QCOMPARE(at(after, cells[2]), at(before, cells[2]));
        QCOMPARE(at(after, cells[3]), at(before, cells[3]));
        // The cursor went on past the refused cell; what is typed now lands there.
        QCOMPARE(grid->view()->currentIndex(), cells[2]);
        test::typeHeadsDown(QStringLiteral("9⏎"), 60);
        QCOMPARE(cells[2].data(app::RawValueRole), QVariant(9.0));
        QCOMPARE(at(shown(grid), cells[3]), at(before, cells[3]));
    }
};

QTEST_MAIN(HeadsDownTest)
#include "heads_down_test.moc"
