// The output commands as the user runs them: the command, the gate, the
// folder window, "OK", the message, the folder opened; and sending a copy to
// a collection server standing in on 127.0.0.1.

#include "app/checks/protocol_panel.h"
#include "app/exchange/folder_window.h"
#include "app/reports/about_box.h"
#include "app/main/main_window.h"
#include "app/main/start.h"
#include "app_fixture.h"
#include "core/datagen/datagen.h"
#include "core/db/institutions.h"
#include "core/exchange/archive.h"
#include "core/exchange/output_reader.h"
#include "core/platform/paths.h"
#include "fixtures/collection_server.h"
#include "front/program_setup.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QDir>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace kmt3;
using test::AppFixture;
using test::whenShown;

namespace {

// Figures that pass every control ratio, for the head and its branches.
void consistentFigures(AppFixture& f) {
    // The database handle goes out of scope when the function returns, before the caller opens the
    // window.
    auto db = f.folder.open();
    datagen::GenOptions o;
    o.consistent = true;
    // Two specialities are generated with consistent figures, so the control gate lets the output
    // commands through.
    o.specialities = 2;
    datagen::generateData(db, o);
}

// Converts through UTF-8, so paths with Cyrillic names compare equal to the program's own text.
QString path(const std::filesystem::path& p) { return QString::fromStdString(toUtf8(p)); }

// Finds the button by object name among the window's children.
void clickButton(QWidget* window, const char* name) {
    QTest::mouseClick(window->findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
}

// Whether a window of the class shows from start() on.
class ShowWatch : public QObject {
public:
    // Only the pointer is kept, so the name must outlive the watch; a className() string from a
    // static meta-object does.
    explicit ShowWatch(const char* className) : className_(className) {}
    // Removes the filter, so the application holds no filter pointing at a destroyed watch.
    ~ShowWatch() override { qApp->removeEventFilter(this); }
    // Nothing is recorded before start(), so a window shown earlier does not count.
    void start() { qApp->installEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // inherits() walks the meta-object chain, so subclasses of the class count too. Returning
        // false lets every event go on to its target.
        if (event->type() == QEvent::Show && watched->isWidgetType() && watched->inherits(className_)) seen = true;
        return false;
    }

private:
    const char* className_;
};

}  // namespace

class OutputTest : public QObject {
    Q_OBJECT
private slots:
    void theFederalFileGoesIntoTheFolderChosen() {
        AppFixture f;
        consistentFigures(f);
        auto w = f.openWindow();
        const auto outputData = f.folder.folder.outputDataFolder();
        QString caption, chosen;
        // Title and chosen line are captured while the window is open, then "OK" is pressed.
        whenShown<app::FolderWindow>([&](app::FolderWindow* window) {
            caption = window->windowTitle();
            chosen = window->chosenLine()->text();
            clickButton(window, "btnOK");
        });
        // The checks right after rely on trigger returning only once the folder window, the
        // writing and the message are done.
        w->command(QStringLiteral("MakeXML"))->trigger();
        QCOMPARE(caption, QStringLiteral("Папка для выходного файла для Центрстат"));
        QCOMPARE(chosen, QStringLiteral("Папка: ") + path(outputData));  // the default folder, created and selected

        const auto& shown = f.dialogs->shown;
        // Exactly one message is recorded for the whole command.
        QCOMPARE(shown.size(), std::size_t{1});
        // The message breaks lines with "\r\n" and ends with the folder's path.
        QVERIFY(shown.back().text.startsWith(QStringLiteral("Данные для Центрстат сформированы.\r\nПроверьте наличие файла ")));
        QVERIFY(shown.back().text.endsWith(QStringLiteral(".zip в папке\r\n") + path(outputData)));
        QCOMPARE(shown.back().caption, QStringLiteral("Сообщение"));
        // The one opened URL is the output folder, compared in native separators.
        QCOMPARE(f.dialogs->opened.size(), std::size_t{1});
        QCOMPARE(QDir::toNativeSeparators(f.dialogs->opened.front().toLocalFile()), path(outputData));

        std::vector<std::filesystem::path> archives;
        // The folder holds exactly one file, the archive just written.
        for (const auto& e : std::filesystem::directory_iterator(outputData)) archives.push_back(e.path());
        QCOMPARE(archives.size(), std::size_t{1});
        // The archive is read with the default settings' password, accepting any output file kind.
        const auto tables = exchange::readOutputArchive(archives.front(), Settings{}.archivePassword,
                                                        exchange::ReadMode::AnyOutputFile);
        QVERIFY(tables.federal);
        QCOMPARE(tables.MemTable_OU_FROM_XML.size(), std::size_t{3});  // the head and both branches
    }

