// Russian wherever the user reads: the program's locale is Russian whatever
// the system's; Qt's own dialogs (the file dialogs of every window that has
// one, the buttons of the message boxes) speak Russian; and every text the
// windows show on their ways, failures included, is free of English words
// (file names, paths, addresses, codes and option names aside).

#include "app/details/details_window.h"
#include "app/entry/classifier_window.h"
#include "app/entry/designed_page.h"
#include "app/entry/section_page.h"
#include "app/entry/section_pages.h"
#include "app/exchange/file_changes_window.h"
#include "app/exchange/folder_window.h"
#include "app/exchange/merge_window.h"
#include "app/help/help_window.h"
#include "app/widgets/branch_name_dialog.h"
#include "app/main/main_window.h"
#include "app/main/russian_locale.h"
#include "app/main/start.h"
#include "app/reports/about_box.h"
#include "app/reports/report_preview_window.h"
#include "app/reports/reports_window.h"
#include "app/widgets/form_grid.h"
#include "app_fixture.h"
#include "core/datagen/datagen.h"
#include "core/exchange/archive.h"
#include "core/exchange/output_files.h"
#include "core/platform/paths.h"
#include "fixtures/collection_server.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

using namespace kmt3;
using test::AppFixture;
using test::BranchArchive;
using test::clickCommand;
using test::whenShown;

namespace {

constexpr const char* kArchivePassword = "qmvtalro,sekgnuzpw586";

QString qpath(const std::filesystem::path& p) { return QString::fromStdString(toUtf8(p)); }

void generate(AppFixture& f, bool consistent) {
    auto db = f.folder.open();
    datagen::GenOptions o;
    o.consistent = consistent;
    o.specialities = 1;
    datagen::generateData(db, o);
}

void clickButton(QWidget* window, const char* name) {
    QTest::mouseClick(window->findChild<QAbstractButton*>(QString::fromLatin1(name)), Qt::LeftButton);
}

// Every message box the ways below show.
std::vector<test::MessageBoxWatch::Seen> everyBox;

// Real message boxes; a question is answered "Да" (its other button), so
// that the flows go on; a message with Enter.
test::MessageBoxWatch::Answer goOn() {
    return [](QMessageBox* box) {
        if (box->buttons().size() > 1) {
            for (auto* b : box->buttons())
                if (b != box->defaultButton()) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    return;
                }
        }
        QTest::keyClick(box->focusWidget() != nullptr ? box->focusWidget() : box, Qt::Key_Return);
    };
}

// Every page, inner page and form of study, as the user goes through them.
void visitEveryPage(app::MainWindow& w, test::ShownTexts& texts) {
    for (const auto& section : w.description().sections()) {
        std::vector<int> vos;
        for (const auto& s : section.studyForms) vos.push_back(s.vo);
        if (vos.empty()) vos.push_back(0);
        const int inner = std::max<int>(1, static_cast<int>(section.innerPages.size()));
        for (int vo : vos)
            for (int i = 0; i < inner; ++i) {
                test::showPage(w, section.id, vo, section.innerPages.empty() ? -1 : i);
                texts.read(&w);
            }
    }
}

