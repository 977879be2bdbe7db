// "Объединение данных филиала" as the user drives it from the command bar:
// the file chosen, its institution added and put in place of a listed
// branch with the questions answered; files that cannot be read change
// nothing; the main window shows the new state afterwards.

#include "app/exchange/merge_window.h"
#include "app/widgets/institution_selector.h"
#include "app/main/main_window.h"
#include "app_fixture.h"
#include "core/datagen/datagen.h"
#include "core/exchange/archive.h"
#include "core/exchange/output_files.h"
#include "core/platform/paths.h"
#include "fixtures/table_dump.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QToolBar>

using namespace kmt3;
using test::AppFixture;
using test::BranchArchive;
using test::clickCommand;
using test::whenShown;

namespace {

// Password the branch archives are written and read with. The wrong-password case writes the same
// document under a different one.
constexpr const char* kArchivePassword = "qmvtalro,sekgnuzpw586";

// Counts one institution's data rows. The -1 fallback cannot come from count(*).
std::int64_t rowCount(const db::Database& db, int id) {
    return db.scalarInt("SELECT count(*) FROM T_DATA WHERE ID = ?1", -1, id);
}

// Finds the merge window's command bar by object name and clicks the named command on it.
void click(app::MergeWindow* m, const char* command) {
    clickCommand(m->findChild<QToolBar*>(QStringLiteral("MergeCommandBar")), QString::fromLatin1(command));
}

QString cell(QTableView* grid, int row, int column) { return grid->model()->index(row, column).data().toString(); }

// Clicks the centre of column 1 in the given row, so the selection comes from a mouse press rather
// than a set index.
void clickRow(QTableView* grid, int row) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 1)).center());
}

}  // namespace

// Each case opens the merge window with the main window's LoadDataFil command. whenShown holds the
// checks to run once the window appears, and every case ends with Close so that clickCommand can
// return.
class MergeWindowTest : public QObject {
    Q_OBJECT
private slots:
    void aBranchIsAddedAndThenReplacesAListedOne() {
        AppFixture f;  // the head (1) and branches 2 and 3
        {
            auto db = f.folder.open();
            // Branch 3 gets a data row, so the branch grid shows one branch with data and one
            // without.
            db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3) VALUES (3, 22, 1, 6, 1, 0, 4)");
        }
        BranchArchive archive;
        // The archive branch's rows (id 9999 in its own database) are counted first, to compare
        // with the copies made by adding and by replacing.
        const auto branchRows = rowCount(archive.branch.open(), 9999);
        auto w = f.openWindow();
        w->selector()->locate(2);  // a branch is selected: the new one still goes under the head
        // The file chooser is answered with the archive and the single question with yes.
        f.dialogs->fileNames.push_back(archive.name());
        f.dialogs->answers = {true};