    // "Создать папку" makes a folder in the one selected, to be named there;
    // the next time the window opens on the folder chosen last.
    void aNewFolderIsMadeAndTheNextChoiceStartsThere() {
        AppFixture f;
        auto w = f.openWindow();
        QString second;
        whenShown<app::FolderWindow>([&](app::FolderWindow* window) {
            QCOMPARE(window->windowTitle(), QStringLiteral("Папка для резервной копии БД"));
            QApplication::setActiveWindow(window);  // a window manager's work
            clickButton(window, "btnNewFolder");
            // Ctrl+A selects the default name in the new folder's editor, so the typed name
            // replaces it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            test::typeText(QApplication::focusWidget(), QStringLiteral("Флешка"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // Waits up to 2000 ms for the selection to follow the renamed folder.
            QTRY_COMPARE_WITH_TIMEOUT(window->selectedPath(), path(f.folder.folder.copyFolder() / u8"Флешка"), 2000);
            clickButton(window, "btnOK");
        });
        w->command(QStringLiteral("MakeBackup"))->trigger();
        // The backup is written as dbkmt3.zip in the folder just made.
        QVERIFY(std::filesystem::exists(f.folder.folder.copyFolder() / u8"Флешка" / "dbkmt3.zip"));
        whenShown<app::FolderWindow>([&](app::FolderWindow* window) {
            // The second window's starting selection is recorded, then it is closed without
            // writing.
            second = window->selectedPath();
            clickButton(window, "btnClose");
        });
        w->command(QStringLiteral("MakeBackup"))->trigger();
        QCOMPARE(second, path(f.folder.folder.copyFolder() / u8"Флешка"));
    }

    // Every use of the folder window says in a line, whole and in view, what
    // "OK" will write into the folder chosen.
    void theFolderWindowSaysWhatItWrites_data() {
        // Each row gives a command, whether the fixture is a branch, and the line the window must
        // show.
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("branch");
        QTest::addColumn<QString>("line");
        QTest::newRow("the file for the federal body")
            << "MakeXML" << false << "В выбранную папку будет записан файл 12345678_%1.zip с данными для Центрстат.";
        QTest::newRow("the file for the head institution")
            << "MakeForMainInst" << true
            << "В выбранную папку будет записан файл dbkmt3f.zip с данными для головного образовательного учреждения.";
        QTest::newRow("the backup") << "MakeBackup" << false
                                    << "В выбранную папку будет записана резервная копия БД — файл dbkmt3.zip (предыдущая копия сохранится рядом "
                                       "под именем с датой).";
    }
    void theFolderWindowSaysWhatItWrites() {
        QFETCH(QString, command);
        QFETCH(bool, branch);
        QFETCH(QString, line);
        AppFixture f(2, branch);
        consistentFigures(f);
        // Rows where ID equals PARENT_ID get OKPO 12345678, the number that starts the federal
        // archive's name.
        f.folder.open().exec("UPDATE T_INSTITUTION SET OKPO = '12345678' WHERE ID = PARENT_ID");
        auto w = f.openWindow();
        QString shown;
        bool whole = false;
        whenShown<app::FolderWindow>([&](app::FolderWindow* window) {
            // Lets the layout settle before the label's size is measured.
            test::settle();
            auto* label = window->writtenLine();
            // A hidden label counts as showing nothing.
            shown = label->isVisible() ? label->text() : QString();
            // The label is whole when its height is at least what heightForWidth needs at its
            // width, so no wrapped line is cut off, and when it lies within the window.
            whole = label->height() >= label->heightForWidth(label->width()) &&
                    window->rect().contains(label->geometry());
            clickButton(window, "btnClose");
        });
        test::clickCommand(*w, command);
        QVERIFY(whole);
        if (line.contains(QLatin1String("%1"))) {
            // The name of the archive: OKPO, OKUD, the date, the year.
            QVERIFY2(shown.startsWith(line.section(QLatin1String("%1"), 0, 0)), qPrintable(shown));
            QVERIFY2(shown.endsWith(line.section(QLatin1String("%1"), 1)), qPrintable(shown));
        } else {
            QCOMPARE(shown, line);
        }
    }

