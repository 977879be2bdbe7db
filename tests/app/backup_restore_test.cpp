// Backup and restore from the command bar: the folder window's "OK", the
// archive chosen for a restore, the messages, and a window that works on a
// database again whatever the restore met.

#include "app/exchange/folder_window.h"
#include "app/widgets/institution_selector.h"
#include "app/main/main_window.h"
#include "app_fixture.h"
#include "core/exchange/archive.h"
#include "core/exchange/backup.h"
#include "core/platform/paths.h"
#include "fixtures/table_dump.h"

#include <QPushButton>
#include <QTest>

using namespace kmt3;
using test::AppFixture;
using test::clickCommand;
using test::whenShown;

namespace {

// Converts through UTF-8 so that paths with Cyrillic names compare equal to the texts the dialogs
// recorded.
QString path(const std::filesystem::path& p) { return QString::fromStdString(toUtf8(p)); }

// "Создать резервную копию БД" and "OK" in the folder window it opens.
void backUp(app::MainWindow& w) {
    // The reaction is registered before the click. The folder window is modal, so clickCommand
    // returns only once it has closed, and the "OK" click has to run from inside the loop that
    // shows it.
    whenShown<app::FolderWindow>([](app::FolderWindow* window) {
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    clickCommand(w, QStringLiteral("MakeBackup"));
}

}  // namespace

class BackupRestoreTest : public QObject {
    Q_OBJECT
private slots:
    // The steps build on each other. The dump taken before the backup is what the restore must
    // bring back, and the deleted institution is what it must undo.
    void aBackupComesBackWithARestore() {
        AppFixture f;
        auto w = f.openWindow();
        const std::string atBackup = test::dumpTables(w->database());
        // Another instance has the database open: the copy is the engine's,
        // consistent all the same.
        auto other = f.folder.open();
        backUp(*w);
        // The archive's name is fixed, so a second backup has to move the first one aside rather
        // than overwrite it.
        const auto archive = f.folder.folder.copyFolder() / "dbkmt3.zip";
        QCOMPARE(f.dialogs->texts(),
                 QStringList{QStringLiteral("Копия БД КМТ-3 сформирована.\r\nПроверьте наличие файла dbkmt3.zip в "
                                            "папке\r\n") + path(f.folder.folder.copyFolder())});
        QCOMPARE(f.dialogs->opened.size(), std::size_t{1});
        QCOMPARE(exchange::archiveEntryNames(archive), std::vector<std::string>{"dbkmt3.mdb"});
        // Closed before any restore, because the second test shows that a restore is refused while
        // another connection is active.
        other.close();
        // A second backup keeps the first beside it.
        backUp(*w);
        // Compares only the first 42 characters of the fourth line. The rest of the kept copy's
        // name differs from run to run.
        QCOMPARE(f.dialogs->texts().last().section(QStringLiteral("\r\n"), 3).left(42),
                 QStringLiteral("Предыдущая копия сохранена в той же папке как «dbkmt3 20").left(42));
        // Exactly two entries: the new dbkmt3.zip and the renamed earlier one.
        QCOMPARE(std::distance(std::filesystem::directory_iterator(f.folder.folder.copyFolder()),
                               std::filesystem::directory_iterator()), 2);

        // Deleting institution 3 and reactivating drops the selector from 3 to 2. A count of 3
        // after the restore then proves the window reconnected to the restored file.
        w->database().exec("DELETE FROM T_INSTITUTION WHERE ID = 3");
        w->dbActivate();
        QCOMPARE(w->selector()->count(), 2);

        // Asked first: "Нет" changes nothing.
        const QString bak = path(f.folder.dir / "DBKMT3.mdb.bak");
        const QString question = QStringLiteral("Восстановить резервную копию БД из файла\r\n") + path(archive) +
                                 QStringLiteral("?\r\nВсе данные БД будут заменены данными копии. Текущая БД будет "
                                                "сохранена в файле\r\n") + bak;
        // Each file dialog takes the next queued name, and each question takes the next queued
        // answer.
        f.dialogs->fileNames.push_back(path(archive));
        f.dialogs->answers = {false};
        clickCommand(*w, QStringLiteral("LoadFromBackup"));
        QCOMPARE(f.dialogs->texts().last(), question);
        QCOMPARE(f.dialogs->shown.back().icon, app::UserDialogs::Icon::Warning);
        QCOMPARE(w->selector()->count(), 2);
        // No .bak file: the refusal left the current database where it was.
        QVERIFY(!std::filesystem::exists(f.folder.dir / "DBKMT3.mdb.bak"));

        f.dialogs->fileNames.push_back(path(archive));
        f.dialogs->answers = {true};
        clickCommand(*w, QStringLiteral("LoadFromBackup"));
        // The question is second to last, because the success message follows it.
        QCOMPARE(f.dialogs->texts().at(f.dialogs->texts().size() - 2), question);
        QCOMPARE(f.dialogs->texts().last(),
                 QStringLiteral("Резервная копия БД восстановлена\r\nПрежняя БД сохранена в файле\r\n") + bak);
        QCOMPARE(f.dialogs->shown.back().caption, QStringLiteral("Сообщение"));
        QCOMPARE(w->selector()->count(), 3);  // reconnected to the restored file
        QCOMPARE(test::dumpTables(w->database()), atBackup);
        QVERIFY(std::filesystem::exists(f.folder.dir / "DBKMT3.mdb.bak"));
    }

    void aRestoreThatCannotBeDoneLeavesTheDatabaseAndTheWindowOnIt() {
        AppFixture f;
        auto w = f.openWindow();
        const std::string before = test::dumpTables(w->database());
        test::TempDir dir;
        // The entry has the expected name but holds 100000 'x' bytes rather than a database, and
        // it has no password.
        exchange::writeArchiveEntry(dir / "dbkmt3.zip", "dbkmt3.mdb", std::string(100000, 'x'), "");

        // Each LoadFromBackup call below takes one of these names in order: the bad archive, a
        // file that does not exist, and an empty name, which means the dialog was cancelled.
        f.dialogs->fileNames = {path(dir / "dbkmt3.zip"), path(dir / "нет.zip"), QString()};
        clickCommand(*w, QStringLiteral("LoadFromBackup"));  // garbage named dbkmt3.mdb
        QCOMPARE(f.dialogs->shown.size(), std::size_t{2});  // the question, then why not
        QCOMPARE(f.dialogs->shown.back().caption, QStringLiteral("Ошибка"));
        QVERIFY(f.dialogs->texts().last().startsWith(QStringLiteral("Резервная копия БД не восстановлена")));
        QVERIFY(w->database().isOpen());
        QCOMPARE(w->selector()->count(), 3);
        QCOMPARE(test::dumpTables(w->database()), before);

        clickCommand(*w, QStringLiteral("LoadFromBackup"));  // a file that is not there
        QCOMPARE(f.dialogs->texts().last(), QStringLiteral("Файл dbkmt3.zip не выбран."));
        QCOMPARE(f.dialogs->shown.back().icon, app::UserDialogs::Icon::Information);
        clickCommand(*w, QStringLiteral("LoadFromBackup"));  // cancelled
        // Still three: the cancelled dialog added no message to the two from the bad archive and
        // the one from the missing file.
        QCOMPARE(f.dialogs->shown.size(), std::size_t{3});

        // Another instance holds the database.
        backUp(*w);
        // Opened after the backup, so only the restore meets the second connection.
        auto other = f.folder.open();
        f.dialogs->fileNames = {path(f.folder.folder.copyFolder() / "dbkmt3.zip")};
        clickCommand(*w, QStringLiteral("LoadFromBackup"));
        QCOMPARE(f.dialogs->texts().last(),
                 QStringLiteral("Невозможно восстановить резервную копию БД.\n\rНаличие активных подключений к БД."));
        QCOMPARE(f.dialogs->shown.back().caption, QStringLiteral("Сообщение"));
        QCOMPARE(f.dialogs->shown.back().icon, app::UserDialogs::Icon::Error);
        QVERIFY(w->database().isOpen());
        // The refusal comes before the current database is moved aside.
        QVERIFY(!std::filesystem::exists(f.folder.dir / "DBKMT3.mdb.bak"));
    }
};

// Because the class is declared in this file, its moc output is included here.
QTEST_MAIN(BackupRestoreTest)
#include "backup_restore_test.moc"
