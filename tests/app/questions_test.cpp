// Every question that deletes or replaces data, asked in a real message box:
// "Нет" ("Отмена" where the buttons are OK and "Отмена") is the default
// button, so Enter keeps the data, as Esc does; only the other button
// deletes or replaces.

#include "app/details/details_window.h"
#include "app/entry/classifier_window.h"
#include "app/entry/designed_page.h"
#include "app/entry/section_pages.h"
#include "app/exchange/merge_window.h"
#include "app/widgets/institution_selector.h"
#include "app/main/main_window.h"
#include "app/widgets/form_grid.h"
#include "app_fixture.h"
#include "core/datagen/datagen.h"
#include "core/exchange/backup.h"
#include "core/exchange/branch_merge.h"
#include "core/exchange/output_files.h"
#include "core/platform/paths.h"
#include "fixtures/table_dump.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTabBar>
#include <QTest>
#include <QToolBar>

using namespace kmt3;
using test::AppFixture;
using test::BranchArchive;
using test::clickCommand;
using test::whenShown;

namespace {

// The first page of 2.1.1 with one speciality row, added from the classifier.
app::DesignedPage* addASpecialityRow(app::MainWindow& w) {
    auto* bar = w.pages()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(w.pages()->indexOf(w.page(3))).center());
    auto* page = qobject_cast<app::DesignedPage*>(w.activePage());
    auto* view = page->specialityGrid(0)->view();
    whenShown<app::ClassifierWindow>([](app::ClassifierWindow* c) {
        QTest::mouseClick(c->grid()->viewport(), Qt::LeftButton, {},
                          c->grid()->visualRect(c->grid()->model()->index(0, 1)).center());
        QTest::mouseClick(c->findChild<QPushButton*>(QStringLiteral("btnAddRec")), Qt::LeftButton);
        QTest::mouseClick(c->findChild<QPushButton*>(QStringLiteral("btnClose")), Qt::LeftButton);
    });
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Insert);
    [&] { QTRY_COMPARE(page->specialityModel(0)->rowCount(), 1); }();
    return page;
}

// "Удалить запись" from the row menu of the first speciality row.
void deleteASpecialityRow(app::DesignedPage* page) {
    auto* view = page->specialityGrid(0)->view();
    whenShown<QMenu>([](QMenu* menu) {
        auto* del = menu->findChild<QAction*>(QStringLiteral("DelRec"));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(del).center());
    });
    const QPoint at = view->visualRect(page->specialityModel(0)->index(0, 1)).center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &menuEvent);
}

// "Реквизиты" with the branch the main window shows, "Удалить филиал".
void deleteABranch(app::MainWindow& w) {
    whenShown<app::DetailsWindow>([](app::DetailsWindow* d) {
        clickCommand(d->commandBar(), QStringLiteral("DeleteFIL"));
        clickCommand(d->commandBar(), QStringLiteral("Close"));
    });
    clickCommand(w, QStringLiteral("Details"));
}

// "Загрузить данные филиала", a branch's file, a listed branch, "Заменить
// данные филиала".
void replaceABranch(app::MainWindow& w, int listedRow) {
    whenShown<app::MergeWindow>([listedRow](app::MergeWindow* m) {
        auto* bar = m->findChild<QToolBar*>(QStringLiteral("MergeCommandBar"));
        clickCommand(bar, QStringLiteral("ChooseFile"));
        auto* grid = m->branchGrid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(listedRow, 2)).center());
        clickCommand(bar, QStringLiteral("ReloadDataOU"));
        clickCommand(bar, QStringLiteral("Close"));
    });
    clickCommand(w, QStringLiteral("LoadDataFil"));
}

// "Загрузить данные филиала", a branch's file whose branch the database lists
// already (it was added before), "Добавить филиал".
void addABranchAgain(app::MainWindow& w) {
    test::useMergeWindow(w, {QStringLiteral("ChooseFile"), QStringLiteral("AddDataOU")});
}

// "Восстановить резервную копию БД" with a backup made before.
void restoreABackup(app::MainWindow& w) { clickCommand(w, QStringLiteral("LoadFromBackup")); }

}  // namespace

