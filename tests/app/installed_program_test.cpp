// An installed program (bin/ beside share/kmt3) with a fresh HOME: where it
// works, its first start, its second start, and a first start that fails.

#include "app/entry/built_page.h"
#include "app/entry/data_rows_model.h"
#include "app/entry/section_pages.h"
#include "app/main/first_start_dialog.h"
#include "app/main/main_window.h"
#include "app/main/start.h"
#include "app/widgets/branch_name_dialog.h"
#include "app/widgets/form_grid.h"
#include "app/widgets/institution_selector.h"
#include "app_fixture.h"
#include "core/db/institutions.h"
#include "core/platform/paths.h"
#include "front/program_setup.h"

#include <QAction>
#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <filesystem>
#include <functional>

using namespace kmt3;
namespace fs = std::filesystem;

namespace {

// A tree as the install rules lay it out: bin/ (the executable's folder) and
// share/kmt3 with the database's SQL, the institution list and the templates,
// and a HOME with nothing in it.
struct InstalledTree {
    // Every path of the tree is built under this folder: bin, share/kmt3, home and the folders the
    // tests choose.
    test::TempDir root;
    // The bin folder as text, the form in which resolveProgramFolder takes the executable's
    // folder; test 160 puts files in it to make it the program folder.
    QString binDir;
    // The empty HOME that userFolder is derived from, so the default program folder lands inside
    // the temporary tree.
    fs::path home;