    void aFailedWriteKeepsTheFolderWindowOpen() {
        AppFixture f;
        consistentFigures(f);
        auto w = f.openWindow();
        // The folder is created so that it can be selected, then removed before "OK".
        const auto gone = f.folder.dir / "gone";
        std::filesystem::create_directory(gone);
        bool stayed = false;
        whenShown<app::FolderWindow>([&](app::FolderWindow* window) {
            window->selectPath(path(gone));
            std::filesystem::remove(gone);  // the folder goes away before "OK"
            clickButton(window, "btnOK");
            // Read right after the click: a failed write leaves the window open for another
            // choice.
            stayed = window->isVisible();
            clickButton(window, "btnClose");
        });
        w->command(QStringLiteral("MakeXML"))->trigger();
        QVERIFY(stayed);
        // One message, captioned "Ошибка", and nothing opened.
        QCOMPARE(f.dialogs->shown.size(), std::size_t{1});
        QCOMPARE(f.dialogs->shown.front().caption, QStringLiteral("Ошибка"));
        QVERIFY(f.dialogs->opened.empty());
    }

    void aRefusingGateOpensNoFolderWindow() {
        AppFixture f;
        {
            auto db = f.folder.open();
            datagen::GenOptions o;  // random figures violate the ratios
            datagen::generateData(db, o);
        }
        auto w = f.openWindow();
        w->command(QStringLiteral("MakeXML"))->trigger();
        // This message puts "\n\r" between its lines, and the text is compared exactly.
        QCOMPARE(f.dialogs->texts().front(),
                 QStringLiteral("Данные для Центрстат не формируются.\n\rНаличие ошибок в протоколе контроля."));
        // The gate refuses before anything is made, so the output folder is never created.
        QVERIFY(!std::filesystem::exists(f.folder.folder.outputDataFolder()));
    }

    void aBranchWritesItsFileForTheHeadInstitution() {
        AppFixture f(0, true);
        consistentFigures(f);
        auto w = f.openWindow();
        // A branch's window does not show the output menu.
        QVERIFY(!w->command(QStringLiteral("OutputMenu"))->isVisible());
        whenShown<app::FolderWindow>([&](app::FolderWindow* window) { clickButton(window, "btnOK"); });
        w->command(QStringLiteral("MakeForMainInst"))->trigger();
        // With "OK" on the default folder, the file lands in the submit folder as dbkmt3f.zip.
        const auto archive = f.folder.folder.submitDataFolder() / "dbkmt3f.zip";
        QVERIFY(std::filesystem::exists(archive));
        QVERIFY(f.dialogs->texts().back().startsWith(
            QStringLiteral("Данные для головного образовательного учреждения сформированы.\r\nПроверьте наличие "
                           "файла dbkmt3f.zip в папке\r\n")));
        // The branch's archive holds one institution row.
        QCOMPARE(exchange::readOutputArchive(archive, Settings{}.archivePassword).MemTable_OU_FROM_XML.size(),
                 std::size_t{1});
    }

