// "Сравнить с выходным файлом", driven as a user drives it: the command of
// the bar, the list of what changed since the archive was made, another
// archive, Enter on a cell to go to it.

#include "app/entry/built_page.h"
#include "app/entry/data_rows_model.h"
#include "app/entry/designed_page.h"
#include "app/exchange/file_changes_window.h"
#include "app/widgets/form_grid.h"
#include "app_fixture.h"
#include "core/datagen/datagen.h"
#include "core/exchange/output_files.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace kmt3;
using test::AppFixture;
using test::columnOf;
using test::showPage;

namespace {

// The same value goes into both archives this file makes: the one sent before the changes and the
// one made later inside the window's handler.
constexpr const char* kArchivePassword = "qmvtalro,sekgnuzpw586";

// Returns the first column of the query's first row as text, or an empty string when the query
// yields no row; the figures read with it are kept as strings so they compare directly with the
// texts of the changes list.
std::string text(const db::Database& db, const std::string& sql) {
    auto st = db.prepare(sql);
    return st.step() ? st.getText(0) : std::string();
}

// Gathers the text of every column of a list line, so a whole line of the changes list is checked
// with one QStringList comparison.
QStringList itemTexts(const QTreeWidgetItem* item) {
    QStringList out;
    for (int c = 0; c < item->columnCount(); ++c) out << item->text(c);
    return out;
}

// Presses 8 px from the button's left edge and halfway down its height.
void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2)); }

}  // namespace

