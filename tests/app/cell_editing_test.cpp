#include "app/entry/built_page.h"
#include "app/entry/classifier_window.h"
#include "app/entry/data_rows_model.h"
#include "app/entry/designed_page.h"
#include "app/entry/entry_hint.h"
#include "app/widgets/form_grid.h"
#include "app/widgets/grid_roles.h"
#include "app_fixture.h"
#include "core/entry/dictionary.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace kmt3;
using test::AppFixture;
using test::columnOf;
using test::showPage;

namespace {

// Types into a cell as a user does: the cursor on it, the keys, Enter.
void type(app::FormGrid* grid, int row, int column, const QString& keys) {
    auto* view = grid->view();
    view->setFocus();
    view->setCurrentIndex(grid->model()->index(row, column));
    // Each key to the widget that has the keyboard: the first that is taken
    // opens the editor.
    for (const QChar c : keys) QTest::keyClicks(QApplication::focusWidget(), QString(c));
    if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget())) QTest::keyClick(editor, Qt::Key_Return);
}

double stored(const db::Database& db, const std::string& where, int gr) {
    auto st = db.prepare("SELECT GR" + std::to_string(gr) + " FROM T_DATA WHERE " + where);
    return st.step() ? st.getDouble(0) : -1;
}

}  // namespace

class CellEditingTest : public QObject {
    Q_OBJECT
private slots:
    void typedValuesAreCheckedAndWrittenAtOnce() {
        AppFixture f;
        auto db = f.folder.open();
        auto w = f.openWindow();
        showPage(*w, 6, 1);  // section 2.2
        auto* page = qobject_cast<app::BuiltPage*>(w->page(6));
        const int gr3 = columnOf(*page->model(), 3);
        const std::string row1 = "ID = 1 AND ID_SECTION = 6 AND ID_VO = 1 AND ID_ROW = 1 AND DIC_VAL = 0";

        type(page->grid(), 0, gr3, QStringLiteral("12"));
        QCOMPARE(stored(db, row1, 3), 12.0);
        type(page->grid(), 0, gr3, QStringLiteral("12,34"));  // mask "0": whole numbers
        QCOMPARE(stored(db, row1, 3), 12.0);
        type(page->grid(), 0, gr3, QStringLiteral("1234567890"));
        QCOMPARE(stored(db, row1, 3), 1234567890.0);
        QVERIFY(f.dialogs->shown.empty());

        // The eleventh character is dropped at the key, with why under the
        // grid and no box to stop the typing.
        type(page->grid(), 0, gr3, QStringLiteral("98765432101"));
        QCOMPARE(stored(db, row1, 3), 9876543210.0);
        QCOMPARE(w->entryHint()->text(), QStringLiteral("Значение превышает предельно допустимое."));
        type(page->grid(), 0, gr3, QStringLiteral("-5+"));  // signs do nothing
        QCOMPARE(stored(db, row1, 3), 5.0);
        // A text refused when it is posted: the cell keeps its figure, marked,
        // and the line under the grid says where and why.
        type(page->grid(), 0, gr3, QStringLiteral(","));
        QCOMPARE(stored(db, row1, 3), 5.0);
        QTRY_COMPARE(w->entryHint()->text(),
                     QStringLiteral("Не записано: строка 01, графа 3, «,» — Неверный формат или значение вне допустимого диапазона"));
        QCOMPARE(page->model()->index(0, gr3).data(app::RefusedRole).toString(),
                 QStringLiteral("Не записано «,»: Неверный формат или значение вне допустимого диапазона"));
        QVERIFY(f.dialogs->shown.empty());
        // A value entered into it again takes the mark and the line away.
        type(page->grid(), 0, gr3, QStringLiteral("6"));
        QVERIFY(page->model()->index(0, gr3).data(app::RefusedRole).toString().isEmpty());
        QTRY_COMPARE(w->entryHint()->text(), QString());

        // Clearing stores 0.
        auto* view = page->grid()->view();
        view->setCurrentIndex(page->model()->index(0, gr3));
        view->edit(view->currentIndex());
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        editor->clear();
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(stored(db, row1, 3), 0.0);
    }