    void aCopyIsSentAndTheServersAnswerShown() {
        AppFixture f;
        consistentFigures(f);
        test::CollectionServer server(Settings{}.archivePassword);
        Settings settings;
        settings.serverUrl = server.url();
        auto w = f.openWindow(settings);
        struct Case {
            std::string answer;
            QString text;
            QString caption;
        };
        // "OK 0" is a success and "3" an error with its own text; any other answer is shown as it
        // stands with an empty caption.
        const Case cases[] = {
            {"OK 0", QStringLiteral("Копия выходного файла сформирована и отправлена на сервер."), QStringLiteral("Сообщение")},
            {"3", QStringLiteral("Ошибка при отправке копии выходного файла на сервер.\n\rСбор информации по форме завершен."),
             QStringLiteral("Ошибка")},
            {"Приём закрыт до 1 марта 7", QStringLiteral("Приём закрыт до 1 марта 7"), QString()},
        };
        // The same window sends three times; the recorded messages are cleared each time so that
        // exactly one belongs to each send.
        for (const auto& c : cases) {
            server.answer(c.answer);
            f.dialogs->shown.clear();
            w->command(QStringLiteral("MakeXMLAndSend"))->trigger();
            QCOMPARE(f.dialogs->shown.size(), std::size_t{1});
            QCOMPARE(f.dialogs->shown.back().text, c.text);
            QCOMPARE(f.dialogs->shown.back().caption, c.caption);
        }
        // The last upload carries id "1" and three institutions, the head and both branches, and
        // its file stays in the send folder.
        const auto upload = server.last();
        QVERIFY(upload.has_value());
        QCOMPARE(upload->id, std::optional<std::string>("1"));
        QCOMPARE(upload->institutions, 3);
        QVERIFY(std::filesystem::exists(f.folder.folder.sendDataFolder() / upload->fileName));
    }

    void withoutAServerAddressNothingIsWrittenOrSent() {
        AppFixture f;
        consistentFigures(f);
        auto w = f.openWindow();
        // The fixture's settings have no server address.
        w->command(QStringLiteral("MakeXMLAndSend"))->trigger();
        QCOMPARE(f.dialogs->shown.size(), std::size_t{1});
        // The message names kmt3.ini, where the address is set.
        QVERIFY(f.dialogs->texts().front().contains(QStringLiteral("kmt3.ini")));
        // Nothing was written, so the send folder was never created.
        QVERIFY(!std::filesystem::exists(f.folder.folder.sendDataFolder()));
    }