class FileChangesTest : public QObject {
    Q_OBJECT
private slots:
    // Generates consistent figures for two specialities and makes the output archive. It reads
    // three figures, changes two of them in the database and types a third into page 6 without
    // posting it. Then it clicks the command. Its handler checks the three lines, switches to a
    // fresh archive (no lines) and back, and presses Return on the speciality line. After that,
    // the active page must show that speciality's cell as current.
    void theCommandListsWhatChangedSinceTheArchiveAndLeadsToTheCell() {
        AppFixture f;
        std::filesystem::path sent;
        // The "was" strings hold figures read before the changes, cast to integer in SQL so they
        // read as the list shows them; dicVal holds the chosen speciality's dictionary id as text.
        std::string dicVal, speciality, wasSpeciality, wasTotal, was22;
        {
            // The block ends this database handle before the window is opened.
            auto db = f.folder.open();
            datagen::GenOptions options;
            options.specialities = 2;
            options.consistent = true;
            datagen::generateData(db, options);
            std::filesystem::create_directories(f.folder.folder.outputDataFolder());
            sent = exchange::outputArchivePath(
                f.folder.folder.outputDataFolder(),
                exchange::createOutputXml(db, f.folder.folder.outputDataFolder(), 1, false, kArchivePassword));
            // min picks one nonzero speciality of section 3, row 1, full-time study (ID_VO 1); the
            // following queries and the UPDATE all use that same value.
            dicVal = text(db, "SELECT min(DIC_VAL) FROM T_DATA WHERE ID = 1 AND ID_VO = 1 AND ID_SECTION = 3 AND "
                              "ID_ROW = 1 AND DIC_VAL <> 0");
            // Code and name joined by a space, as the list shows the speciality in its fourth
            // column.
            speciality = text(db, "SELECT KOD || ' ' || NAME FROM T_DICTIONARY WHERE ID_DIC = " + dicVal);
            wasSpeciality = text(db, "SELECT CAST(GR4 AS INTEGER) FROM T_DATA WHERE ID = 1 AND ID_VO = 1 AND "
                                     "ID_SECTION = 3 AND ID_ROW = 1 AND DIC_VAL = " + dicVal);
            wasTotal = text(db, "SELECT CAST(GR3 AS INTEGER) FROM T_DATA WHERE ID = 1 AND ID_VO = 0 AND ID_SECTION = 1 "
                                "AND ID_ROW = 2 AND DIC_VAL = 0");
            was22 = text(db, "SELECT CAST(GR5 AS INTEGER) FROM T_DATA WHERE ID = 1 AND ID_VO = 1 AND ID_SECTION = 6 "
                             "AND ID_ROW = 1 AND DIC_VAL = 0");
            // Changed after sending, elsewhere: a speciality's figure and a
            // figure of section 1.1.
            db.exec("UPDATE T_DATA SET GR4 = GR4 + 2 WHERE ID = 1 AND ID_VO = 1 AND ID_SECTION = 3 AND ID_ROW = 1 AND "
                    "DIC_VAL = " + dicVal);
            db.exec("UPDATE T_DATA SET GR3 = 1 - GR3 WHERE ID = 1 AND ID_VO = 0 AND ID_SECTION = 1 AND ID_ROW = 2");
        }
        // Mirrors the UPDATE below on a 0/1 figure: wasTotal "1" gives "0", anything else gives
        // "1".
        const std::string nowTotal = wasTotal == "1" ? "0" : "1";
        // The figure typed later is 77; were it already stored, 2.2 would show no change and the
        // list could not hold three lines.
        QVERIFY(was22 != "77");

        auto w = f.openWindow();
        // The third: typed into 2.2 and not yet posted when the command is
        // clicked.
        showPage(*w, 6, 1);
        auto* page = qobject_cast<app::BuiltPage*>(w->page(6));
        const int gr5 = columnOf(*page->model(), 5);
        auto* view = page->grid()->view();
        view->setFocus();
        view->setCurrentIndex(page->model()->index(0, gr5));
        // The first key opens the cell's editor, which takes focus; the second "7" goes into that
        // editor, so the cell holds 77 unposted when the command is clicked.
        QTest::keyClicks(view, QStringLiteral("7"));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        QTest::keyClicks(editor, QStringLiteral("7"));

        // Another archive, made now, in a folder of the user's own.
        test::TempDir elsewhere;
        std::filesystem::path now;

        // The speciality's expected line: form of study, section 2.1.1, row 01, speciality, column
        // 4, and the figure before and after the +2 (for example "5" and "7").
        const QStringList speciality221 = {QStringLiteral("Очная форма обучения"), QStringLiteral("2.1.1"),
                                           QStringLiteral("01"), QString::fromStdString(speciality), QStringLiteral("4"),
                                           QString::fromStdString(wasSpeciality),
                                           QString::number(std::stoi(wasSpeciality) + 2)};
        bool shown = false;
        // The checks run inside the handler while the window is shown; shown proves the handler
        // ran at all.
        test::whenShown<app::FileChangesWindow>([&](app::FileChangesWindow* window) {
            shown = true;
            auto* list = window->changes();
            // In the order of the form: form of study, section, row.
            QCOMPARE(list->topLevelItemCount(), 3);
            QCOMPARE(itemTexts(list->topLevelItem(0)),
                     (QStringList{QStringLiteral("Без учета формы обучения"), QStringLiteral("1.1"), QStringLiteral("02"),
                                  QString(), QStringLiteral("3"), QString::fromStdString(wasTotal),
                                  QString::fromStdString(nowTotal)}));
            QCOMPARE(itemTexts(list->topLevelItem(1)), speciality221);
            QCOMPARE(itemTexts(list->topLevelItem(2)),
                     (QStringList{QStringLiteral("Очная форма обучения"), QStringLiteral("2.2"), QStringLiteral("01"),
                                  QString(), QStringLiteral("5"), QString::fromStdString(was22), QStringLiteral("77")}));
            QVERIFY(window->findChild<QLabel*>(QStringLiteral("ArchiveName"))->text().endsWith(
                QString::fromStdString(sent.filename().string())));
            QVERIFY(window->summary()->text().contains(QStringLiteral("Изменено значений: 3.")));

            // An archive made after the changes: nothing to list.
            {
                auto db = f.folder.open();
                now = exchange::outputArchivePath(
                    elsewhere.path(), exchange::createOutputXml(db, elsewhere.path(), 1, false, kArchivePassword));
            }
            // This path is what the dialogs fixture answers when PickArchive asks for a file.
            f.dialogs->fileNames = {QString::fromStdString(now.string())};
            click(window->findChild<QPushButton*>(QStringLiteral("PickArchive")));
            // No line means that the typed 77 was already in the database when this later archive
            // was made.
            QCOMPARE(list->topLevelItemCount(), 0);
            QCOMPARE(window->summary()->text(),
                     QStringLiteral("Данные выбранного образовательного учреждения не изменились после формирования "
                                    "файла\n") +
                         QString::fromStdString(now.string()) + QLatin1Char('.'));
            // With no line to go to, GoToCell stays disabled.
            QVERIFY(!window->findChild<QPushButton*>(QStringLiteral("GoToCell"))->isEnabled());

            // Back to the archive sent; the keys lead to the speciality's cell.
            f.dialogs->fileNames = {QString::fromStdString(sent.string())};
            click(window->findChild<QPushButton*>(QStringLiteral("PickArchive")));
            QCOMPARE(list->topLevelItemCount(), 3);
            // Down from the first line makes the speciality line current; Return then leads to its
            // cell.
            QTest::keyClick(list, Qt::Key_Down);
            QCOMPARE(itemTexts(list->currentItem()), speciality221);
            QTest::keyClick(list, Qt::Key_Return);
        });
        test::clickCommand(*w, QStringLiteral("CompareWithOutputFile"));
        QVERIFY(shown);
        QVERIFY(f.dialogs->shown.empty());

        // The speciality's row of 2.1.1 under full-time study, its column 4.
        auto* designed = qobject_cast<app::DesignedPage*>(w->activePage());
        QVERIFY(designed != nullptr);
        QCOMPARE(designed->sectionId(), 3);
        QCOMPARE(w->currentVo(), 1);
        bool found = false;
        // Only visible grids with a DataRowsModel and a valid current cell are checked; found
        // requires at least one.
        for (auto* grid : designed->grids()) {
            auto* model = qobject_cast<app::DataRowsModel*>(grid != nullptr ? grid->model() : nullptr);
            if (model == nullptr || !grid->isVisible()) continue;
            const QModelIndex cell = grid->view()->currentIndex();
            if (!cell.isValid()) continue;
            QCOMPARE(model->rows()[static_cast<std::size_t>(cell.row())].data.key.dicVal, std::stoi(dicVal));
            QCOMPARE(model->columns()[static_cast<std::size_t>(cell.column())].valueColumn, 4);
            found = true;
        }
        QVERIFY(found);
    }

