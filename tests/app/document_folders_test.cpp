// The file dialogs of the clerk's own documents (every export, the files a
// clerk receives: a branch's file, the institution list) open where the
// clerk keeps documents: the folder chosen last for that kind of file while
// the program runs, else the user's Documents, else the home folder; never
// in a folder of the program's own that another dialog visited before (the
// hidden backup folder Copy).

#include "app/main/first_start_dialog.h"
#include "app/main/main_window.h"
#include "app_fixture.h"
#include "core/platform/paths.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>

using namespace kmt3;
using test::AppFixture;
using test::whenShown;

namespace fs = std::filesystem;

namespace {

QString qpath(const fs::path& p) { return QString::fromStdString(toUtf8(p)); }
QString canonical(const QString& folder) { return QFileInfo(folder).canonicalFilePath(); }

// The folder the next file dialog opens at; the dialog is left with Esc.
QString folderOfNextDialog(const std::function<void()>& open) {
    QString folder;
    whenShown<QFileDialog>([&folder](QFileDialog* d) {
        folder = canonical(d->directory().absolutePath());
        QTest::keyClick(d, Qt::Key_Escape);
    });
    open();
    return folder;
}

// Chooses the file in the next file dialog as the user does: its path typed
// into the name field, then Enter.
void chooseInNextDialog(const fs::path& file, const std::function<void()>& open) {
    whenShown<QFileDialog>([file](QFileDialog* d) {
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QApplication::setActiveWindow(d);
        name->setFocus();
        name->selectAll();
        test::typeText(name, qpath(file));
        QTest::keyClick(name, Qt::Key_Return);
    });
    open();
}

}  // namespace

class DocumentFoldersTest : public QObject {
    Q_OBJECT
private slots:
    void everyDialogOfTheClerksDocumentsOpensWhereTheyAreKept_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("file");  // the name of a file of its kind
        QTest::newRow("merge: Выбрать файл") << "merge" << "dbkmt3f.zip";
        QTest::newRow("Сервис: Загрузить список учреждений") << "list" << "InfoScriptGenerate.xml";
        QTest::newRow("first start: the institution list") << "firstStart" << "InfoScriptGenerate.xml";
        QTest::newRow("protocol: Экспорт в текст") << "protocol" << "Протокол.txt";
        QTest::newRow("protocol: Экспорт в Excel") << "protocolXlsx" << "Протокол.xlsx";
        QTest::newRow("preview: PDF") << "ExportPdf" << "Форма.pdf";
        QTest::newRow("preview: RTF") << "ExportRtf" << "Форма.rtf";
        QTest::newRow("preview: Текст") << "ExportText" << "Форма.txt";
        QTest::newRow("preview: Excel") << "ExportXlsx" << "Форма.xlsx";
    }
    void everyDialogOfTheClerksDocumentsOpensWhereTheyAreKept() {
#ifdef _WIN32
        QSKIP("the user's Documents on Windows do not follow HOME");
#else
        QFETCH(QString, dialog);
        QFETCH(QString, file);
        const test::TestHome home;
        AppFixture f;
        test::generateFigures(f.folder, 3, 1);  // random figures: a protocol to export
        auto w = f.openWindow();
        test::MessageBoxWatch boxes;
        app::setDialogs(app::realDialogs());
        const auto open = [&] {
            if (dialog == QLatin1String("firstStart")) {
                app::FirstStartDialog first(f.folder.folder);
                first.show();
                QTest::mouseClick(first.findChild<QPushButton*>(QStringLiteral("ChooseList")), Qt::LeftButton);
            } else {
                test::openFileDialogOf(*w, dialog);
            }
        };

        // A dialog of the program's own folders visited first, as a restore
        // does: the backups' folder.
        fs::create_directories(f.folder.folder.copyFolder());
        QCOMPARE(folderOfNextDialog([&] { test::openFileDialogOf(*w, QStringLiteral("restore")); }),
                 canonical(qpath(f.folder.folder.copyFolder())));

        // No Documents: the home folder; then the Documents made.
        QCOMPARE(folderOfNextDialog(open), canonical(qpath(home.dir.path())));
        fs::create_directories(home.documents());
        QCOMPARE(folderOfNextDialog(open), canonical(qpath(home.documents())));

        // A file of the kind chosen elsewhere: the next dialog opens there.
        const auto elsewhere = home.dir.path() / fromUtf8("Отчёты 2013");
        fs::create_directories(elsewhere);
        const auto chosen = elsewhere / fromUtf8(file.toStdString());
        if (dialog == QLatin1String("merge")) fs::copy_file(test::BranchArchive().path, chosen);
        if (file.endsWith(QLatin1String(".xml")))
            test::writeText(chosen, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<L><I><ID>1</ID><PARENT_ID>1</PARENT_ID>"
                                    "<NAME>Колледж</NAME></I></L>\n");
        chooseInNextDialog(chosen, open);
        QVERIFY2(fs::exists(chosen), qPrintable(qpath(chosen)));
        QCOMPARE(folderOfNextDialog(open), canonical(qpath(elsewhere)));
        // That folder gone, Documents again.
        fs::remove_all(elsewhere);
        QCOMPARE(folderOfNextDialog(open), canonical(qpath(home.documents())));
        w->close();
#endif
    }
};

QTEST_MAIN(DocumentFoldersTest)
#include "document_folders_test.moc"
