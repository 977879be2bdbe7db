// The window "Отчеты", the preview of the printed form, the about box and the
// help window, driven as a user drives them.

#include "app/help/help_window.h"
#include "app/reports/about_box.h"
#include "app/reports/report_preview.h"
#include "app/reports/report_preview_window.h"
#include "app/reports/reports_window.h"
#include "app_fixture.h"
#include "core/datagen/datagen.h"
#include "fixtures/xlsx_book.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEnterEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>

#include <functional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kmt3;
using test::AppFixture;
using test::showPage;

namespace {

// Runs `f` on the modal window once it is up (from inside its event loop).
void whenModal(std::function<void(QWidget*)> f) {
    // Arm this before the call that opens the window. A zero-delay timer fires only when an event
    // loop runs, and the first loop to run here is the one the modal window starts. By then
    // activeModalWidget() is that window. A call made inside `f` queues the next level the same
    // way, so a window opened from a modal window is reached by nesting.
    QTimer::singleShot(0, [f] { f(QApplication::activeModalWidget()); });
}

// Looks the button up by object name, so the names used below must exist in the window; callers
// pass the result straight on without a null check.
QRadioButton* radio(QWidget* w, const QString& name) { return w->findChild<QRadioButton*>(name); }

// QTest clicks at the widget's centre by default. A radio button or check box stretched across its
// box counts a press only over its indicator or label, so the press lands 8 pixels from the left
// edge, at half the height.
void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2)); }

}  // namespace