    // First the command runs with no file name given, and nothing may appear. Then it runs with a
    // file that is not an archive. The window must open with an empty list and a summary ending in
    // the reason, and exactly one error box must name the file.
    void withoutAnArchiveTheUserNamesOneOrNothingHappens() {
        AppFixture f;
        {
            auto db = f.folder.open();
            datagen::generateData(db, {});
        }
        auto w = f.openWindow();
        // Cancelled: no window, no message.
        test::clickCommand(*w, QStringLiteral("CompareWithOutputFile"));
        // Checked by class name over all top-level widgets, as no handle to the window exists
        // here.
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY(!(top->isVisible() && top->inherits("kmt3::app::FileChangesWindow")));
        QVERIFY(f.dialogs->shown.empty());

        // A file that is no archive: the reason, and the window says so.
        test::TempDir dir;
        const auto junk = dir / "junk.zip";
        test::writeText(junk, "not an archive");
        f.dialogs->fileNames = {QString::fromStdString(junk.string())};
        QString summary;
        test::whenShown<app::FileChangesWindow>([&](app::FileChangesWindow* window) {
            summary = window->summary()->text();
            QCOMPARE(window->changes()->topLevelItemCount(), 0);
            // Closed with its own button once its summary and list are read.
            click(window->findChild<QPushButton*>(QStringLiteral("CloseChanges")));
        });
        test::clickCommand(*w, QStringLiteral("CompareWithOutputFile"));
        QVERIFY(summary.endsWith(QStringLiteral("Файл не прочитан.")));
        // Exactly one box for the whole test: the cancelled run above added none.
        QCOMPARE(f.dialogs->shown.size(), std::size_t{1});
        QCOMPARE(f.dialogs->shown.back().caption, QStringLiteral("Ошибка"));
        QVERIFY(f.dialogs->shown.back().text.contains(QStringLiteral("junk.zip")));
    }
};

QTEST_MAIN(FileChangesTest)
#include "file_changes_test.moc"