    void sectionOneOneTakesOnlyZeroAndOne() {
        AppFixture f;
        auto db = f.folder.open();
        auto w = f.openWindow();
        showPage(*w, 1);
        auto* page = qobject_cast<app::BuiltPage*>(w->page(1));
        const int gr3 = columnOf(*page->model(), 3);
        type(page->grid(), 0, gr3, QStringLiteral("2"));
        QCOMPARE(stored(db, "ID = 1 AND ID_SECTION = 1 AND ID_ROW = 1", 3), 0.0);
        // The refused key says why, under the grid.
        QCOMPARE(w->entryHint()->text(), QStringLiteral("В разделе 1.1 ячейки принимают только 1 («да, есть») и 0 («нет»)."));
        type(page->grid(), 0, gr3, QStringLiteral("1"));
        QCOMPARE(stored(db, "ID = 1 AND ID_SECTION = 1 AND ID_ROW = 1", 3), 1.0);
        QVERIFY(f.dialogs->shown.empty());
    }

    void aLockedCellRefusesTypingWhileItsNeighbourTakesIt() {
        AppFixture f;
        auto db = f.folder.open();
        auto w = f.openWindow();
        const auto& cells = w->description().readOnlyCells(7);
        QVERIFY(!cells.empty());
        const auto cell = cells.front();
        showPage(*w, 7, 1);
        auto* page = qobject_cast<app::BuiltPage*>(w->page(7));
        const int row = page->model()->rowOf(cell.row, 0);
        const int column = cell.col - 1;
        QCOMPARE(page->model()->index(row, column).data(app::ShadeRole).toInt(), static_cast<int>(app::CellShade::ShadedX));
        QCOMPARE(page->model()->index(row, column).data().toString(), QStringLiteral("X"));
        QVERIFY(!(page->model()->flags(page->model()->index(row, column)) & Qt::ItemIsEditable));
        // Find an editable neighbour in the same row.
        int neighbour = -1;
        for (int c = 2; c < page->model()->columnCount() && neighbour < 0; ++c)
            if (page->model()->flags(page->model()->index(row, c)) & Qt::ItemIsEditable) neighbour = c;
        QVERIFY(neighbour >= 0);
        type(page->grid(), row, column, QStringLiteral("7"));
        type(page->grid(), row, neighbour, QStringLiteral("8"));
        const std::string where = "ID = 1 AND ID_SECTION = 7 AND ID_VO = 1 AND ID_ROW = " + std::to_string(cell.row);
        QCOMPARE(stored(db, where, page->model()->columns()[static_cast<std::size_t>(column)].valueColumn), 0.0);
        QCOMPARE(stored(db, where, page->model()->columns()[static_cast<std::size_t>(neighbour)].valueColumn), 8.0);
    }

    void rowRulesOfTheTotalsPages() {
        AppFixture f;
        auto w = f.openWindow();
        showPage(*w, 4, 1, 2);  // 2.1.2 totals
        auto* page = qobject_cast<app::DesignedPage*>(w->page(4));
        auto* model = page->totalsModel();
        const auto editable = [&](int idRow, int gr) {
            return bool(model->flags(model->index(model->rowOf(idRow, 0), columnOf(*model, gr))) & Qt::ItemIsEditable);
        };
        const auto shade = [&](int idRow, int gr) {
            return model->index(model->rowOf(idRow, 0), columnOf(*model, gr)).data(app::ShadeRole).toInt();
        };
        QVERIFY(!editable(1, 4));
        QVERIFY(!editable(3, 6));
        QVERIFY(editable(4, 4));
        QVERIFY(editable(4, 6));
        QVERIFY(!editable(4, 7));
        QCOMPARE(shade(4, 7), static_cast<int>(app::CellShade::ShadedX));
        QCOMPARE(shade(1, 4), static_cast<int>(app::CellShade::Shaded));
        // 2.1.3 speciality rows: GR14 is never typed, "X" in the footer.
        showPage(*w, 5, 1, 0);
        auto* specialityModel = qobject_cast<app::DesignedPage*>(w->page(5))->specialityModel(0);
        QCOMPARE(specialityModel->headerData(columnOf(*specialityModel, 14), Qt::Horizontal, app::FooterRole).toString(), QStringLiteral("X"));
        QCOMPARE(specialityModel->headerData(0, Qt::Horizontal, app::FooterRole).toString(), QStringLiteral("Итого"));
    }