    // Whatever ends the sending, the user meets one painted box that says
    // how, with no progress window left beside or after it; "Отмена" takes
    // the progress away at once.
    void everyEndOfASendingShowsOneBoxAndNoProgress_data() {
        // Other values than these four leave the server in its default behaviour.
        QTest::addColumn<QString>("how");  // "answer", "status 500", "cancel", "no server"
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        const QString sendError = QStringLiteral("Ошибка при отправке копии выходного файла на сервер.\n\r");
        QTest::newRow("0: taken") << "answer" << "0"
                                  << "Копия выходного файла сформирована и отправлена на сервер." << "Сообщение";
        QTest::newRow("3: collection ended") << "answer" << "3" << sendError + "Сбор информации по форме завершен."
                                             << "Ошибка";
        QTest::newRow("7: the answer itself") << "answer" << "Приём закрыт до 1 марта 7"
                                              << "Приём закрыт до 1 марта 7" << "";
        QTest::newRow("HTTP 500") << "status 500" << "" << sendError + "Сервер ответил ошибкой HTTP 500."
                                  << "Ошибка";
        QTest::newRow("slow, cancelled") << "cancel" << ""
                                         << "Отправка копии выходного файла на сервер прервана." << "Сообщение";
        QTest::newRow("nobody listens") << "no server" << "" << sendError + "Сбой соединения с сервером" << "Ошибка";
    }
    void everyEndOfASendingShowsOneBoxAndNoProgress() {
        QFETCH(QString, how);
        QFETCH(QString, answer);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        AppFixture f;
        consistentFigures(f);
        test::CollectionServer server(Settings{}.archivePassword);
        Settings settings;
        settings.serverUrl = how == QLatin1String("no server")
                                 ? "http://127.0.0.1:" + std::to_string(test::refusedPort()) + "/up.php"
                                 : server.url();
        // Each kind sets how the server behaves: a given answer, status 500, or holding the upload
        // without answering.
        if (how == QLatin1String("answer")) server.answer(answer.toStdString());
        if (how == QLatin1String("status 500")) server.answer("Internal Server Error", 500);
        if (how == QLatin1String("cancel")) server.silent();
        auto w = f.openWindow(settings);
        // Records real message boxes as they show, since this test checks what is painted.
        test::MessageBoxWatch boxes;

        const bool cancelled = how == QLatin1String("cancel");
        bool goneAtOnce = false;
        // Whether a progress shows again once cancelled (while the upload stops).
        ShowWatch again(QProgressDialog::staticMetaObject.className());
        if (cancelled)
            whenShown<QProgressDialog>([&](QProgressDialog* progress) {
                QCOMPARE(progress->windowTitle(), QStringLiteral("Сообщение"));
                // Waits until the upload reaches the server, so the cancel interrupts a sending in
                // flight.
                QTRY_VERIFY(server.uploads() > 0);  // the server holds the upload
                auto* cancel = progress->findChild<QPushButton*>();
                QCOMPARE(cancel->text(), QStringLiteral("Отмена"));
                QTest::mouseClick(cancel, Qt::LeftButton);
                // Read right after the click without processing events: the progress must be gone
                // at once.
                goneAtOnce = !progress->isVisible();
                again.start();
            });
        test::clickCommand(*w, QStringLiteral("MakeXMLAndSend"));
        if (cancelled) {
            QVERIFY(goneAtOnce);
            QVERIFY(!again.seen);
        }

        // Exactly one box for every way a sending ends.
        QCOMPARE(boxes.seen.size(), std::size_t{1});
        const auto& box = boxes.seen.front();
        // For "no server" only the start is compared. Each "\n\r" of the expected text is reduced
        // to "\n" before comparing.
        if (how == QLatin1String("no server"))
            QVERIFY2(box.text.startsWith(QString(text).replace(QLatin1String("\n\r"), QLatin1String("\n"))),
                     qPrintable(box.text));
        else
            QCOMPARE(box.text, QString(text).replace(QLatin1String("\n\r"), QLatin1String("\n")));
        QCOMPARE(box.title, caption);
        QVERIFY(box.painted);
        // No other window showed alongside the box.
        QVERIFY2(box.alsoShown.isEmpty(), qPrintable(box.alsoShown.join(QLatin1String(", "))));
        // No visible text in the box mentions an interruption in progress.
        for (const QString& t : box.visibleTexts) QVERIFY2(!t.contains(QStringLiteral("прерывается")), qPrintable(t));
        // Nothing of the sending stays once the box is answered.
        test::settle();
        // After settling, only the main window remains visible.
        for (QWidget* window : QApplication::topLevelWidgets())
            QVERIFY2(!window->isVisible() || window == w.get(), window->metaObject()->className());
        QCOMPARE(boxes.seen.size(), std::size_t{1});
    }