    // The order matters: files are copied first, then HOME is set, then both overrides are
    // cleared, so a resolution without a chosen folder falls through to the default user folder
    // below home.
    InstalledTree() {
        const fs::path data(KMT3_DATA_DIR);
        const fs::path files = root / "share/kmt3";
        fs::create_directories(root / "bin");
        fs::create_directories(files);
        // The SQL folder keeps its name under share/kmt3; test 345 later replaces it to make the
        // database build fail.
        fs::copy(data / "sql", files / "sql");
        fs::copy_file(data / "InfoScriptGenerate.xml", files / "InfoScriptGenerate.xml");
        // The templates are flattened beside the institution list, not kept in a templates folder,
        // because the tests expect share/kmt3/Report.fr3 and share/kmt3/RezultProverka.fr3
        // directly.
        for (const auto& t : fs::directory_iterator(data / "templates")) fs::copy_file(t.path(), files / t.path().filename());
        binDir = QString::fromStdString(toUtf8(root / "bin"));
        home = root / "home";
        fs::create_directories(home);
        // HOME is pointed at the empty home, so the program's user folder and any first-start
        // files stay inside the temporary tree.
        qputenv("HOME", QByteArray::fromStdString(toUtf8(home)));
        // This puts the data variable back to the system-like value, and the next line clears
        // KMT3_HOME. A value left over from an earlier test would otherwise move the program
        // folder away from userFolder().
        resetDataVariable();
        qunsetenv("KMT3_HOME");
    }
    // The variable that names the user's data folder, and the user's folder
    // of the program in it when the variable is as the system sets it.
#ifdef _WIN32
    static constexpr const char* kDataVariable = "LOCALAPPDATA";
    // On Windows the variable is pointed at home/AppData/Local. make_preferred turns the slashes
    // into backslashes, so the text matches the path that userFolder returns when the two are
    // compared.
    void resetDataVariable() const {
        qputenv(kDataVariable, QByteArray::fromStdString(toUtf8((home / "AppData/Local").make_preferred())));
    }
    // This must stay in step with resetDataVariable: the same folder plus kmt3, also with
    // backslashes.
    fs::path userFolder() const { return (home / "AppData/Local/kmt3").make_preferred(); }
#else
    static constexpr const char* kDataVariable = "XDG_DATA_HOME";
    // With XDG_DATA_HOME unset, the XDG base-directory default of ~/.local/share applies, and that
    // is what userFolder spells out below home.
    void resetDataVariable() const { qunsetenv(kDataVariable); }
    fs::path userFolder() const { return home / ".local/share/kmt3"; }
#endif
};

// For its lifetime this object routes the program's messages and file choices to a
// RecordingDialogs, so the tests read them instead of seeing boxes; the destructor hands nullptr
// to setDialogs.
struct Recorder {
    test::RecordingDialogs* dialogs;
    Recorder() {
        auto recorder = std::make_unique<test::RecordingDialogs>();
        // The raw pointer is taken before the move, because the unique_ptr is empty afterwards and
        // ownership passes to setDialogs.
        dialogs = recorder.get();
        app::setDialogs(std::move(recorder));
    }
    ~Recorder() { app::setDialogs(nullptr); }
};

// Types a figure into the first value cell of section 1.1 and leaves it with
// Enter, as the user does.
void typeFirstFigure(app::MainWindow& w, const QString& figure) {
    // Keys reach the focus widget only in the active window, so the test waits until the window is
    // really active before clicking.
    w.activateWindow();  // a window manager's work
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* bar = w.pages()->tabBar();
    // Clicking the tab of page 1 makes section 1.1 the active page that the next line reads.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(w.pages()->indexOf(w.page(1))).center());
    auto* page = qobject_cast<app::BuiltPage*>(w.activePage());
    QVERIFY(page != nullptr);
    auto* view = page->grid()->view();
    // This is row 0, in the column that columnOf gives for 3; test 195 later reads the typed
    // figure back as GR3 of row 1.
    const QModelIndex cell = page->model()->index(0, test::columnOf(*page->model(), 3));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    // The click gives the focus to the view or its editor only after events run, so the test waits
    // for it.
    QTRY_VERIFY(QApplication::focusWidget() != nullptr);
    // Each character is typed alone to whatever widget has the focus at that moment, because the
    // first key may open an editor that takes the focus from the view.
    for (const QChar key : figure) QTest::keyClicks(QApplication::focusWidget(), QString(key));  // where the focus is
    // Return commits the edit; without it the figure would not be stored before Exit.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

}  // namespace

// Each slot builds its own folder and Recorder, so the tests do not depend on one another's files
// or recorded messages.
class InstalledProgramTest : public QObject {
    Q_OBJECT
private slots:
    // For each case the start must return no window, record exactly one error message, and leave
    // no visible main window.
    void aDatabaseThatCannotBeOpenedIsSaidOnceAndNoWindowOpens() {
        // What a start meets: a missing list on a head's first run, a file
        // that is no database of the program.
        struct Case {
            const char* what;
            std::function<void(test::TestFolder&)> spoil;
            // The text is matched with startsWith, so the damaged-database case fixes only the
            // start of its message; the file name that follows it is not checked.
            QString text;  // the text, or its start
        };
        // The first case spoils nothing, because a fresh TestFolder already lacks the list. The
        // second overwrites the database file with 8192 identical bytes, so its length is
        // plausible but its contents are not a database.
        const std::vector<Case> cases = {
            {"no institution list", [](test::TestFolder&) {},
             QStringLiteral("Не найден файл со списком образовательных учреждений\r\n"
                            "Обратитесь к разработчикам программного обеспечения.")},
            {"damaged database",
             [](test::TestFolder& f) { test::writeText(f.folder.database(), std::string(8192, '\x5a')); },
             QStringLiteral("Ошибка подключения к БД - Файл «")},
        };
        for (const auto& c : cases) {
            // The Recorder and the folder are remade on each pass, so the count of one message
            // belongs to this case alone.
            Recorder recorder;
            test::TestFolder f;
            c.spoil(f);
            QVERIFY2(app::startProgram(f.folder, Settings{}) == nullptr, c.what);
            QCOMPARE(recorder.dialogs->shown.size(), std::size_t(1));
            const auto& shown = recorder.dialogs->shown.front();
            QVERIFY2(shown.text.startsWith(c.text), qPrintable(shown.text));
            QCOMPARE(shown.caption, QStringLiteral("Ошибка"));
            QCOMPARE(shown.icon, app::UserDialogs::Icon::Error);
            // A top-level widget passes this check if it is hidden or is not a MainWindow, so only
            // a visible main window fails the case.
            for (QWidget* top : QApplication::topLevelWidgets())
                QVERIFY2(!top->isVisible() || qobject_cast<app::MainWindow*>(top) == nullptr, c.what);
        }
    }