    void specialitiesFromTheClassifierAndTotalsAfterLeavingTheGrid() {
        AppFixture f;
        auto db = f.folder.open();
        auto w = f.openWindow();
        showPage(*w, 3, 1, 0);  // 2.1.1, "Основное общее образование"
        auto* page = qobject_cast<app::DesignedPage*>(w->page(3));
        {
            std::unique_ptr<app::ClassifierWindow> c(page->createClassifier());
            QCOMPARE(c->windowTitle(), QStringLiteral("Справочник по специальностям"));
            QCOMPARE(c->size(), QSize(478, 371));
            QVERIFY(c->entries().size() > 100);
            // The first click on a title sorts descending, the next ascending.
            c->sortByTitle(0);
            QVERIFY(c->entries().front().kod > c->entries().back().kod);
            c->sortByTitle(0);
            QVERIFY(c->entries().front().kod < c->entries().back().kod);
            c->selectRow(0);
            c->addChosenSpeciality();
            c->selectRow(1);
            c->addChosenSpeciality();
            // The cursor is on the row just added.
            const auto* grid = page->specialityGrid(0);
            const QModelIndex at = grid->view()->currentIndex();
            QVERIFY(at.isValid());
            QCOMPARE(page->specialityModel(0)->rows()[static_cast<std::size_t>(at.row())].dicName,
                     QString::fromStdString(c->entries()[1].kodName));
            c->selectRow(1);
            c->addChosenSpeciality();  // already there: refused, named
            QCOMPARE(f.dialogs->shown.size(), std::size_t{1});
            QVERIFY(f.dialogs->texts().front().contains(QString::fromStdString(c->entries()[1].kodName)));
        }
        auto* model = page->specialityModel(0);
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(db.scalarInt("SELECT count(*) FROM T_DATA WHERE ID_SECTION = 3 AND DIC_VAL <> 0", -1), 2);
        auto* grid = page->specialityGrid(0);
        type(grid, 0, columnOf(*model, 4), QStringLiteral("5"));
        type(grid, 1, columnOf(*model, 4), QStringLiteral("7"));
        QCOMPARE(model->headerData(columnOf(*model, 4), Qt::Horizontal, app::FooterRole).toString(), QStringLiteral("12"));
        // Leaving the grid (any command does it too) rebuilds rows 01 and 03.
        w->checkBrowse();
        const std::string totals = "ID = 1 AND ID_SECTION = 3 AND ID_VO = 1 AND DIC_VAL = 0 AND ID_ROW = ";
        QCOMPARE(stored(db, totals + "1", 4), 12.0);
        QCOMPARE(stored(db, totals + "2", 4), 0.0);
        QCOMPARE(stored(db, totals + "3", 4), 12.0);
        showPage(*w, 3, 1, 2);
        QCOMPARE(page->totalsModel()->index(page->totalsModel()->rowOf(3, 0), columnOf(*page->totalsModel(), 4)).data().toString(),
                 QStringLiteral("12"));

        // Deleting: Cancel keeps the row, OK removes it and the totals follow.
        showPage(*w, 3, 1, 0);
        grid->view()->setCurrentIndex(model->index(0, 0));
        f.dialogs->answers = {false};
        page->deleteSpeciality();
        QCOMPARE(model->rowCount(), 2);
        // The question names the speciality.
        QCOMPARE(f.dialogs->texts().last(), QStringLiteral("Удалить запись?\r\n") + model->rows()[0].dicName);
        grid->view()->setCurrentIndex(model->index(0, 0));
        f.dialogs->answers = {true};
        page->deleteSpeciality();
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(stored(db, totals + "1", 4), 7.0);
        QCOMPARE(stored(db, totals + "3", 4), 7.0);
    }