    // A setting a message asks the clerk to change in kmt3.ini counts as soon
    // as the file says it, without a restart: the program reads kmt3.ini
    // again when a command uses it. A file that became unusable meanwhile is
    // said so, never taken for the defaults.
    void whatAMessageAsksToChangeInTheSettingsCountsWithoutARestart() {
        struct Case {
            const char* name;
            std::string before;  // kmt3.ini when the command is first given; empty: none
            QString message;     // what the first try says (its start)
            std::string after;   // kmt3.ini as the clerk then writes it (%URL% the server's address)
            std::function<void(AppFixture&, app::MainWindow&)> command;
            std::function<bool(AppFixture&, test::CollectionServer&)> done;
        };
        // send runs the command; sent holds when exactly one upload reached the server.
        const auto send = [](AppFixture&, app::MainWindow& w) { test::clickCommand(w, QStringLiteral("MakeXMLAndSend")); };
        const auto sent = [](AppFixture&, test::CollectionServer& server) { return server.uploads() == 1; };
        // "OK" is pressed, and if the write failed and the window stayed open, "Close" ends the
        // command.
        const auto federalFile = [](AppFixture&, app::MainWindow& w) {
            // A file that cannot be written keeps the folder window for another try.
            whenShown<app::FolderWindow>([](app::FolderWindow* window) {
                clickButton(window, "btnOK");
                if (window->isVisible()) clickButton(window, "btnClose");
            });
            test::clickCommand(w, QStringLiteral("MakeXML"));
        };
        // The branch archive's name is queued as the file dialog's answer before the merge
        // window's two commands run.
        const auto chooseBranchFile = [](AppFixture& f, app::MainWindow& w) {
            const test::BranchArchive archive;
            f.dialogs->fileNames = {archive.name()};
            test::useMergeWindow(w, {QStringLiteral("ChooseFile"), QStringLiteral("AddDataOU")});
        };
        const QString emptyPassword = QString::fromUtf8(exchange::kEmptyArchivePasswordMessage.data());
        // With consistent figures there are three institutions, so the branch file's case is done
        // at 4. The third case's empty after text removes kmt3.ini, so the defaults apply.
        const Case cases[] = {
            {"the server's address", "", QStringLiteral("Не задан адрес сервера"), "[server]\nurl=%URL%\n", send, sent},
            {"a proxy without its port", "[server]\nurl=%URL%\n[proxy]\nserver=127.0.0.1\n",
             QStringLiteral("Не указан порт прокси-сервера"), "[server]\nurl=%URL%\n", send, sent},
            {"the archive password of the federal file", "[archive]\npassword=\n", emptyPassword, "", federalFile,
             [](AppFixture& f, test::CollectionServer&) {
                 return !std::filesystem::is_empty(f.folder.folder.outputDataFolder());
             }},
            {"the archive password of a branch's file", "[archive]\npassword=\n", emptyPassword,
             "[archive]\npassword=qmvtalro,sekgnuzpw586\n", chooseBranchFile,
             [](AppFixture& f, test::CollectionServer&) { return db::institutionCount(f.folder.open()) == 4; }},
        };
        for (const Case& c : cases) {
            AppFixture f;
            consistentFigures(f);
            test::CollectionServer server(Settings{}.archivePassword);
            const auto ini = f.folder.folder.settingsFile();
            const auto write = [&](std::string text) {
                // Replaces every "%URL%", 5 characters long, with the server's address.
                for (std::size_t at; (at = text.find("%URL%")) != std::string::npos;) text.replace(at, 5, server.url());
                // Empty text removes the file, so the program runs with no kmt3.ini.
                if (text.empty())
                    std::filesystem::remove(ini);
                else
                    test::writeText(ini, text);
            };
            write(c.before);
            // Started as the program starts: the settings read, and read again for each command.
            const ProgramFolder folder = f.folder.folder;
            // Settings are read at start, and the function given reads them again for each
            // command.
            QPointer<app::MainWindow> w =
                app::startProgram(folder, front::loadSettings(folder), [folder] { return front::loadSettings(folder); });
            QVERIFY2(w != nullptr, c.name);
            c.command(f, *w);
            QVERIFY2(!f.dialogs->shown.empty() && f.dialogs->shown.back().text.startsWith(c.message),
                     qPrintable(f.dialogs->texts().join(QLatin1Char('\n'))));
            // The first try must not have finished the work.
            QVERIFY2(!c.done(f, server), c.name);
            // The file is rewritten under the running window, and the same command now succeeds
            // without a restart.
            write(c.after);
            c.command(f, *w);
            QVERIFY2(c.done(f, server), qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(c.name), f.dialogs->texts().join(QLatin1Char('\n')))));