    // Resolution is checked step by step: the default user folder first, then the data variable,
    // then KMT3_HOME over it, then an explicitly chosen folder over both. The institution list and
    // the templates stay in share/kmt3 whichever folder is picked, while the database goes into
    // the program folder.
    void itWorksInTheUsersFolderUnlessAFolderIsChosen() {
        InstalledTree tree;
        const auto folder = front::resolveProgramFolder({}, tree.binDir);
        QCOMPARE(folder.dir, tree.userFolder());
        QCOMPARE(folder.institutionList(), tree.root / "share/kmt3/InfoScriptGenerate.xml");
        QCOMPARE(folder.reportTemplate(), tree.root / "share/kmt3/Report.fr3");
        QCOMPARE(folder.database(), tree.userFolder() / "DBKMT3.mdb");

        // Setting the data variable to root/data yields root/data/kmt3, so the program adds its
        // own folder name to the variable's folder.
        qputenv(InstalledTree::kDataVariable, QByteArray::fromStdString(toUtf8(tree.root / "data")));
        QCOMPARE(front::resolveProgramFolder({}, tree.binDir).dir, tree.root / "data/kmt3");
        // KMT3_HOME is taken as it stands: the result is elsewhere itself, not elsewhere/kmt3, and
        // it wins over the data variable set just above.
        qputenv("KMT3_HOME", QByteArray::fromStdString(toUtf8(tree.root / "elsewhere")));
        QCOMPARE(front::resolveProgramFolder({}, tree.binDir).dir, tree.root / "elsewhere");
        const auto chosen = front::resolveProgramFolder(QString::fromStdString(toUtf8(tree.root / "chosen")), tree.binDir);
        QCOMPARE(chosen.dir, tree.root / "chosen");
        QCOMPARE(chosen.protocolTemplate(), tree.root / "share/kmt3/RezultProverka.fr3");
        // Both overrides are cleared before the portable case, so bin wins only because of the
        // file placed in it.
        tree.resetDataVariable();
        qunsetenv("KMT3_HOME");

        // Files beside the executable make its folder the program folder.
        test::writeText(tree.root / "bin/RezultProverka.fr3", "");
        // The empty file is enough to switch to the portable layout, and the template is then
        // found beside the executable instead of in share.
        const auto portable = front::resolveProgramFolder({}, tree.binDir);
        QCOMPARE(portable.dir, tree.root / "bin");
        QCOMPARE(portable.protocolTemplate(), tree.root / "bin/RezultProverka.fr3");
    }

    void theFirstStartMakesTheFolderAndTheSecondKeepsWhatWasTyped() {
        InstalledTree tree;
        Recorder recorder;
        const auto folder = front::resolveProgramFolder({}, tree.binDir);
        // No program folder exists yet, so startProgram must make it and the database on this
        // first start.
        QVERIFY(!fs::exists(tree.userFolder()));

        // Asked whom for: a head institution, with the sample list.
        test::whenShown<app::FirstStartDialog>([](app::FirstStartDialog* d) {
            QVERIFY(d->findChild<QRadioButton*>(QStringLiteral("Head"))->isChecked());
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("Create")), Qt::LeftButton);
        });
        // QPointer becomes null once Exit deletes the window, which is what the QTRY_VERIFY below
        // waits for.
        QPointer<app::MainWindow> w = app::startProgram(folder, Settings{});
        QVERIFY(w != nullptr);
        QVERIFY2(recorder.dialogs->shown.empty(), qPrintable(recorder.dialogs->texts().join(QLatin1Char('\n'))));
        QVERIFY(fs::exists(tree.userFolder() / "DBKMT3.mdb"));
        // This connection stays open through both starts and is queried again at 195, after the
        // second start.
        const auto db = db::Database::open(folder.database(), test::kPassword);
        QVERIFY(!db::listInstitutions(db).empty());
        // The window and its dialogs carry the program's icon.
        QVERIFY(!w->windowIcon().isNull());
        // Equal cache keys mean the window shows the application's own icon object, not merely
        // some icon.
        QCOMPARE(w->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
        QVERIFY(QApplication::windowIcon().availableSizes().contains(QSize(48, 48)));

        typeFirstFigure(*w, QStringLiteral("1"));  // section 1.1 takes 0 or 1
        w->command(QStringLiteral("Exit"))->trigger();
        QTRY_VERIFY(w.isNull());

        // The second start uses the same folder. No first-start handler is registered again, and
        // the record must stay empty.
        w = app::startProgram(folder, Settings{});
        QVERIFY(w != nullptr);
        QVERIFY(recorder.dialogs->shown.empty());
        // The default of -1 makes a failed query distinguishable from a count of 0; the expected 1
        // is the figure typed before the first Exit.
        QCOMPARE(db.scalarInt("SELECT count(*) FROM T_DATA WHERE ID_SECTION = 1 AND ID_ROW = 1 AND GR3 = 1", -1), 1);
        w->command(QStringLiteral("Exit"))->trigger();
        QTRY_VERIFY(w.isNull());
    }