// What a clerk of a head institution goes through, with what fails on the
// way: the pages, the protocol, refused output, the windows of the command
// bar and their failures.
void headWithErrors(test::ShownTexts& texts) {
    AppFixture f;
    generate(f, false);  // random figures violate the ratios
    test::copyHelp(f.folder.dir.path());
    Settings settings;
    settings.aboutUrl = "https://college.example/kmt3";
    settings.aboutEmail = "help@college.example";
    auto w = f.openWindow(settings);
    test::MessageBoxWatch boxes(goOn(), &everyBox);
    texts.read(w.get());
    visitEveryPage(*w, texts);

    clickCommand(*w, QStringLiteral("Control"));  // the protocol of violations
    texts.read(w.get());
    clickCommand(*w, QStringLiteral("MakeXML"));  // refused by the checks
    clickCommand(*w, QStringLiteral("MakeXMLAndSend"));  // no server address

    whenShown<app::AboutBox>([](app::AboutBox* box) { box->close(); });
    clickCommand(*w, QStringLiteral("About"));

    clickCommand(*w, QStringLiteral("Help"));
    if (auto* help = w->findChild<app::HelpWindow*>()) {
        texts.read(help);
        help->close();
    }

    // "Реквизиты": a branch added (its name dialog, then cancelled), the
    // branch deleted after its question.
    whenShown<app::DetailsWindow>([&](app::DetailsWindow* d) {
        whenShown<app::BranchNameDialog>([](app::BranchNameDialog* b) {
            clickButton(b, "Save");  // no name
            clickButton(b, "Cancel");
        });
        clickCommand(d->commandBar(), QStringLiteral("AddFIL"));
        texts.read(d);
        clickCommand(d->commandBar(), QStringLiteral("Close"));
    });
    clickCommand(*w, QStringLiteral("Details"));

    // "Отчет": the window, the preview.
    whenShown<app::ReportsWindow>([&](app::ReportsWindow* r) {
        whenShown<app::ReportPreviewWindow>([&](app::ReportPreviewWindow* p) {
            texts.read(p);
            p->close();
        });
        QTest::mouseClick(r->showButton(), Qt::LeftButton, {}, QPoint(8, r->showButton()->height() / 2));
        clickButton(r, "btnClose");
    });
    clickCommand(*w, QStringLiteral("Report"));

    // The classifier of 2.1.1.
    test::showPage(*w, 3, 1, 0);
    auto* page = qobject_cast<app::DesignedPage*>(w->activePage());
    whenShown<app::ClassifierWindow>([&](app::ClassifierWindow* c) {
        texts.read(c);
        clickButton(c, "btnClose");
    });
    page->specialityGrid(0)->view()->setFocus();
    QTest::keyClick(page->specialityGrid(0)->view(), Qt::Key_Insert);

    // The backup's folder window, left with "Отмена".
    whenShown<app::FolderWindow>([](app::FolderWindow* window) { clickButton(window, "btnClose"); });
    clickCommand(*w, QStringLiteral("MakeBackup"));

    // A restore from nothing, from a damaged archive, from an archive of
    // something else.
    test::TempDir dir;
    exchange::writeArchiveEntry(dir / "dbkmt3.zip", "dbkmt3.mdb", std::string(100000, 'x'), "");
    test::writeText(dir / "damaged.zip", "PK not an archive");
    boxes.fileNames = {qpath(dir / "нет.zip"), qpath(dir / "dbkmt3.zip"), qpath(dir / "damaged.zip")};
    for (int i = 0; i < 3; ++i) clickCommand(*w, QStringLiteral("LoadFromBackup"));
    w->close();
}