            // The file spoilt meanwhile: said, naming it; nothing is sent with the defaults.
            test::writeText(ini, "не параметр\n");
            const auto uploads = server.uploads();
            test::clickCommand(*w, QStringLiteral("MakeXMLAndSend"));
            QVERIFY2(f.dialogs->shown.back().text.contains(QStringLiteral("kmt3.ini")), qPrintable(f.dialogs->shown.back().text));
            // The server's upload count is unchanged.
            QCOMPARE(server.uploads(), uploads);
            // The window is closed before the next case's fixture.
            w->close();
        }
    }

    // Every folder the program makes in its folder is its user's alone
    // (rwx------) whatever the umask, as the program folder is: the default
    // folders of the output files, of the backup and of the copy sent, and a
    // folder made with "Создать папку" in the folder window.
    void everyFolderTheProgramMakesIsItsUsersAlone() {
#ifdef _WIN32
        QSKIP("the user's own profile keeps the folders on Windows");
#else
        struct Case {
            const char* name;
            const char* command;
            bool branch;
            std::function<std::filesystem::path(const ProgramFolder&)> folder;
            bool newFolder = false;
        };
        const Case cases[] = {
            {"Outputdata", "MakeXML", false, [](const ProgramFolder& p) { return p.outputDataFolder(); }},
            {"SubmitData", "MakeForMainInst", true, [](const ProgramFolder& p) { return p.submitDataFolder(); }},
            {"Copy", "MakeBackup", false, [](const ProgramFolder& p) { return p.copyFolder(); }},
            {"SendData", "MakeXMLAndSend", false, [](const ProgramFolder& p) { return p.sendDataFolder(); }},
            {"a new folder in Copy", "MakeBackup", false,
             [](const ProgramFolder& p) { return p.copyFolder() / u8"Новая папка"; }, true},
        };
        // With umask 022 a plain folder would get rwxr-xr-x, so owner_all alone proves the program
        // sets the mode itself; the old umask is restored after the loop.
        const mode_t umaskBefore = ::umask(022);
        for (const Case& c : cases) {
            AppFixture f(2, c.branch);
            consistentFigures(f);
            test::CollectionServer server(Settings{}.archivePassword);
            Settings settings;
            settings.serverUrl = server.url();
            auto w = f.openWindow(settings);
            // The copy sent goes without a folder window.
            if (c.folder(f.folder.folder) != f.folder.folder.sendDataFolder())
                whenShown<app::FolderWindow>([&](app::FolderWindow* window) {
                    if (c.newFolder) {
                        QApplication::setActiveWindow(window);
                        clickButton(window, "btnNewFolder");
                        // Return accepts the default name, and the selection must then become
                        // Copy/Новая папка.
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                        QTRY_COMPARE_WITH_TIMEOUT(window->selectedPath(), path(c.folder(f.folder.folder)), 2000);
                    }
                    clickButton(window, "btnOK");
                });
            test::clickCommand(*w, QString::fromLatin1(c.command));
            const auto folder = c.folder(f.folder.folder);
            QVERIFY2(std::filesystem::is_directory(folder), c.name);
            // Masking with perms::all and comparing with owner_all requires mode 0700 exactly.
            QCOMPARE(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
                     std::filesystem::perms::owner_all);
            w->close();
        }
        ::umask(umaskBefore);
#endif
    }

    // Where the desktop has no program to open a folder, a file or an address
    // with (a system without a file manager), the window says so in Russian
    // and where the folder or the file is, for every opening the program
    // does: the folder of an output file or a backup, an exported file, the
    // about box's data folder, web address and e-mail.
    void whereTheDesktopOpensNothingTheWindowSaysWhereTheFileIs() {
        using Where = std::function<std::filesystem::path(const ProgramFolder&)>;
        struct Case {
            const char* name;
            bool branch;
            std::function<void(AppFixture&, app::MainWindow&)> act;
            QString text;  // followed by the folder, when there is one
            Where folder;
        };
        const QString noFolders =
            QStringLiteral("Папка не открыта: на компьютере нет программы, которая открывает папки.\r\n"
                           "Файлы находятся в папке\r\n");
        const QString noAddress = QStringLiteral("Адрес не открыт: на компьютере нет программы, которая его открывает.\r\n");
        // Builds an action that presses "OK" in the folder window and then runs the command.
        const auto throughFolderWindow = [](const char* command) {
            return [command](AppFixture&, app::MainWindow& w) {
                whenShown<app::FolderWindow>([](app::FolderWindow* window) { clickButton(window, "btnOK"); });
                test::clickCommand(w, QString::fromLatin1(command));
            };
        };
        // Builds an action that opens the about box, clicks the link label with the given object
        // name and closes the box.
        const auto aboutLink = [](const char* label) {
            return [label](AppFixture&, app::MainWindow& w) {
                whenShown<app::AboutBox>([label](app::AboutBox* box) {
                    test::clickWhereSeen(box->findChild<app::LinkLabel*>(QString::fromLatin1(label)));
                    box->close();
                });
                test::clickCommand(w, QStringLiteral("About"));
            };
        };
        const Case cases[] = {
            {"the federal file", false, throughFolderWindow("MakeXML"), noFolders,
             [](const ProgramFolder& p) { return p.outputDataFolder(); }},
            {"the file for the head", true, throughFolderWindow("MakeForMainInst"), noFolders,
             [](const ProgramFolder& p) { return p.submitDataFolder(); }},
            {"the backup", false, throughFolderWindow("MakeBackup"), noFolders,
             [](const ProgramFolder& p) { return p.copyFolder(); }},
            {"the protocol exported", false,
             [](AppFixture& f, app::MainWindow& w) {
                 test::generateFigures(f.folder, 7, 1);  // random figures violate the ratios
                 test::clickCommand(w, QStringLiteral("Control"));
                 // The file name is queued for the save dialog before the export runs.
                 f.dialogs->fileNames = {path(f.folder.dir / "Протокол контроля.txt")};
                 test::clickCommand(w.protocol()->findChild<QToolBar*>(), QStringLiteral("ExportProtocol"));
             },
             QStringLiteral("Файл не открыт: на компьютере нет программы, которая открывает такие файлы.\r\n"
                            "Файл «Протокол контроля.txt» находится в папке\r\n"),
             [](const ProgramFolder& p) { return p.dir; }},
            {"the data folder of the about box", false, aboutLink("DataFolder"), noFolders,
             [](const ProgramFolder& p) { return p.dir; }},
            {"the web address of the about box", false, aboutLink("lblURL"),
             noAddress + QStringLiteral("https://college.example/kmt3"), {}},
            {"the e-mail of the about box", false, aboutLink("lblEMail"),
             noAddress + QStringLiteral("mailto:help@college.example"), {}},
        };
        for (const Case& c : cases) {
            AppFixture f(2, c.branch);
            consistentFigures(f);
            // Opening on the desktop now fails, so each case must end in the warning.
            f.dialogs->desktopOpens = false;
            Settings settings;
            settings.aboutUrl = "https://college.example/kmt3";
            settings.aboutEmail = "help@college.example";
            auto w = f.openWindow(settings);
            c.act(f, *w);
            // The program still tried to open something before it warned.
            QVERIFY2(!f.dialogs->opened.empty(), c.name);
            QVERIFY2(!f.dialogs->shown.empty(), c.name);
            const auto& last = f.dialogs->shown.back();
            // Folder cases append the native-separator path; address cases have no folder and
            // their whole text is in the case.
            const QString where = c.folder ? QDir::toNativeSeparators(path(c.folder(f.folder.folder))) : QString();
            QCOMPARE(last.text, c.text + where);
            QCOMPARE(last.caption, QStringLiteral("Сообщение"));
            QCOMPARE(last.icon, app::UserDialogs::Icon::Warning);
            w->close();
        }
        // The platform the tests run on has no desktop programs at all: the
        // program's own dialogs hear that from it.
        QVERIFY(!app::realDialogs()->openUrl(QUrl::fromLocalFile(path(std::filesystem::temp_directory_path()))));
    }
};

QTEST_MAIN(OutputTest)
#include "output_test.moc"