class QuestionsTest : public QObject {
    Q_OBJECT
private slots:
    void enterKeepsTheDataThatAQuestionWouldDeleteOrReplace_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("answer");  // "Enter", "Esc" or "the other button"
        const char* questions[] = {"Удалить запись?", "Удалить Филиал 1?", "Заменить в БД данные",
                                   "В БД уже есть данные по", "В БД уже есть филиал", "Восстановить резервную копию"};
        for (const char* q : questions)
            for (const char* a : {"Enter", "Esc", "the other button"})
                QTest::newRow(qPrintable(QStringLiteral("%1 / %2").arg(QString::fromUtf8(q), QString::fromLatin1(a))))
                    << QString::fromUtf8(q) << QString::fromLatin1(a);
    }
    void enterKeepsTheDataThatAQuestionWouldDeleteOrReplace() {
        QFETCH(QString, question);
        QFETCH(QString, answer);
        AppFixture f;  // the head (1), branches 2 and 3
        if (question.startsWith(QStringLiteral("В БД уже есть")))
            f.folder.open().exec(
                "INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3) VALUES (2, 22, 1, 6, 1, 0, 4)");
        BranchArchive archive;
        auto w = f.openWindow();
        app::DesignedPage* page = nullptr;
        if (question == QStringLiteral("Удалить запись?")) page = addASpecialityRow(*w);
        if (question.startsWith(QStringLiteral("Удалить Филиал"))) {
            w->selector()->locate(2);  // "Филиал 1"; its page shows it
            w->pages()->pageChange();
        }
        if (question.startsWith(QStringLiteral("В БД уже есть филиал"))) {
            // The branch's file added once already.
            auto db = f.folder.open();
            const int id = *exchange::addBranchFromFile(
                db, exchange::readBranchFile(archive.path, Settings{}.archivePassword), 0, 1).id;
            db.exec("UPDATE T_DATA SET GR3 = GR3 + 1 WHERE ID = ?1", id);  // a replace changes it back
            w->dbActivate();
        }
        if (question.startsWith(QStringLiteral("Восстановить"))) {
            // A backup of the database as it is, then a change to it.
            std::filesystem::create_directories(f.folder.folder.copyFolder());
            exchange::makeBackup(w->database(), f.folder.folder.copyFolder(), test::kPassword);
            w->database().exec("DELETE FROM T_INSTITUTION WHERE ID = 3");
        }
        const std::string before = test::dumpTables(f.folder.open());

        const bool changes = answer == QLatin1String("the other button");
        test::MessageBoxWatch boxes([&](QMessageBox* box) {
            QWidget* keys = box->focusWidget() != nullptr ? box->focusWidget() : box;
            if (box->buttons().size() == 1 || answer == QLatin1String("Enter"))  // a message after the work
                QTest::keyClick(keys, Qt::Key_Return);
            else if (answer == QLatin1String("Esc"))
                QTest::keyClick(keys, Qt::Key_Escape);
            else
                for (auto* b : box->buttons())
                    if (b != box->defaultButton()) QTest::mouseClick(b, Qt::LeftButton);
        });
        boxes.fileNames.push_back(QString::fromStdString(
            toUtf8(question.startsWith(QStringLiteral("Восстановить")) ? f.folder.folder.copyFolder() / "dbkmt3.zip"
                                                                      : archive.path)));
        if (page != nullptr)
            deleteASpecialityRow(page);
        else if (question.startsWith(QStringLiteral("В БД уже есть филиал")))
            addABranchAgain(*w);
        else if (question.startsWith(QStringLiteral("Восстановить")))
            restoreABackup(*w);
        else if (question.startsWith(QStringLiteral("Удалить")))
            deleteABranch(*w);
        else
            replaceABranch(*w, 0);  // "Филиал 1", id 2

        QVERIFY(!boxes.seen.empty());
        const auto& asked = boxes.seen.front();
        QVERIFY2(asked.text.startsWith(question), qPrintable(asked.text));
        QCOMPARE(asked.title, QStringLiteral("Сообщение"));
        const bool okCancel = question == QStringLiteral("Удалить запись?");
        QCOMPARE(asked.buttons.size(), 2);
        QCOMPARE(asked.defaultButton, okCancel ? QStringLiteral("Отмена") : QStringLiteral("Нет"));
        QVERIFY(asked.buttons.contains(okCancel ? QStringLiteral("OK") : QStringLiteral("Да")));
        const std::string after = test::dumpTables(f.folder.open());
        QCOMPARE(after == before, !changes);
    }
};

QTEST_MAIN(QuestionsTest)
#include "questions_test.moc"