        bool checked = false;
        // checked is set only at the end of the callback, so the QVERIFY after LoadDataFil proves
        // the checks ran to the end.
        whenShown<app::MergeWindow>([&](app::MergeWindow* m) {
            QCOMPARE(m->windowTitle(), QStringLiteral("Объединение данных филиала"));
            QVERIFY(!m->command(QStringLiteral("AddDataOU"))->isEnabled());
            QVERIFY(!m->command(QStringLiteral("ReloadDataOU"))->isEnabled());
            QCOMPARE(m->command(QStringLiteral("ReloadDataOU"))->toolTip(), QStringLiteral("Заменить филиал"));
            QVERIFY(m->filePanel()->isHidden());
            QVERIFY(m->branchPanel()->isHidden());
            // Before a file is chosen a line says what to do.
            QVERIFY(m->hint()->isVisible());
            QCOMPARE(m->hint()->text(),
                     QStringLiteral("Нажмите кнопку \"Выбрать файл\" и выберите файл dbkmt3f.zip, который прислал филиал."));

            // Choosing the file fills both grids, enables both commands and hides the hint line.
            click(m, "ChooseFile");
            QVERIFY(!m->hint()->isVisible());
            QVERIFY(m->command(QStringLiteral("AddDataOU"))->isEnabled());
            QVERIFY(m->command(QStringLiteral("ReloadDataOU"))->isEnabled());
            QVERIFY(m->filePanel()->isVisible());
            QVERIFY(m->branchPanel()->isVisible());
            QCOMPARE(cell(m->fileGrid(), 0, 0), QStringLiteral("Филиал в Твери"));
            QCOMPARE(cell(m->fileGrid(), 0, 1), QStringLiteral("12345678"));
            QCOMPARE(cell(m->fileGrid(), 0, 6), QStringLiteral("15.01.2013"));
            QCOMPARE(m->fileGrid()->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("ФИО ответственного"));
            QCOMPARE(m->branchGrid()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Наличие данных"));
            QCOMPARE(m->branchGrid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Код"));
            QCOMPARE(cell(m->branchGrid(), 0, 0), QStringLiteral("Нет"));
            QCOMPARE(cell(m->branchGrid(), 1, 0), QStringLiteral("Есть"));
            QCOMPARE(cell(m->branchGrid(), 0, 1), QStringLiteral("2"));
            QCOMPARE(cell(m->branchGrid(), 1, 2), QStringLiteral("Филиал 2"));
            QVERIFY(!m->branchGrid()->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
            QStringList labels;
            for (auto* l : m->findChildren<QLabel*>()) labels << l->text();
            QVERIFY(labels.contains(QStringLiteral("Список филиалов в БД")));
            QVERIFY(labels.contains(QStringLiteral(
                "Нажмите кнопку  \"Добавить филиал\" если филиал отсутствует в списке \"Список филиалов в БД\".")));
            QVERIFY(labels.contains(QStringLiteral(
                "Нажмите кнопку  \"Заменить данные филиала\" если филиал присутствует в списке  \"Список филиалов в "
                "БД\".  Предварительно необходимо выбрать филиал из списка филиалов  БД.")));

            click(m, "AddDataOU");
            QCOMPARE(f.dialogs->texts().last(), QStringLiteral("Филиал в Твери добавлен в БД."));
            // Adding makes the branch list three rows long: the two listed branches and the new
            // one.
            QCOMPARE(m->branchGrid()->model()->rowCount(), 3);

            clickRow(m->branchGrid(), 1);  // "Филиал 2", which has data
            click(m, "ReloadDataOU");
            // The question is second from last, just before the message that the replacement is
            // done.
            const auto& question = f.dialogs->shown[f.dialogs->shown.size() - 2];
            QCOMPARE(question.text, QStringLiteral("В БД уже есть данные по: Филиал 2\r\nЗаменить его данными: Филиал в Твери?"));
            QCOMPARE(question.caption, QStringLiteral("Сообщение"));
            QCOMPARE(question.icon, app::UserDialogs::Icon::Warning);
            QCOMPARE(f.dialogs->texts().last(), QStringLiteral("Филиал в Твери заменен в БД"));
            // The replaced row keeps code 3 and takes the file's name.
            QCOMPARE(cell(m->branchGrid(), 1, 1), QStringLiteral("3"));
            QCOMPARE(cell(m->branchGrid(), 1, 2), QStringLiteral("Филиал в Твери"));
            click(m, "Close");
            checked = true;
        });
        clickCommand(*w, QStringLiteral("LoadDataFil"));
        QVERIFY(checked);

        auto db = f.folder.open();
        // The new branch got id 4 under the head even though branch 2 was selected. Replacing
        // copied the branch's rows into id 3 as well, and branch 2 still has no rows.
        QCOMPARE(db::parentOf(db, 4), std::optional<int>(1));
        QCOMPARE(rowCount(db, 4), branchRows);
        QCOMPARE(rowCount(db, 3), branchRows);
        QCOMPARE(rowCount(db, 2), std::int64_t{0});
        // The main window has reconnected and lists the new branch.
        QCOMPARE(w->selector()->count(), 4);
    }

    // The same branch's file added a second time: asked whether to replace
    // the branch listed; "Нет" adds nothing, "Да" replaces it in place.
    void aBranchAlreadyListedIsNotAddedTwice() {
        AppFixture f;  // the head (1) and branches 2 and 3
        BranchArchive archive;
        const auto branchRows = rowCount(archive.branch.open(), 9999);
        auto w = f.openWindow();
        f.dialogs->fileNames.push_back(archive.name());
        whenShown<app::MergeWindow>([&](app::MergeWindow* m) {
            click(m, "ChooseFile");
            click(m, "AddDataOU");
            QCOMPARE(f.dialogs->texts().last(), QStringLiteral("Филиал в Твери добавлен в БД."));
            QCOMPARE(m->branchGrid()->model()->rowCount(), 3);
            // Answered no, a second add of the same file asks about the branch with the same OKPO
            // code and adds nothing.
            f.dialogs->answers = {false};
            click(m, "AddDataOU");
            const QString question = QStringLiteral(
                "В БД уже есть филиал с тем же ОКПО 12345678: Филиал в Твери\r\nЗаменить его данными: Филиал в Твери?\r\n"
                "(«Нет» — не добавлять филиал второй раз.)");
            QCOMPARE(f.dialogs->texts().last(), question);
            QCOMPARE(f.dialogs->shown.back().icon, app::UserDialogs::Icon::Warning);
            QCOMPARE(m->branchGrid()->model()->rowCount(), 3);
            // Answered yes, the same add replaces that branch in place, so the list stays at
            // three.
            f.dialogs->answers = {true};
            click(m, "AddDataOU");
            QCOMPARE(f.dialogs->texts().at(f.dialogs->texts().size() - 2), question);
            QCOMPARE(f.dialogs->texts().last(), QStringLiteral("Филиал в Твери заменен в БД"));
            QCOMPARE(m->branchGrid()->model()->rowCount(), 3);
            click(m, "Close");
        });
        clickCommand(*w, QStringLiteral("LoadDataFil"));
        auto db = f.folder.open();
        // Four institutions in all: the head, branches 2 and 3, and the one added once.
        QCOMPARE(db.scalarInt("SELECT count(*) FROM T_INSTITUTION", -1), 4);
        QCOMPARE(rowCount(db, 4), branchRows);
    }

    void aReplaceAnsweredNoChangesNothing() {
        AppFixture f;
        BranchArchive archive;
        auto w = f.openWindow();
        // A dump of every table is taken before the merge and compared with one taken after, so
        // the refused replacement must leave every table's contents as they were.
        const std::string before = test::dumpTables(w->database());
        f.dialogs->fileNames.push_back(archive.name());
        f.dialogs->answers = {false};
        whenShown<app::MergeWindow>([&](app::MergeWindow* m) {
            click(m, "ChooseFile");
            click(m, "ReloadDataOU");  // the first branch, without data
            QCOMPARE(f.dialogs->texts().last(), QStringLiteral("Заменить в БД данные: Филиал 1\r\nна данные: Филиал в Твери?"));
            click(m, "Close");
        });
        clickCommand(*w, QStringLiteral("LoadDataFil"));
        QCOMPARE(test::dumpTables(f.folder.open()), before);
    }

    // Whatever makes a chosen file unreadable, the window drops what it read
    // before: the list of the file's institutions is empty, both buttons are
    // off, the line that says what to do is back; the failing layer's
    // message is shown and the database is untouched.
    void aFileThatCannotBeReadLeavesNothingArmed_data() {
        // Each row gives the way the file is spoiled, the caption the message must carry, and a
        // part of its text.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("says");
        QTest::newRow("wrong password") << "wrong password" << "Ошибка" << "еверный пароль";
        QTest::newRow("not an archive") << "not an archive" << "Ошибка" << "";
        QTest::newRow("not a document") << "not a document" << "Ошибка" << "";
        QTest::newRow("the federal body's file") << "federal" << "Ошибка" << "выходной файл для Центрстат";
        QTest::newRow("made in a head's database") << "Type_DB 0" << "Ошибка" << "головного учреждения";
        QTest::newRow("a head institution") << "ID = PARENT_ID" << "Ошибка" << "";
        QTest::newRow("a row the form does not have") << "section 99" << "Ошибка" << "раздел 99";
        // In the not-there case nothing below writes the file, so the path chosen does not exist.
        QTest::newRow("not there") << "not there" << "Сообщение" << "Файл dbkmt3f.zip для объединения не выбран.";
    }
    void aFileThatCannotBeReadLeavesNothingArmed() {
        QFETCH(QString, kind);
        QFETCH(QString, caption);
        QFETCH(QString, says);
        AppFixture f;
        BranchArchive archive;
        test::TempDir dir;
        const auto bad = dir / "dbkmt3f.zip";
        // The good archive's document is read out, up to 1 << 26 bytes (67108864), to be written
        // again under another password.
        const std::string document =
            exchange::readArchiveEntry(archive.path, "dbkmt3f.xml", kArchivePassword, 1 << 26);
        if (kind == QLatin1String("wrong password"))
            exchange::writeArchiveEntry(bad, "dbkmt3f.xml", document, "другой пароль");
        else if (kind == QLatin1String("not an archive"))
            test::writeText(bad, "PK это не архив");
        else if (kind == QLatin1String("not a document"))
            exchange::writeArchiveEntry(bad, "dbkmt3f.xml", "<?xml version=\"1.0\"?>\n<нет", kArchivePassword);
        else if (kind == QLatin1String("Type_DB 0") || kind == QLatin1String("ID = PARENT_ID") ||
                 kind == QLatin1String("section 99"))
            exchange::writeArchiveEntry(bad, "dbkmt3f.xml", test::branchDocument(kind.toStdString()), kArchivePassword);
        else if (kind == QLatin1String("federal")) {
            auto db = f.folder.open();
            // A head's own output file is made and renamed to dbkmt3f.zip, so only its content
            // sets it apart from a branch's file.
            const std::string base = exchange::createOutputXml(db, dir.path(), 1, false, kArchivePassword);
            std::filesystem::rename(dir / (base + ".zip"), bad);
        }
        auto w = f.openWindow();
        const std::string before = test::dumpTables(w->database());
        // Three choices are queued: the good archive, the bad file, then the good archive again.
        // The fourth ChooseFile finds the queue empty, which counts as cancelled.
        f.dialogs->fileNames = {archive.name(), QString::fromStdString(toUtf8(bad)), archive.name()};
        whenShown<app::MergeWindow>([&](app::MergeWindow* m) {
            // The checks sit in a lambda called at once, so a failing QVERIFY returns from the
            // lambda alone. Close still runs, and LoadDataFil can return.
            [&] {
                click(m, "ChooseFile");  // a good one first
                QVERIFY(m->command(QStringLiteral("AddDataOU"))->isEnabled());
                // No dialog yet, because the good file is read without a message.
                QCOMPARE(f.dialogs->shown.size(), std::size_t{0});

                click(m, "ChooseFile");  // then the one that cannot be read
                // The bad file brings exactly one message, with the row's caption and text.
                QCOMPARE(f.dialogs->shown.size(), std::size_t{1});
                QCOMPARE(f.dialogs->shown.back().caption, caption);
                QVERIFY2(f.dialogs->shown.back().text.contains(says), qPrintable(f.dialogs->shown.back().text));
                QVERIFY(!m->command(QStringLiteral("AddDataOU"))->isEnabled());
                QVERIFY(!m->command(QStringLiteral("ReloadDataOU"))->isEnabled());
                QCOMPARE(m->fileGrid()->model()->rowCount(), 0);
                QVERIFY(m->filePanel()->isHidden());
                QVERIFY(m->hint()->isVisible());
                // Clicking the disabled AddDataOU must add no dialog.
                click(m, "AddDataOU");  // a disabled button does nothing
                QCOMPARE(f.dialogs->shown.size(), std::size_t{1});

                click(m, "ChooseFile");  // a good one again
                QVERIFY(m->command(QStringLiteral("AddDataOU"))->isEnabled());
                QCOMPARE(cell(m->fileGrid(), 0, 0), QStringLiteral("Филиал в Твери"));
                click(m, "ChooseFile");  // cancelled: what was read stays
                QVERIFY(m->command(QStringLiteral("AddDataOU"))->isEnabled());
                QCOMPARE(f.dialogs->shown.size(), std::size_t{1});
            }();
            click(m, "Close");  // whatever the checks found
        });
        clickCommand(*w, QStringLiteral("LoadDataFil"));
        // Every table matches the dump taken before, whichever way the file was spoiled.
        QCOMPARE(test::dumpTables(f.folder.open()), before);
        // Nothing of the file reached the program folder.
        QVERIFY(!std::filesystem::exists(f.folder.dir / "dbkmt3f.xml"));
    }

    // Two branches of one name are told apart by the code beside the name,
    // and the one picked is the one replaced.
    void branchesOfOneNameAreToldApartByTheirCodes() {
        AppFixture f;
        // Branches 2 and 3 share one name, so only the code column tells them apart.
        f.folder.open().exec("UPDATE T_INSTITUTION SET NAME = 'Филиал' WHERE ID IN (2, 3)");
        BranchArchive archive;
        auto w = f.openWindow();
        f.dialogs->fileNames.push_back(archive.name());
        f.dialogs->answers = {true};
        whenShown<app::MergeWindow>([&](app::MergeWindow* m) {
            [&] {
                click(m, "ChooseFile");
                QCOMPARE(cell(m->branchGrid(), 0, 2), cell(m->branchGrid(), 1, 2));
                QCOMPARE(cell(m->branchGrid(), 0, 1), QStringLiteral("2"));
                QCOMPARE(cell(m->branchGrid(), 1, 1), QStringLiteral("3"));
                // The code stands beside the name, in view.
                auto* grid = m->branchGrid();
                // The code cell ends at or before the start of the name cell, and lies within the
                // viewport's width.
                QVERIFY(grid->visualRect(grid->model()->index(1, 1)).right() <=
                        grid->visualRect(grid->model()->index(1, 2)).left());
                const QRect code = grid->visualRect(grid->model()->index(1, 1));
                QVERIFY(code.left() >= 0 && code.right() <= grid->viewport()->width());
                // Row 1 is branch 3: after replacing it, id 3 has the file's name and id 2 keeps
                // the shared name.
                clickRow(grid, 1);
                click(m, "ReloadDataOU");
                QCOMPARE(cell(m->branchGrid(), 1, 2), QStringLiteral("Филиал в Твери"));
            }();
            click(m, "Close");  // whatever the checks found
        });
        clickCommand(*w, QStringLiteral("LoadDataFil"));
        auto db = f.folder.open();
        // Gives an institution's name, or an empty string when no row has that id.
        auto name = [&db](int id) {
            auto st = db.prepare("SELECT NAME FROM T_INSTITUTION WHERE ID = ?1");
            st.bind(1, id);
            return st.step() ? st.getText(0) : std::string();
        };
        QCOMPARE(name(3), std::string("Филиал в Твери"));
        QCOMPARE(name(2), std::string("Филиал"));
    }

    // The head's first merge: no branch is listed yet, and the branch's
    // details from the file show at once, before "Добавить филиал"; only
    // adding is offered.
    void withoutBranchesTheFilesDetailsShowAndOnlyAddIsOffered() {
        // With 0 the head has no branches, so nothing can be replaced.
        AppFixture f(0);
        BranchArchive archive;
        auto w = f.openWindow();
        f.dialogs->fileNames.push_back(archive.name());
        whenShown<app::MergeWindow>([&](app::MergeWindow* m) {
            click(m, "ChooseFile");
            QVERIFY(m->command(QStringLiteral("AddDataOU"))->isEnabled());
            // With no branch listed, the replace command stays disabled while add is enabled.
            QVERIFY(!m->command(QStringLiteral("ReloadDataOU"))->isEnabled());
            QVERIFY(m->filePanel()->isVisible());
            QVERIFY(m->branchPanel()->isVisible());
            // The row of the file's branch is seen, its name and codes in their
            // cells, once the window is laid out as it is painted.
            test::settle();
            QTableView* grid = m->fileGrid();
            const QRect row = grid->visualRect(grid->model()->index(0, 1));
            QVERIFY(grid->viewport()->rect().contains(row.center()));
            test::clickWhereSeen(grid->viewport(), row.center());
            QCOMPARE(cell(grid, 0, 0), QStringLiteral("Филиал в Твери"));
            QCOMPARE(cell(grid, 0, 1), QStringLiteral("12345678"));
            QCOMPARE(cell(grid, 0, 2), QStringLiteral("Тверь"));
            QCOMPARE(cell(grid, 0, 4), QStringLiteral("Петрова П. П."));
            // Nothing to replace: its line is not shown.
            QStringList shown;
            // Only visible labels are gathered: the replace line must be hidden and the add line
            // shown.
            for (auto* l : m->findChildren<QLabel*>())
                if (l->isVisible()) shown << l->text();
            QVERIFY(shown.filter(QStringLiteral("Заменить данные филиала")).isEmpty());
            QVERIFY(!shown.filter(QStringLiteral("Добавить филиал")).isEmpty());
            click(m, "AddDataOU");
            // Now a branch is listed: both buttons and both lists.
            QVERIFY(m->command(QStringLiteral("ReloadDataOU"))->isEnabled());
            QVERIFY(m->filePanel()->isVisible());
            QCOMPARE(cell(m->branchGrid(), 0, 0), QStringLiteral("Есть"));
            click(m, "Close");
        });
        clickCommand(*w, QStringLiteral("LoadDataFil"));
        // Once the merge window closes, the selector lists two: the head and the new branch.
        QCOMPARE(w->selector()->count(), 2);
    }
};

// QTEST_MAIN supplies main and runs each slot, once for every row of a data function.
QTEST_MAIN(MergeWindowTest)
#include "merge_window_test.moc"