    // Typing and pasting enter a value one way: into a row that another copy
    // of the program deleted meanwhile, neither writes nor creates anything;
    // the user is told, and the grid shows what the database holds.
    void aValueForARowThatHasGoneIsReportedNotDropped() {
        AppFixture f(0);
        auto db = f.folder.open();
        const auto entries = entry::loadDictionary(db, "Q_DIC_FGOS");
        db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL) VALUES (1, 22, 1, 3, 1, ?1)",
                entries.front().idDic);
        auto w = f.openWindow();
        showPage(*w, 3, 1, 0);
        auto* page = qobject_cast<app::DesignedPage*>(w->page(3));
        auto* model = page->specialityModel(0);
        QCOMPARE(model->rowCount(), 1);
        db.exec("DELETE FROM T_DATA WHERE DIC_VAL = ?1", entries.front().idDic);

        const QString name = model->rows().front().dicName;
        type(page->specialityGrid(0), 0, columnOf(*model, 4), QStringLiteral("5"));
        QTRY_COMPARE(w->entryHint()->text(),
                     QStringLiteral("Не записано: «%1», графа 4, «5» — Строки нет в базе данных.").arg(name));
        QVERIFY(f.dialogs->shown.empty());
        QTRY_COMPARE(model->rowCount(), 0);
        QCOMPARE(db.scalarInt("SELECT count(*) FROM T_DATA WHERE DIC_VAL <> 0", -1), 0);
    }

    void pasteSkipsLockedCellsAndListsWhatWasRefused() {
        AppFixture f;
        auto db = f.folder.open();
        auto w = f.openWindow();
        showPage(*w, 4, 1, 2);  // 2.1.2 totals: in row 04 only GR4…GR6 take values
        auto* page = qobject_cast<app::DesignedPage*>(w->page(4));
        auto* model = page->totalsModel();
        const QModelIndex from = model->index(model->rowOf(4, 0), columnOf(*model, 4));
        QGuiApplication::clipboard()->setText(QStringLiteral("1\t2\t3\t4\n"));
        page->totalsGrid()->view()->setFocus();
        page->totalsGrid()->view()->setCurrentIndex(from);
        QTest::keyClick(page->totalsGrid()->view(), Qt::Key_V, Qt::ControlModifier);
        const std::string row4 = "ID = 1 AND ID_SECTION = 4 AND ID_VO = 1 AND DIC_VAL = 0 AND ID_ROW = 4";
        QCOMPARE(stored(db, row4, 4), 1.0);
        QCOMPARE(stored(db, row4, 6), 3.0);
        QCOMPARE(stored(db, row4, 7), 0.0);
        // Each refused cell named with the text it got, and why, under the
        // grid: the paste stops nothing.
        QVERIFY(f.dialogs->shown.empty());
        QVERIFY2(w->entryHint()->text().contains(QStringLiteral("строка 04, графа 7: «4» — Ячейка недоступна для ввода.")),
                 qPrintable(w->entryHint()->text()));
        // Figures separated by blanks paste as with tabs, and the line goes.
        QGuiApplication::clipboard()->setText(QStringLiteral("7 8 9\n"));
        QTest::keyClick(page->totalsGrid()->view(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(stored(db, row4, 4), 7.0);
        QCOMPARE(stored(db, row4, 6), 9.0);
        QVERIFY(f.dialogs->shown.empty());
        // Copy gives the values back with the form's text.
        page->totalsGrid()->view()->selectionModel()->select(
            QItemSelection(from, model->index(from.row(), from.column() + 2)), QItemSelectionModel::ClearAndSelect);
        QCOMPARE(page->totalsGrid()->selectionText(), QStringLiteral("7\t8\t9\n"));
    }
};

QTEST_MAIN(CellEditingTest)
#include "cell_editing_test.moc"