// A head institution's clerk whose figures pass: the output files, the
// backup and restore, the merge of a branch's file with the files that
// cannot be read, and sending with every end it can have.
void headWithoutErrors(test::ShownTexts& texts) {
    AppFixture f;
    generate(f, true);
    test::CollectionServer server(kArchivePassword);
    Settings settings;
    settings.serverUrl = server.url();
    auto w = f.openWindow(settings);
    test::MessageBoxWatch boxes(goOn(), &everyBox);

    whenShown<app::FolderWindow>([](app::FolderWindow* window) { clickButton(window, "btnOK"); });
    clickCommand(*w, QStringLiteral("MakeXML"));
    // What changed since that file: nothing; then an archive that is none.
    test::writeText(f.folder.dir / "damaged-output.zip", "PK not an archive");
    whenShown<app::FileChangesWindow>([&](app::FileChangesWindow* window) {
        texts.read(window);
        boxes.fileNames = {qpath(f.folder.dir / "damaged-output.zip")};
        clickButton(window, "PickArchive");
        texts.read(window);
        clickButton(window, "CloseChanges");
    });
    clickCommand(*w, QStringLiteral("CompareWithOutputFile"));
    whenShown<app::FolderWindow>([](app::FolderWindow* window) { clickButton(window, "btnOK"); });
    clickCommand(*w, QStringLiteral("MakeBackup"));
    // A folder that goes away before "OK".
    const auto gone = f.folder.dir / "gone";
    std::filesystem::create_directory(gone);
    whenShown<app::FolderWindow>([&](app::FolderWindow* window) {
        window->selectPath(qpath(gone));
        std::filesystem::remove(gone);
        clickButton(window, "btnOK");
        clickButton(window, "btnClose");
    });
    clickCommand(*w, QStringLiteral("MakeXML"));

    boxes.fileNames = {qpath(f.folder.folder.copyFolder() / "dbkmt3.zip")};
    clickCommand(*w, QStringLiteral("LoadFromBackup"));
    {
        auto other = f.folder.open();  // another copy holds the database
        boxes.fileNames = {qpath(f.folder.folder.copyFolder() / "dbkmt3.zip")};
        clickCommand(*w, QStringLiteral("LoadFromBackup"));
    }

    // Sending: every answer and an error status (before the merge: the
    // branch's figures do not pass the checks).
    for (const std::string answer : {"0", "1", "2", "3", "Приём закрыт 7", "нет кода"}) {
        server.answer(answer);
        clickCommand(*w, QStringLiteral("MakeXMLAndSend"));
    }
    server.answer("Internal Server Error", 500);
    clickCommand(*w, QStringLiteral("MakeXMLAndSend"));
    // The merge: files that cannot be read, then a good one added and put
    // in place of a listed branch.
    BranchArchive archive;
    test::TempDir dir;
    const std::string document = exchange::readArchiveEntry(archive.path, "dbkmt3f.xml", kArchivePassword, 1 << 26);
    exchange::writeArchiveEntry(dir / "password.zip", "dbkmt3f.xml", document, "другой пароль");
    test::writeText(dir / "damaged.zip", "PK not an archive");
    exchange::writeArchiveEntry(dir / "document.zip", "dbkmt3f.xml", "<?xml version=\"1.0\"?>\n<нет", kArchivePassword);
    exchange::writeArchiveEntry(dir / "text.zip", "dbkmt3f.xml", "not a document at all", kArchivePassword);
    exchange::writeArchiveEntry(dir / "head.zip", "dbkmt3f.xml", test::branchDocument("Type_DB 0"), kArchivePassword);
    exchange::writeArchiveEntry(dir / "rows.zip", "dbkmt3f.xml", test::branchDocument("section 99"), kArchivePassword);
    {
        auto db = f.folder.open();
        const std::string base = exchange::createOutputXml(db, dir.path(), 1, false, kArchivePassword);
        std::filesystem::rename(dir / (base + ".zip"), dir / "federal.zip");
    }
    boxes.fileNames = {qpath(dir / "password.zip"), qpath(dir / "damaged.zip"), qpath(dir / "document.zip"),
                       qpath(dir / "text.zip"),     qpath(dir / "federal.zip"), qpath(dir / "head.zip"),
                       qpath(dir / "rows.zip"),     qpath(dir / "нет.zip"),     qpath(archive.path)};
    whenShown<app::MergeWindow>([&](app::MergeWindow* m) {
        auto* bar = m->findChild<QToolBar*>(QStringLiteral("MergeCommandBar"));
        texts.read(m);
        for (std::size_t i = 0, n = boxes.fileNames.size(); i < n; ++i) clickCommand(bar, QStringLiteral("ChooseFile"));
        texts.read(m);
        clickCommand(bar, QStringLiteral("AddDataOU"));
        clickCommand(bar, QStringLiteral("ReloadDataOU"));
        texts.read(m);
        clickCommand(bar, QStringLiteral("Close"));
    });
    clickCommand(*w, QStringLiteral("LoadDataFil"));

    w->close();
}

void sendingFailures(test::ShownTexts&) {
    AppFixture f;
    generate(f, true);
    Settings settings;
    settings.serverUrl = "http://127.0.0.1:" + std::to_string(test::refusedPort()) + "/up.php";
    auto w = f.openWindow(settings);
    test::MessageBoxWatch boxes(goOn(), &everyBox);
    clickCommand(*w, QStringLiteral("MakeXMLAndSend"));  // nobody listens
    w->close();

    test::CollectionServer server(kArchivePassword);
    server.silent();
    settings.serverUrl = server.url();
    auto again = f.openWindow(settings);
    whenShown<QProgressDialog>([&server](QProgressDialog* progress) {
        QTRY_VERIFY(server.uploads() > 0);  // the server holds the upload
        QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
    });
    clickCommand(*again, QStringLiteral("MakeXMLAndSend"));  // stopped
    again->close();
}