    // The first start asks whom the program is for: a head institution with
    // the list the clerk received (its name reaches the program), or a
    // branch, whose name is asked next. Cancelled, nothing is made.
    void theFirstStartTakesTheCollegesOwnListOrMakesABranchsDatabase() {
        struct Case {
            const char* name;
            std::function<void(app::FirstStartDialog*)> answer;
            // This is empty for every case but the branch, and 252 and 262 use it both to register
            // the dialog and to expect DatabaseType::Branch.
            std::function<void(app::BranchNameDialog*)> branchName;  // when asked
            QString institution;  // the one the main window shows; empty: none opens
        };
        InstalledTree tree;
        // The list a college received with the program.
        const auto own = tree.root / "Мой список.xml";
        // The list holds a single institution whose ID and PARENT_ID are both 1; its name is what
        // the head case expects the selector to show.
        test::writeText(own, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Institutions><Institution><ID>1</ID>"
                             "<PARENT_ID>1</PARENT_ID><NAME>ГБОУ СПО «Колледж связи № 7»</NAME><OKPO>01234567</OKPO>"
                             "<TER>45</TER></Institution></Institutions>\n");
        const Case cases[] = {
            {"a head institution with its own list",
             [&own](app::FirstStartDialog* d) {
                 // The lambda cannot capture the loop's Recorder, so it reaches the same
                 // RecordingDialogs through app::dialogs(); the queued file name answers the
                 // chooser that ChooseList opens.
                 auto* dialogs = dynamic_cast<test::RecordingDialogs*>(&app::dialogs());
                 dialogs->fileNames.push_back(QString::fromStdString(toUtf8(own)));
                 QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("ChooseList")), Qt::LeftButton);
                 QCOMPARE(d->findChild<QLineEdit*>(QStringLiteral("InstitutionList"))->text(),
                          QString::fromStdString(toUtf8(own)));
                 // The warning about the sample goes with it.
                 QVERIFY(!d->findChild<QLabel*>(QStringLiteral("SampleWarning"))->isVisible());
                 QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("Create")), Qt::LeftButton);
             },
             {},
             QStringLiteral("ГБОУ СПО «Колледж связи № 7»")},
            {"a branch",
             [](app::FirstStartDialog* d) {
                 // Choosing Branch and then Create leads to BranchNameDialog, whose handler is
                 // registered only for this case at 252.
                 QTest::mouseClick(d->findChild<QRadioButton*>(QStringLiteral("Branch")), Qt::LeftButton);
                 QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("Create")), Qt::LeftButton);
             },
             [](app::BranchNameDialog* b) {
                 test::typeText(b->nameEdit(), QStringLiteral("Филиал в Твери"));
                 QTest::mouseClick(b->findChild<QPushButton*>(QStringLiteral("Save")), Qt::LeftButton);
             },
             QStringLiteral("Филиал в Твери")},
            {"cancelled",
             [](app::FirstStartDialog* d) {
                 QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("Cancel")), Qt::LeftButton);
             },
             {},
             QString()},
        };
        for (const Case& c : cases) {
            Recorder recorder;
            // Removing the user folder, which may be missing on the first pass, makes every case a
            // first start.
            fs::remove_all(tree.userFolder());
            const auto folder = front::resolveProgramFolder({}, tree.binDir);
            test::whenShown<app::FirstStartDialog>(c.answer);
            if (c.branchName) test::whenShown<app::BranchNameDialog>(c.branchName);
            QPointer<app::MainWindow> w = app::startProgram(folder, Settings{});
            QVERIFY2(recorder.dialogs->shown.empty(), qPrintable(recorder.dialogs->texts().join(QLatin1Char('\n'))));
            if (c.institution.isEmpty()) {
                QVERIFY2(w == nullptr, c.name);
                // After Cancel, no database file may exist, so the next start would ask again.
                QVERIFY2(!fs::exists(folder.database()), c.name);
                continue;
            }
            QVERIFY2(w != nullptr, c.name);
            QCOMPARE(QString::fromStdString(w->selector()->current()->name), c.institution);
            // Only the case that names a branch expects a branch database; all others expect a
            // head database.
            QCOMPARE(w->databaseType(), c.branchName ? db::DatabaseType::Branch : db::DatabaseType::Head);
            w->command(QStringLiteral("Exit"))->trigger();
            QTRY_VERIFY(w.isNull());
        }
    }

    // A clerk who clicks through the first start with the sample is told
    // plainly what the sample gives; the list received later is loaded
    // from "Сервис": the head's name and codes come from it, the figure
    // typed meanwhile stays; a list of another institution is refused then.
    void theSampleIsSaidToBeOneAndTheOwnListIsLoadedLaterKeepingTheFigures() {
        InstalledTree tree;
        Recorder recorder;
        const auto folder = front::resolveProgramFolder({}, tree.binDir);
        test::whenShown<app::FirstStartDialog>([](app::FirstStartDialog* d) {
            auto* warning = d->findChild<QLabel*>(QStringLiteral("SampleWarning"));
            QVERIFY(warning->isVisible());
            QVERIFY2(warning->text().startsWith(QStringLiteral("Образец — только пример, а не список вашего учреждения: "
                                                               "с ним учреждение будет называться «Образовательное "
                                                               "учреждение»")),
                     qPrintable(warning->text()));
            QVERIFY(warning->text().contains(QStringLiteral("«Сервис» → «Загрузить список учреждений…»")));
            QVERIFY(d->findChild<QLabel*>(QStringLiteral("ListHint"))->text().contains(QStringLiteral("полученный вместе с программой")));
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("Create")), Qt::LeftButton);
        });
        QPointer<app::MainWindow> w = app::startProgram(folder, Settings{});
        QVERIFY(w != nullptr);
        // With the sample list, the single head institution carries the generic name that the
        // dialog's warning announced.
        QCOMPARE(QString::fromStdString(w->selector()->current()->name), QStringLiteral("Образовательное учреждение"));
        typeFirstFigure(*w, QStringLiteral("1"));

        const auto own = tree.root / "Мой список.xml";
        // The loaded list's institution has ID 5, while the figure was typed under the sample's
        // institution.
        test::writeText(own, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Institutions><Institution><ID>5</ID>"
                             "<PARENT_ID>5</PARENT_ID><NAME>ГБОУ СПО «Колледж связи № 7»</NAME><OKPO>01234567</OKPO>"
                             "<TER>45</TER></Institution></Institutions>\n");
        // The assignment replaces the queued answers, so the chooser that the command opens
        // returns this file.
        recorder.dialogs->fileNames = {QString::fromStdString(toUtf8(own))};
        test::clickCommand(*w, QStringLiteral("LoadInstitutionList"));
        // The whole text is compared: the file name, the new and the former name, and the note
        // that the figures were kept, all joined by CRLF.
        QCOMPARE(recorder.dialogs->texts().join(QLatin1Char('\n')),
                 QStringLiteral("Реквизиты головного учреждения загружены из списка «%1».\r\nНаименование: «ГБОУ СПО "
                                "«Колледж связи № 7»» (было «Образовательное учреждение»).\r\nВсе введённые цифры "
                                "сохранены.")
                     .arg(QString::fromStdString(toUtf8(own))));
        QCOMPARE(QString::fromStdString(w->selector()->current()->name), QStringLiteral("ГБОУ СПО «Колледж связи № 7»"));
        const auto db = db::Database::open(folder.database(), test::kPassword);
        // The check still asks for ID = 1, although the list said 5, so the typed row stays where
        // it was.
        QCOMPARE(db.scalarInt("SELECT count(*) FROM T_DATA WHERE ID = 1 AND ID_SECTION = 1 AND ID_ROW = 1 AND GR3 = 1", -1), 1);

        // Another college's list, by mistake.
        const auto other = tree.root / "Чужой список.xml";
        test::writeText(other, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<L><I><ID>1</ID><PARENT_ID>1</PARENT_ID>"
                               "<NAME>Лицей № 2</NAME><OKPO>76543210</OKPO></I></L>\n");
        // Clearing the record makes the count of one below belong to this refused load only.
        recorder.dialogs->shown.clear();
        recorder.dialogs->fileNames = {QString::fromStdString(toUtf8(other))};
        test::clickCommand(*w, QStringLiteral("LoadInstitutionList"));
        QCOMPARE(recorder.dialogs->shown.size(), std::size_t{1});
        QVERIFY2(recorder.dialogs->shown.front().text.contains(QStringLiteral("описывает другое учреждение")),
                 qPrintable(recorder.dialogs->shown.front().text));
        QCOMPARE(recorder.dialogs->shown.front().caption, QStringLiteral("Ошибка"));
        // After the refusal, the name loaded earlier is still the current one.
        QCOMPARE(QString::fromStdString(w->selector()->current()->name), QStringLiteral("ГБОУ СПО «Колледж связи № 7»"));
        w->command(QStringLiteral("Exit"))->trigger();
        QTRY_VERIFY(w.isNull());
    }

    // Two failures are checked: a file standing where the folder should be, and SQL that cannot
    // build the database.
    void aFirstStartThatFailsSaysWhichFolderItTried() {
        InstalledTree tree;
        Recorder recorder;
        // A file where the folder should be.
        fs::create_directories(tree.userFolder().parent_path());
        // Creating the parent first lets the empty file be written at userFolder's path, so making
        // the folder there fails.
        test::writeText(tree.userFolder(), "");
        const auto folder = front::resolveProgramFolder({}, tree.binDir);
        const auto create = [](app::FirstStartDialog* d) {
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("Create")), Qt::LeftButton);
        };
        test::whenShown<app::FirstStartDialog>(create);
        QVERIFY(app::startProgram(folder, Settings{}) == nullptr);
        QCOMPARE(recorder.dialogs->shown.size(), std::size_t(1));
        const auto& shown = recorder.dialogs->shown.front();
        QCOMPARE(shown.caption, QStringLiteral("Ошибка"));
        // The message must name the exact folder that was tried, in «», followed by the reason.
        QVERIFY2(shown.text.startsWith(QStringLiteral("Не удалось подготовить рабочую папку программы «") +
                                       QString::fromStdString(toUtf8(tree.userFolder())) + QStringLiteral("»: ")),
                 qPrintable(shown.text));

        // A database that cannot be built leaves nothing behind that a next
        // start would take for one.
        fs::remove(tree.userFolder());
        // The SQL folder is swapped for one with a single invalid schema file, so the folder can
        // be made but the database build fails.
        fs::remove_all(tree.root / "share/kmt3/sql");
        fs::create_directories(tree.root / "share/kmt3/sql");
        test::writeText(tree.root / "share/kmt3/sql/00_schema.sql", "CREATE TABLE broken (;");
        recorder.dialogs->shown.clear();
        // The handler is registered again for the second start.
        test::whenShown<app::FirstStartDialog>(create);
        QVERIFY(app::startProgram(folder, Settings{}) == nullptr);
        QCOMPARE(recorder.dialogs->shown.size(), std::size_t(1));
        // The folder is made but holds nothing, so no partly built database remains for the next
        // start to open.
        QVERIFY(fs::is_directory(tree.userFolder()));
        QVERIFY(fs::is_empty(tree.userFolder()));
    }
};

// QTEST_MAIN creates the application object that the widgets and windows need, and then runs each
// private slot in turn.
QTEST_MAIN(InstalledProgramTest)
#include "installed_program_test.moc"