// Each slot builds its own AppFixture and drives real windows through it. f.dialogs stands in for
// the user's side: fileNames feeds the save dialogs in order, shown and texts() collect the
// messages, and opened collects the URLs handed on to be opened.
class PrintedFormsTest : public QObject {
    Q_OBJECT
private slots:
    // The window is built for institution 2 under head 1; request() echoes these back below as
    // institution and head.
    void reportsWindowCaptionsAndBlankDisablesWhatItDoesNotUse() {
        AppFixture f;
        auto db = f.folder.open();
        const auto description = form::FormDescription::load(db, form::kFormId);
        app::ReportsWindow w(db, description, f.folder.folder, 2, 1, false);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("Отчеты"));
        QCOMPARE(w.findChild<QGroupBox*>(QStringLiteral("Report_Type"))->title(), QStringLiteral("Тип документа"));
        QCOMPARE(w.voBox()->title(), QStringLiteral("Форма обучения"));
        const QStringList types = {QStringLiteral("Отчет"), QStringLiteral("Свод"), QStringLiteral("Пустой бланк")};
        const QStringList items = {QStringLiteral("Очное обучение"), QStringLiteral("Очно-заочное (вечернее) обучение "),
                                   QStringLiteral("Заочное обучение"), QStringLiteral("Экстернат"),
                                   QStringLiteral("Сведения об учреждении (без разбивки по формам обучения)")};
        // Buttons are compared by group id, so ids 0, 1 and 2 must follow the order of the types,
        // and ids 0 to 4 the order of the items.
        for (int i = 0; i < types.size(); ++i) QCOMPARE(w.typeGroup()->button(i)->text(), types[i]);
        for (int i = 0; i < items.size(); ++i) QCOMPARE(w.voGroup()->button(i)->text(), items[i]);
        QCOMPARE(w.titlePage()->text(), QStringLiteral("Титульный лист"));
        QCOMPARE(w.showButton()->text(), QStringLiteral("Просмотр"));
        QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("btnClose"))->text(), QStringLiteral("Закрыть"));
        // Defaults: "Отчет", full-time study, the title page.
        QVERIFY(w.typeGroup()->button(0)->isChecked());
        // A default of 1 is the code that item 0, full-time study, maps to in the table below.
        QCOMPARE(w.request().vo, 1);
        QVERIFY(w.request().titlePage);

        // The items map to the codes of the forms of study.
        const int codes[] = {1, 3, 5, 7, 0};
        // Item i gives codes[i]: for example Report_VO_2, "Заочное обучение", gives 5, and item 4,
        // the institution without a split by form, gives 0.
        for (int i = 0; i < 5; ++i) {
            click(radio(&w, QStringLiteral("Report_VO_%1").arg(i)));
            QCOMPARE(w.request().vo, codes[i]);
        }
        // This leaves non-default values, 5 and an unchecked title page, so the blank can be seen
        // keeping rather than resetting them.
        click(radio(&w, QStringLiteral("Report_VO_2")));
        click(w.titlePage());
        QVERIFY(!w.request().titlePage);

        // "Пустой бланк" disables the form of study and the title page, which
        // keep their values; either other type enables them again.
        click(radio(&w, QStringLiteral("Report_Type_2")));
        QVERIFY(!w.voBox()->isEnabled());
        QVERIFY(!w.titlePage()->isEnabled());
        QCOMPARE(w.request().type, print::DocumentType::Blank);
        QCOMPARE(w.request().vo, 5);
        QVERIFY(!w.request().titlePage);
        // The click lands on a disabled radio button, so the group keeps 5 and request() is
        // unchanged.
        click(radio(&w, QStringLiteral("Report_VO_0")));  // a click on a disabled button does nothing
        QCOMPARE(w.request().vo, 5);
        click(radio(&w, QStringLiteral("Report_Type_1")));
        QVERIFY(w.voBox()->isEnabled());
        QVERIFY(w.titlePage()->isEnabled());
        QCOMPARE(w.request().type, print::DocumentType::Summary);
        QCOMPARE(w.request().institution, 2);
        QCOMPARE(w.request().head, 1);
        // This returns through the blank to "Отчет" as well, so both other types are shown to
        // re-enable the controls.
        click(radio(&w, QStringLiteral("Report_Type_2")));
        click(radio(&w, QStringLiteral("Report_Type_0")));
        QVERIFY(w.voBox()->isEnabled());
        QVERIFY(w.titlePage()->isEnabled());
    }

    // With the last constructor argument true, only the "Свод" button, id 1, is hidden. The ids of
    // the other two do not move, so button(2) is still the blank.
    void branchDatabaseHasNoSummary() {
        AppFixture f(0, true);
        auto db = f.folder.open();
        const auto description = form::FormDescription::load(db, form::kFormId);
        app::ReportsWindow w(db, description, f.folder.folder, 9999, 0, true);
        w.show();
        QVERIFY(!w.typeGroup()->button(1)->isVisible());
        QVERIFY(w.typeGroup()->button(0)->isVisible());
        QVERIFY(w.typeGroup()->button(2)->isVisible());
    }

    // Two specialities are generated so the speciality sections have rows to print, and the report
    // command has data to work on.
    void reportCommandOpensTheWindowAndPreviewShowsTheDocument() {
        AppFixture f;
        {
            auto db = f.folder.open();
            datagen::GenOptions o;
            o.specialities = 2;
            datagen::generateData(db, o);
        }
        auto w = f.openWindow();
        QVERIFY(w->command(QStringLiteral("Report"))->isEnabled());
        const auto pdf = f.folder.dir / "form.pdf";
        const auto rtf = f.folder.dir / "form.rtf";
        const auto txt = f.folder.dir / "form.txt";
        int pages = 0;
        QString pageLabel;
        bool reportsOpened = false;
        // The outer callback runs inside the reports window's loop. It arms the inner one before
        // clicking "Просмотр", so the inner callback runs inside the preview's loop.
        whenModal([&](QWidget* modal) {
            auto* reports = qobject_cast<app::ReportsWindow*>(modal);
            reportsOpened = reports != nullptr;
            if (!reports) return;
            whenModal([&](QWidget* previewModal) {
                auto* preview = qobject_cast<app::ReportPreviewWindow*>(previewModal);
                if (preview != nullptr) {
                    pages = preview->preview()->pageCount();
                    // Jumping to the last page sets the page label to the last number. The later
                    // actions only exercise the buttons and are not checked.
                    preview->findChild<QAction*>(QStringLiteral("LastPage"))->trigger();
                    pageLabel = preview->findChild<QLabel*>(QStringLiteral("PageNumber"))->text();
                    preview->findChild<QAction*>(QStringLiteral("PreviousPage"))->trigger();
                    preview->findChild<QAction*>(QStringLiteral("ZoomIn"))->trigger();
                    // The three exports below take these names in order, the PDF name first.
                    f.dialogs->fileNames = {QString::fromStdString(pdf.string()), QString::fromStdString(rtf.string()),
                                            QString::fromStdString(txt.string())};
                    preview->findChild<QAction*>(QStringLiteral("ExportPdf"))->trigger();
                    preview->findChild<QAction*>(QStringLiteral("ExportRtf"))->trigger();
                    preview->findChild<QAction*>(QStringLiteral("ExportText"))->trigger();
                }
                // Closing the preview ends its loop, which lets the click on "Просмотр" return.
                // The reject is queued so it runs in the reports window's loop after that, which
                // unwinds both windows before trigger() returns.
                previewModal->close();
                QTimer::singleShot(0, reports, &QDialog::reject);
            });
            click(reports->showButton());
        });
        w->command(QStringLiteral("Report"))->trigger();
        QVERIFY(reportsOpened);
        // Full-time study with the title page: the title page and the
        // section pages 2.1.1 … 2.10, one sheet each or more.
        QVERIFY2(pages >= 16, qPrintable(QString::number(pages)));
        // Both %1 take the same number: with 16 pages the label must read "Страница 16 из 16".
        QCOMPARE(pageLabel, QStringLiteral("Страница %1 из %1").arg(pages));
        // Every export says where it saved the file, and opens it.
        QStringList saved;
        std::vector<QUrl> opened;
        for (const auto& file : {pdf, rtf, txt}) {
            // The expected message uses a CR LF pair between the caption and the path, and one
            // message and one opened URL are expected per export, in export order.
            saved << QStringLiteral("Файл сохранён:\r\n") + QString::fromStdString(file.string());
            opened.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())));
        }
        QCOMPARE(f.dialogs->texts(), saved);
        QCOMPARE(f.dialogs->opened, opened);
        // rfind with position 0 only matches at the start, so this checks that the file begins
        // with the PDF signature.
        QVERIFY(test::readText(pdf).rfind("%PDF", 0) == 0);
        QVERIFY(test::readText(rtf).rfind("{\\rtf1", 0) == 0);
        QVERIFY(test::readText(txt).find("Раздел 2.1.1. Распределение приема по специальностям") != std::string::npos);
    }

    // The export must give one sheet per preview page, and the figures must be written as numeric
    // cells, not text.
    void thePreviewExportsAWorkbookASheetAPageWithItsFiguresAsNumbers() {
        AppFixture f;
        {
            auto db = f.folder.open();
            datagen::generateData(db, {});
        }
        auto w = f.openWindow();
        test::TempDir dir;
        const QString path = QString::fromStdString((dir / "Форма КМТ-3.xlsx").string());
        int pages = 0;
        test::whenShown<app::ReportsWindow>([&](app::ReportsWindow* reports) {
            test::whenShown<app::ReportPreviewWindow>([&](app::ReportPreviewWindow* preview) {
                pages = preview->preview()->pageCount();
                // One name answers the single save dialog that "Excel…" opens.
                f.dialogs->fileNames = {path};
                // "Экспорт", then "Excel…" in the menu it drops down.
                test::clickCommand(preview->findChild<QToolBar*>(), QStringLiteral("ExportXlsx"));
                preview->close();
                QTimer::singleShot(0, reports, &QDialog::reject);
            });
            click(reports->showButton());
        });
        test::clickCommand(*w, QStringLiteral("Report"));
        QCOMPARE(f.dialogs->texts(), QStringList{QStringLiteral("Файл сохранён:\r\n") + path});
        std::string error;
        const auto sheets = test::readXlsx(path.toStdString(), &error);
        QVERIFY2(!sheets.empty(), error.c_str());
        QCOMPARE(static_cast<int>(sheets.size()), pages);
        // The figures of the selected institution's row 01 of section 2.1.1
        // stand as numbers in the row of its name on the sheet of 2.1.1.
        auto db = f.folder.open();
        // The figures to look for are read from the database for the institution selected in the
        // main window. If step() finds no row, the generator did not fill it and the test stops.
        auto st = db.prepare("SELECT GR4, GR5 FROM T_DATA WHERE ID = ?1 AND ID_FORM = 22 AND ID_VO = 1 AND "
                             "ID_SECTION = 3 AND ID_ROW = 1 AND DIC_VAL = 0");
        st.bind(1, w->currentInstitution());
        QVERIFY(st.step());
        const std::vector<double> want = {st.getDouble(0), st.getDouble(1)};
        bool found = false;
        for (const auto& sheet : sheets) {
            for (const auto& [key, cell] : sheet.cells) {
                if (cell.text != "Программы на базе основного общего образования") continue;
                std::vector<double> numbers;
                // Starting at the label cell, up to nine cells to its right are scanned, for
                // example columns 3 to 11 for a label in column 2. Cells missing from the sheet or
                // holding text are skipped, and the first two numeric cells are kept.
                for (int c = key.second + 1; c < key.second + 10 && numbers.size() < 2; ++c)
                    if (const auto* v = sheet.at(key.first, c); v != nullptr && v->number) numbers.push_back(v->value);
                QCOMPARE(numbers, want);
                found = true;
                break;
            }
            if (found) break;
        }
        QVERIFY(found);
    }

    // Each node is made once and is the target of all four formats. After every attempt its type
    // is checked again, so an export that removed or replaced it would fail at once.
    void previewExportRefusesWhatIsNotAFileInEveryFormat() {
        AppFixture f;
        {
            auto db = f.folder.open();
            datagen::generateData(db, {});
        }
        test::TempDir dir;
        struct Node {
            const char* name;
            std::function<bool(const std::filesystem::path&)> make;
            std::filesystem::file_type type;
            QString reason;
        };
        const std::vector<Node> nodes = {
            {"pipe", [](const auto& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, std::filesystem::file_type::fifo,
             QStringLiteral("по этому пути находится именованный канал, а не обычный файл")},
            {"folder", [](const auto& p) { return std::filesystem::create_directory(p); },
             std::filesystem::file_type::directory, QStringLiteral("по этому пути находится папка, а не файл")},
            {"socket",
             [](const auto& p) {
                 // Binding an AF_UNIX socket to a path creates the socket entry in the file
                 // system. That entry outlives close(), so only the entry is kept.
                 const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                 sockaddr_un address{};
                 address.sun_family = AF_UNIX;
                 // snprintf always ends the path with a null and cuts it to the size of sun_path.
                 std::snprintf(address.sun_path, sizeof address.sun_path, "%s", p.c_str());
                 const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
                 ::close(fd);
                 return bound;
             },
             std::filesystem::file_type::socket, QStringLiteral("по этому пути находится сокет, а не обычный файл")},
        };
        // If any node cannot be made, the test stops here, before any window is opened.
        for (const auto& node : nodes) QVERIFY(node.make(dir / node.name));

        auto w = f.openWindow();
        QStringList texts;
        bool checked = false;
        test::whenShown<app::ReportsWindow>([&](app::ReportsWindow* reports) {
            test::whenShown<app::ReportPreviewWindow>([&](app::ReportPreviewWindow* preview) {
                auto* bar = preview->findChild<QToolBar*>();
                for (const char* format : {"ExportPdf", "ExportRtf", "ExportText", "ExportXlsx"}) {
                    for (const auto& node : nodes) {
                        const auto target = dir / node.name;
                        f.dialogs->fileNames = {QString::fromStdString(target.string())};
                        test::clickCommand(bar, QLatin1String(format));
                        // Only the newest message is read. Each target's expected text names its
                        // own path, so an export that showed no message would repeat the previous
                        // text and fail the comparison.
                        texts << f.dialogs->shown.back().text;
                        // symlink_status looks at the entry itself rather than whatever it points
                        // to, so a node replaced by a link would also be caught.
                        QVERIFY(std::filesystem::symlink_status(target).type() == node.type);
                    }
                }
                checked = true;
                preview->close();
                QTimer::singleShot(0, reports, &QDialog::reject);
            });
            click(reports->showButton());
        });
        test::clickCommand(*w, QStringLiteral("Report"));
        QVERIFY(checked);
        QStringList want;
        // The expected list is built format by format, each time over pipe, folder and socket,
        // matching the order of the loops above: twelve messages.
        for (int format = 0; format < 4; ++format)
            for (const auto& node : nodes)
                want << QStringLiteral("Не удалось записать файл «") + QString::fromStdString((dir / node.name).string()) +
                            QStringLiteral("»: ") + node.reason + QLatin1Char('.');
        QCOMPARE(texts, want);
        for (const auto& shown : f.dialogs->shown) QCOMPARE(shown.caption, QStringLiteral("Ошибка"));
        // Nothing was left beside them.
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            QVERIFY2(e.path().filename().string().front() != '.', e.path().c_str());
    }

    // The only message expected names the missing Report.fr3 under the caption "Ошибка", and the
    // window stays open for another try.
    void missingTemplateIsReportedAndTheWindowStays() {
        AppFixture f;
        std::filesystem::remove(f.folder.dir / "Report.fr3");
        auto db = f.folder.open();
        const auto description = form::FormDescription::load(db, form::kFormId);
        app::ReportsWindow w(db, description, f.folder.folder, 1, 1, false);
        w.show();
        click(w.showButton());
        QCOMPARE(f.dialogs->shown.size(), std::size_t{1});
        QVERIFY(f.dialogs->shown[0].text.contains(QStringLiteral("Report.fr3")));
        QCOMPARE(f.dialogs->shown[0].caption, QStringLiteral("Ошибка"));
        QVERIFY(w.isVisible());
        // The blank has its own template, still there.
        click(radio(&w, QStringLiteral("Report_Type_2")));
        // Armed before the second click; a preview that does not come up leaves the QVERIFY unrun,
        // and the count of one message after it shows that the blank reported nothing.
        whenModal([](QWidget* m) {
            QVERIFY(qobject_cast<app::ReportPreviewWindow*>(m) != nullptr);
            m->close();
        });
        click(w.showButton());
        QCOMPARE(f.dialogs->shown.size(), std::size_t{1});
    }

    void versionText_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("text");
        QTest::newRow("four numbers") << "1.0.0.0" << "1.0.0.0";
        QTest::newRow("fewer numbers") << "2.3" << "2.3.0.0";
        QTest::newRow("leading zeros") << "01.02.003.0004" << "1.2.3.4";
        QTest::newRow("none") << "" << "0.0.0.0";
        QTest::newRow("not a version") << "1.0-beta" << "0.0.0.0";
        QTest::newRow("five numbers") << "1.2.3.4.5" << "0.0.0.0";
    }
    void versionText() {
        QFETCH(QString, version);
        QFETCH(QString, text);
        QCOMPARE(app::versionText(version), text);
    }

    void aboutBoxShowsItsTextsAndOpensItsLinks() {
        AppFixture f(0);
        // The application version is global to the process, so it is set here, before the box is
        // built, and cleared again before the last box of this slot.
        QCoreApplication::setApplicationVersion(QStringLiteral(KMT3_PROJECT_VERSION));
        Settings s;
        s.aboutUrl = "https://example.org/kmt3";
        s.aboutEmail = "help@example.org";
        app::AboutBox box(s);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(box.windowTitle(), QStringLiteral("О программе"));
        QStringList texts;
        for (const auto* l : box.findChildren<QLabel*>()) texts << l->text();
        for (const QString& t : {QStringLiteral("Программное обеспечение КМТ-3"), QStringLiteral("Версия:"),
                                 QStringLiteral("Internet:"), QStringLiteral("E-mail:"),
                                 QStringLiteral("https://example.org/kmt3"), QStringLiteral("help@example.org")})
            QVERIFY2(texts.contains(t), qPrintable(t));
        // The label shows the build's version passed through versionText, which always has four
        // parts.
        const QString version = box.findChild<QLabel*>(QStringLiteral("Label3"))->text();
        QCOMPARE(version, app::versionText(QStringLiteral(KMT3_PROJECT_VERSION)));
        QCOMPARE(version.split(QLatin1Char('.')).size(), 4);
        QVERIFY(box.findChild<QLabel*>(QStringLiteral("ProgramName"))->font().bold());
        QVERIFY(!box.findChild<QLabel*>(QStringLiteral("Picture"))->pixmap().isNull());
        // No button to be seen: the window's close button closes the box.
        for (const auto* b : box.findChildren<QPushButton*>()) {
            QVERIFY(!b->isVisible());
            QVERIFY(!b->isEnabled());
        }
        // Equal minimum and maximum sizes mean the box cannot be resized.
        QCOMPARE(box.minimumSize(), box.maximumSize());

        auto* url = box.findChild<app::LinkLabel*>(QStringLiteral("lblURL"));
        auto* mail = box.findChild<app::LinkLabel*>(QStringLiteral("lblEMail"));
        QCOMPARE(url->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!url->font().bold());
        // QEnterEvent takes the local, window and screen positions. Sending it directly makes the
        // link bold as if hovered, without a real pointer, and a Leave event brings back the
        // normal weight.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(url, &enter);
        QVERIFY(url->font().bold());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(url, &leave);
        QVERIFY(!url->font().bold());
        QTest::mouseClick(url, Qt::LeftButton);
        QTest::mouseClick(mail, Qt::LeftButton);
        // The web address is opened as given. The e-mail address is opened with the mailto scheme
        // put in front of it.
        QCOMPARE(f.dialogs->opened, (std::vector<QUrl>{QUrl(QStringLiteral("https://example.org/kmt3")),
                                                        QUrl(QStringLiteral("mailto:help@example.org"))}));

        // A program without a version.
        QCoreApplication::setApplicationVersion(QString());
        app::AboutBox bare(s);
        QCOMPARE(bare.findChild<QLabel*>(QStringLiteral("Label3"))->text(), QStringLiteral("0.0.0.0"));
    }

    // The callback is armed before the command, so it reads the title of the modal window the
    // command opens and closes it, which lets trigger() return.
    void aboutCommandOpensTheBox() {
        AppFixture f;
        auto w = f.openWindow();
        QString title;
        whenModal([&](QWidget* m) {
            title = m->windowTitle();
            m->close();
        });
        w->command(QStringLiteral("About"))->trigger();
        QCOMPARE(title, QStringLiteral("О программе"));
    }

    // The help window is a child of the window it was called from, so findChild on that window
    // finds it. The topic is the page plus an anchor for the section now shown, for example
    // "#section-5" after showPage(*w, 5, 3).
    void f1OpensTheGuideAtWhatTheUserIsDoing() {
        AppFixture f;
        test::copyHelp(f.folder.dir.path());
        auto w = f.openWindow();
        const auto helpOf = [](QWidget* owner) { return owner->findChild<app::HelpWindow*>(); };

        showPage(*w, 5, 3);
        w->activateWindow();
        QTest::keyClick(w.get(), Qt::Key_F1);
        auto* help = helpOf(w.get());
        QVERIFY(help != nullptr);
        QVERIFY(help->isVisible());
        QCOMPARE(help->topic(), QStringLiteral("sections.html#section-5"));
        QVERIFY(help->browser()->toPlainText().contains(QStringLiteral("Раздел 2.1.3.")));

        // The command shows the page of the section now shown, in the same window.
        showPage(*w, 18);
        w->command(QStringLiteral("Help"))->trigger();
        // The same pointer proves the command reused the open help window instead of making a
        // second one.
        QCOMPARE(helpOf(w.get()), help);
        QCOMPARE(help->topic(), QStringLiteral("sections.html#section-18"));

        // In the window "Отчеты": the page about printing.
        QString topic, text;
        whenModal([&](QWidget* m) {
            QApplication::setActiveWindow(m);  // the offscreen platform leaves the main window active
            QTest::keyClick(m, Qt::Key_F1);
            if (auto* h = helpOf(m)) {
                topic = h->topic();
                text = h->browser()->toPlainText();
            }
            m->close();
        });
        w->command(QStringLiteral("Report"))->trigger();
        QCOMPARE(topic, QStringLiteral("print.html"));
        QVERIFY(text.contains(QStringLiteral("Окно «Отчеты»")));

        // The other windows of the program: each its page.
        const std::pair<const char*, const char*> windows[] = {{"Details", "details.html"},
                                                               {"LoadDataFil", "merge.html"}};
        // Each command opens its modal window, F1 is pressed in it, and the topic read there must
        // be that window's own page.
        for (const auto& [command, page] : windows) {
            topic.clear();
            whenModal([&](QWidget* m) {
                QApplication::setActiveWindow(m);
                QTest::keyClick(m, Qt::Key_F1);
                if (auto* h = helpOf(m)) topic = h->topic();
                m->close();
            });
            w->command(QString::fromLatin1(command))->trigger();
            QCOMPARE(topic, QString::fromLatin1(page));
        }

        // Every link of the guide leads to a page of the guide.
        for (const auto& p : std::filesystem::directory_iterator(f.folder.dir / "help")) {
            if (p.path().extension() != ".html") continue;
            const std::string html = test::readText(p.path());
            // Each href value is cut at its closing quote and then at '#'. For example,
            // "sections.html#section-5" becomes "sections.html", and a link of only "#part"
            // becomes empty, which names the help folder itself.
            for (std::size_t at = html.find("href=\""); at != std::string::npos; at = html.find("href=\"", at + 1)) {
                std::string target = html.substr(at + 6, html.find('"', at + 6) - at - 6);
                target = target.substr(0, target.find('#'));
                QVERIFY2(std::filesystem::exists(f.folder.dir / "help" / target),
                         qPrintable(QString::fromStdString(p.path().filename().string() + " → " + target)));
            }
        }
    }

    // The guide is not copied into the folder here, so neither F1 nor the command makes a help
    // window, and no message is shown for its absence.
    void withoutTheGuideNothingOpens() {
        AppFixture f;
        auto w = f.openWindow();
        QTest::keyClick(w.get(), Qt::Key_F1);
        w->command(QStringLiteral("Help"))->trigger();
        QVERIFY(w->findChild<app::HelpWindow*>() == nullptr);
        QVERIFY(f.dialogs->texts().isEmpty());
    }
};

QTEST_MAIN(PrintedFormsTest)
#include "printed_forms_test.moc"