// A branch: its file for the head institution; and a new branch's first
// start with its name asked.
void branch(test::ShownTexts& texts) {
    AppFixture f(0, true);
    generate(f, true);
    {
        auto w = f.openWindow();
        test::MessageBoxWatch boxes(goOn(), &everyBox);
        texts.read(w.get());
        whenShown<app::FolderWindow>([](app::FolderWindow* window) { clickButton(window, "btnOK"); });
        clickCommand(*w, QStringLiteral("MakeForMainInst"));
        w->close();
    }
    f.folder.open().execScript("DELETE FROM T_INSTITUTION;");
    test::MessageBoxWatch boxes(goOn(), &everyBox);
    whenShown<app::BranchNameDialog>([](app::BranchNameDialog* d) {
        test::typeText(d->nameEdit(), QStringLiteral("Филиал в Твери"));
        clickButton(d, "Save");
    });
    QPointer<app::MainWindow> w = app::startProgram(f.folder.folder, Settings{});
    if (w) w->close();
}

// Start-up that cannot open the database: another password, no database.
void startFailures(test::ShownTexts&) {
    AppFixture f;
    test::MessageBoxWatch boxes(goOn(), &everyBox);
    Settings other;
    other.databasePassword = "другой";
    QPointer<app::MainWindow> w = app::startProgram(f.folder.folder, other);
    if (w) w->close();
    std::filesystem::remove(f.folder.folder.database());
    w = app::startProgram(f.folder.folder, Settings{});
    if (w) w->close();
}

// Qt's own file dialog as it opens in a window: its texts, its columns and
// a row of a file; then "Отмена".
struct FileDialogSeen {
    QStringList texts;
    QStringList columns;
    QStringList fileRow;
};
void readFileDialog(FileDialogSeen& seen, test::ShownTexts& texts) {
    whenShown<QFileDialog>([&](QFileDialog* d) {
        auto* view = d->findChild<QTreeView*>(QStringLiteral("treeView"));
        // The folder's files come in the background.
        // An empty folder stays empty: its texts are read all the same.
        static_cast<void>(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) > 0; }, 2000));
        test::settle();
        texts.read(d);
        for (auto* l : d->findChildren<QLabel*>()) seen.texts << l->text();
        for (auto* b : d->findChildren<QAbstractButton*>()) seen.texts << b->text() << b->toolTip();
        seen.texts << d->windowTitle();
        const auto* model = view->model();
        for (int c = 0; c < model->columnCount(view->rootIndex()); ++c)
            if (!view->isColumnHidden(c)) seen.columns << model->headerData(c, Qt::Horizontal).toString();
        for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
            const QModelIndex name = model->index(r, 0, view->rootIndex());
            if (!name.data().toString().endsWith(QLatin1String(".zip"))) continue;
            for (int c = 0; c < model->columnCount(view->rootIndex()); ++c)
                seen.fileRow << model->index(r, c, view->rootIndex()).data().toString();
            break;
        }
        QTest::keyClick(d, Qt::Key_Escape);
    });
}

}  // namespace

class RussianTextsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(app::installRussianLocale()); }

    void theLocaleIsRussianWhateverTheSystemSays() {
        // A system in English.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(app::installRussianLocale());
        QCOMPARE(QLocale().language(), QLocale::Russian);
        QCOMPARE(QLocale().toString(1234567.5, 'f', 1), QStringLiteral("1\u00a0234\u00a0567,5"));
        QCOMPARE(QLocale().toString(QDate(2013, 1, 15), QLocale::ShortFormat), QStringLiteral("15.01.2013"));
        // The calendar of a date editor: months and days in Russian.
        QCalendarWidget calendar;
        calendar.setSelectedDate(QDate(2013, 1, 15));
        calendar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&calendar));
        auto* month = calendar.findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        QVERIFY(month != nullptr);
        QCOMPARE(month->text().toLower(), QStringLiteral("январь"));
        const QString monday = calendar.locale().dayName(1, QLocale::ShortFormat);
        QCOMPARE(monday, QStringLiteral("пн"));
        // Qt's own buttons.
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Open"), QStringLiteral("Открыть"));
    }

    // The program's command line answers in Russian on a system in English.
    void theCommandLineOfTheProgramIsRussian() {
        const QString program = QStringLiteral(QT_TESTCASE_BUILDDIR "/../../program/kmt3");
        if (!QFileInfo::exists(program)) QSKIP("the program is not built");
        for (const QStringList& args : {QStringList{QStringLiteral("--help")}, QStringList{QStringLiteral("--x1")},
                                        QStringList{QStringLiteral("--dir")}}) {
            QProcess run;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
            env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            run.setProcessEnvironment(env);
            run.start(program, args);
            QVERIFY(run.waitForFinished(20000));
            const QString out = QString::fromUtf8(run.readAllStandardOutput() + run.readAllStandardError());
            QStringList lines;
            for (const QString& line : out.split(QLatin1Char('\n')))
                if (!line.startsWith(QLatin1String("QStandardPaths:"))) lines << line;  // the platform's own
            QVERIFY2(QRegularExpression(QStringLiteral("[А-Яа-я]")).match(lines.join(QLatin1Char(' '))).hasMatch(),
                     qPrintable(out));
            for (const QString& line : lines)
                QVERIFY2(test::englishWords(line).isEmpty(), qPrintable(line));
        }
    }

    void englishWordsAreFoundAndNamesAreLeftAlone_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("libcurl") << "Сбой: Failed to connect to 127.0.0.1 port 8 after 0 ms: Couldn't connect to server"
                                 << QStringList{"Failed", "to", "connect", "to", "port", "after", "ms", "Couldn",
                                                "connect", "to", "server"};
        QTest::newRow("libxml2") << "Start tag expected, '<' not found" << QStringList{"Start", "tag", "expected", "not", "found"};
        QTest::newRow("a file name") << "Проверьте наличие файла dbkmt3f.zip в папке" << QStringList{};
        QTest::newRow("a filter") << "Архив ZIP (dbkmt3f.zip)" << QStringList{};
        QTest::newRow("a path") << "в папке\r\n/tmp/kmt3/Outputdata" << QStringList{};
        QTest::newRow("an address") << "https://college.example/kmt3 help@college.example" << QStringList{};
        QTest::newRow("keys") << "Для поиска нажмите [Ctrl]+[F], Enter — следующая" << QStringList{};
        QTest::newRow("an option") << "--dir <ПАПКА>" << QStringList{};
        QTest::newRow("kmt3.ini") << "в параметре url раздела [server] файла kmt3.ini (или KMT3_SERVER_URL)"
                                  << QStringList{};
        QTest::newRow("Roman numbers") << "инвалиды I и II групп, выпускники IX классов" << QStringList{};
        QTest::newRow("a mnemonic") << "&Open" << QStringList{"Open"};
        QTest::newRow("markup") << "<b>Форма</b>&nbsp;№" << QStringList{};
        QTest::newRow("a library's detail for support")
            << "Файл не является базой данных программы (file is encrypted or is not a database)" << QStringList{};
        QTest::newRow("a workbook's type as a desktop with LibreOffice names it")
            << "Электронная таблица Microsoft Excel" << QStringList{};
        QTest::newRow("programs and formats named in a Russian sentence")
            << "Откройте книгу в LibreOffice Calc или Microsoft Excel, документ PDF — в Adobe Acrobat"
            << QStringList{};
        QTest::newRow("an English sentence with proper names in it")
            << "Microsoft Excel Worksheet, opened by LibreOffice" << QStringList{"Worksheet", "opened", "by"};
        QTest::newRow("a library's message in parentheses alone")
            << "(file is encrypted or is not a database)"
            << QStringList{"file", "is", "encrypted", "or", "is", "not", "database"};
    }
    void englishWordsAreFoundAndNamesAreLeftAlone() {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QCOMPARE(test::englishWords(text), words);
    }

    // Every window with a file dialog opens Qt's own, in Russian: its
    // buttons, labels, columns, and a file's size, type and date.
    void everyFileDialogSpeaksRussian_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("merge: Выбрать файл") << "merge";
        QTest::newRow("restore: Восстановить резервную копию БД") << "restore";
        QTest::newRow("protocol: Экспорт в текст") << "protocol";
        QTest::newRow("protocol: Экспорт в Excel") << "protocolXlsx";
        QTest::newRow("Сравнить с выходным файлом") << "compare";
        QTest::newRow("preview: PDF") << "ExportPdf";
        QTest::newRow("preview: RTF") << "ExportRtf";
        QTest::newRow("preview: Текст") << "ExportText";
        QTest::newRow("preview: Excel") << "ExportXlsx";
    }
    void everyFileDialogSpeaksRussian() {
        QFETCH(QString, window);
        AppFixture f;
        generate(f, false);
        const test::TestHome home;
        // Files in the folders the dialogs open at, a workbook among them: a
        // desktop with LibreOffice names its type «Электронная таблица
        // Microsoft Excel».
        for (const auto& d : {f.folder.dir.path(), f.folder.folder.copyFolder(), home.documents()}) {
            std::filesystem::create_directories(d);
            test::writeText(d / "dbkmt3f.zip", std::string(1500, 'x'));
            test::writeText(d / "dbkmt3.zip", std::string(1500, 'x'));
            test::writeText(d / fromUtf8("Протокол контроля.xlsx"), std::string(1500, 'x'));
        }
        auto w = f.openWindow();
        app::setDialogs(app::realDialogs());
        test::ShownTexts texts;
        FileDialogSeen seen;
        readFileDialog(seen, texts);
        test::openFileDialogOf(*w, window);

        QVERIFY2(!seen.texts.isEmpty(), "no file dialog");
        for (const QString& e : texts.english()) qWarning().noquote() << "English:" << e;
        QVERIFY(texts.english().isEmpty());
        QVERIFY(seen.texts.contains(QStringLiteral("Отмена")));
        QCOMPARE(seen.columns, (QStringList{QStringLiteral("Имя"), QStringLiteral("Размер"), QStringLiteral("Тип"),
                                            QStringLiteral("Дата изменения")}));
        if (!seen.fileRow.isEmpty()) {
            QCOMPARE(seen.fileRow.value(1), QStringLiteral("1,5 кБ"));
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d{1,2}:\\d\\d$"))
                         .match(seen.fileRow.value(3))
                         .hasMatch(),
                     qPrintable(seen.fileRow.value(3)));
        } else {
            QVERIFY(window.startsWith(QLatin1String("Export")) || window.startsWith(QLatin1String("protocol")));
        }
    }

    // The windows' ways, failures included: no text a user reads holds an
    // English word.
    void everyTextTheWindowsShowIsRussian() {
        test::ShownTexts texts;
        headWithErrors(texts);
        headWithoutErrors(texts);
        sendingFailures(texts);
        branch(texts);
        startFailures(texts);
        const QStringList all = texts.all();
        if (qEnvironmentVariableIsSet("KMT3_SHOW_TEXTS")) qDebug().noquote() << all.join(QLatin1Char('\n'));
        // The ways were gone: their windows and messages were read.
        for (const char* expected :
             {"QMessageBox: Копия выходного файла сформирована и отправлена на сервер.", "QMessageBox: Резервная копия БД восстановлена",
              "QMessageBox: Филиал в Твери добавлен в БД.", "MergeWindow caption: Объединение данных филиала",
              "ClassifierWindow caption", "DetailsWindow caption: Реквизиты", "HelpWindow caption",
              "BranchNameDialog caption", "FolderWindow caption", "AboutBox caption: О программе",
              "ReportPreviewWindow caption", "ReportsWindow caption", "QProgressDialog"})
            QVERIFY2(std::any_of(all.begin(), all.end(),
                                 [&](const QString& t) { return t.startsWith(QString::fromUtf8(expected)); }),
                     expected);
        // Every message box of the ways was painted and stood alone: nothing
        // of a finished operation (a progress) stayed beside it.
        QVERIFY(everyBox.size() >= 30);
        for (const auto& box : everyBox) {
            QVERIFY2(box.painted, qPrintable(box.text));
            QVERIFY2(box.alsoShown.filter(QStringLiteral("QProgressDialog")).isEmpty(), qPrintable(box.text));
        }
        const QStringList english = texts.english();
        for (const QString& e : english) qWarning().noquote() << "English:" << e;
        QVERIFY2(english.isEmpty(), qPrintable(QStringLiteral("%1 texts hold English words").arg(english.size())));
    }
};

QTEST_MAIN(RussianTextsTest)
#include "russian_texts_test.moc"
