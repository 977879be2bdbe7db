/*
 * Qt Test suite that drives the main window through AppFixture and checks the control protocol
 * panel. Helpers write a T_DATA row whose GR5 exceeds its GR4 and can later correct it. Each test
 * then triggers window commands such as Control, MakeXML or MakeForMainInst and inspects the
 * panel's visibility, violation list, report preview, text and Excel exports, navigation to the
 * offending cell, zoom and the output gates. The fake dialogs on the fixture record each message's
 * text, caption and icon and answer file-name prompts, so no modal box blocks. Each test builds
 * its own fixture, database and window.
 */
#include "app/checks/protocol_panel.h"
#include "app/entry/built_page.h"
#include "app/entry/data_rows_model.h"
#include "app/entry/designed_page.h"
#include "app/widgets/form_grid.h"
#include "app_fixture.h"
#include "app/checks/protocol_controller.h"
#include "app/exchange/folder_window.h"
#include "core/checks/check_messages.h"
#include "app/reports/report_preview.h"
#include "core/db/institutions.h"
#include "core/entry/dictionary.h"
#include "fixtures/xlsx_book.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QGraphicsView>
#include <QTest>
#include <QWheelEvent>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kmt3;
using test::AppFixture;

namespace {

// Builds the QString from the view's explicit data and size, so a string_view that is not
// null-terminated still converts whole; the check message constants are compared through it.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Section 2.5, full-time, row 01: GR5 = 3 above GR4 = 2. No other ratio
// reads these cells.
void addViolation(db::Database& db, int institution) {
    // The institution id is bound to ?1 as the row's ID. OR REPLACE overwrites a row that collides
    // on a uniqueness constraint instead of failing the insert.
    db.exec("INSERT OR REPLACE INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR4, GR5) "
            "VALUES (?1, 22, 1, 9, 1, 0, 2, 3)",
            institution);
}

void fixViolation(db::Database& db, int institution) {
    // Raising GR4 from 2 to 3 turns the check into 3 <= 3, which holds. The WHERE clause touches
    // only the row addViolation wrote for that institution.
    db.exec("UPDATE T_DATA SET GR4 = 3 WHERE ID = ?1 AND ID_SECTION = 9 AND ID_ROW = 1", institution);
}

}  // namespace

// Each private slot runs as a separate test case under QTEST_MAIN.
class ProtocolTest : public QObject {
    Q_OBJECT
private slots:
    void controlProtocolShowsViolationsAndHidesWhenThereAreNone() {
        AppFixture f;
        auto db = f.folder.open();
        auto w = f.openWindow();

        // No data: the message, nothing else.
        w->command(QStringLiteral("Control"))->trigger();
        // With no rows at all, the control stops with the no-data text as a Warning captioned
        // "Ошибка" and never shows the panel.
        QCOMPARE(f.dialogs->texts(), QStringList{qs(checks::kNoDataMessage)});
        QCOMPARE(f.dialogs->shown.back().caption, QStringLiteral("Ошибка"));
        QVERIFY(f.dialogs->shown.back().icon == app::UserDialogs::Icon::Warning);
        QVERIFY(!w->protocol()->isVisible());

        addViolation(db, 1);
        w->command(QStringLiteral("Control"))->trigger();
        // Still one dialog: a run that finds violations opens the panel instead of showing another
        // message.
        QCOMPARE(f.dialogs->shown.size(), std::size_t{1});
        QVERIFY(w->protocol()->isVisible());
        QCOMPARE(w->protocol()->height(), 192);
        QCOMPARE(w->protocol()->violations()->topLevelItemCount(), 1);
        // The rule text keeps the double space after "<=" exactly as the check produces it.
        QVERIFY(w->protocol()->violations()->topLevelItem(0)->text(0).contains(
            QStringLiteral("Графа 5 строка 01 <=  Графа 4 строка 01")));
        // The second column gives the values in rule order, GR5 first: 3 from GR5 and 2 from GR4,
        // as addViolation wrote them.
        QCOMPARE(w->protocol()->violations()->topLevelItem(0)->text(1), QStringLiteral("3 <= 2"));
        QVERIFY(w->protocol()->preview()->pageCount() >= 1);
        const QString text = w->protocol()->preview()->report().toText();
        // The preview report also names the fixture's institution, not only the figures.
        QVERIFY(text.contains(QStringLiteral("Колледж")));
        QVERIFY(text.contains(QStringLiteral("3 <= 2")));

        // Twice gives the same protocol, not twice as much.
        w->command(QStringLiteral("Control"))->trigger();
        // A repeated run replaces the list rather than appending to it, so the count stays at 1.
        QCOMPARE(w->protocol()->violations()->topLevelItemCount(), 1);

        // Closing hides it; a new run shows it again.
        w->protocol()->findChild<QAction*>(QStringLiteral("CloseProtocol"))->trigger();
        QVERIFY(!w->protocol()->isVisible());
        w->command(QStringLiteral("Control"))->trigger();
        QVERIFY(w->protocol()->isVisible());

        // Corrected: the message, and the view goes away.
        fixViolation(db, 1);
        w->command(QStringLiteral("Control"))->trigger();
        // After the correction, the last dialog is the information message captioned "Сообщение",
        // and the panel is hidden again.
        QCOMPARE(f.dialogs->texts().last(), qs(checks::kNoErrorsMessage));
        QCOMPARE(f.dialogs->shown.back().caption, QStringLiteral("Сообщение"));
        QVERIFY(f.dialogs->shown.back().icon == app::UserDialogs::Icon::Information);
        QVERIFY(!w->protocol()->isVisible());
    }

    // The protocol keeps the height it was dragged to, wraps a long rule
    // instead of cutting it, and no protocol of an earlier run stays behind
    // the message that there are no violations.
    void theProtocolKeepsItsHeightShowsWholeRulesAndGoesBeforeTheMessage() {
        AppFixture f;
        auto db = f.folder.open();
        // Starts true, so the check at the end fails unless the watch callback actually ran with
        // the panel hidden.
        bool shownWithTheMessage = true;
        app::MainWindow* window = nullptr;
        // The watch exists before the window does, so its callback reads the window through a
        // pointer that is filled in later. No message box may appear before that pointer is set.
        test::MessageBoxWatch boxes([&](QMessageBox* box) {
            shownWithTheMessage = window->protocol()->isVisible();
            box->accept();
        });
        auto w = f.openWindow();
        window = w.get();
        // Makes the window active, so the simulated mouse and key input below is handled as it
        // would be in real use.
        QApplication::setActiveWindow(w.get());
        addViolation(db, 1);
        test::clickCommand(*w, QStringLiteral("Control"));
        // 192 is the panel's initial height, the same value the first test expects.
        QCOMPARE(w->protocol()->height(), 192);
        // Dragged up by 120 points, closed, shown again.
        auto* splitter = w->findChild<QSplitter*>(QStringLiteral("ProtocolSplitter"));
        // Handle 1 sits between the splitter's first and second widgets. Qt never shows handle 0.
        auto* handle = splitter->handle(1);
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        // Moving in two steps gives the splitter intermediate motion events. Dragging upward by
        // 120 enlarges the panel from 192 towards 312, and the check at 280 leaves room for
        // clamping.
        QTest::mouseMove(handle, grip - QPoint(0, 60));
        QTest::mouseMove(handle, grip - QPoint(0, 120));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(0, 120));
        const int dragged = w->protocol()->height();
        QVERIFY2(dragged > 280, qPrintable(QString::number(dragged)));
        test::clickCommand(w->protocol()->findChild<QToolBar*>(), QStringLiteral("CloseProtocol"));
        test::clickCommand(*w, QStringLiteral("Control"));
        // Closing the panel and running the control again must restore the dragged height, not
        // 192.
        QCOMPARE(w->protocol()->height(), dragged);
        // The rule wraps in a narrow list: its row is taller than a line.
        auto* list = w->protocol()->violations();
        w->protocol()->findChild<QSplitter*>()->setSizes({900, 260});
        test::settle();
        auto* item = list->topLevelItem(0);
        // Proves the rule text is wider than its column, so fitting it in the row requires
        // wrapping.
        QVERIFY(list->fontMetrics().horizontalAdvance(item->text(0)) > list->columnWidth(0));
        // A row taller than two text lines shows the rule wrapped rather than elided.
        QVERIFY2(list->visualItemRect(item).height() > 2 * list->fontMetrics().height(),
                 qPrintable(QString::number(list->visualItemRect(item).height())));
        // Corrected: the protocol is gone when the message comes.
        fixViolation(db, 1);
        test::clickCommand(*w, QStringLiteral("Control"));
        // QTRY_COMPARE keeps processing events until the box arrives, because the message may be
        // shown through the event loop.
        QTRY_COMPARE(boxes.seen.size(), std::size_t{1});
        QCOMPARE(boxes.seen.front().text, qs(checks::kNoErrorsMessage));
        QVERIFY(!shownWithTheMessage);
    }

    void theExportKeepsOneFieldPerColumnAndRefusesWhatIsNotAFile() {
        AppFixture f;
        auto db = f.folder.open();
        addViolation(db, 1);
        // A speciality row of 2.1.1 whose GR5 exceeds its GR4.
        db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR4, GR5, GR6, GR8) "
                "VALUES (1, 22, 3, 3, 2, (SELECT min(ID_DIC) FROM T_DICTIONARY WHERE DIC_TYPE = 1), 9, 10, 10, 10)");
        auto w = f.openWindow();
        test::clickCommand(*w, QStringLiteral("Control"));
        // At least two records: the total-row ratio from addViolation and the speciality row
        // inserted above.
        const auto records = w->protocol()->records().size();
        QVERIFY(records >= 2);
        auto* bar = w->protocol()->findChild<QToolBar*>();

        // The file the user names, written and opened.
        test::TempDir dir;
        // A Cyrillic name with a space tests that non-ASCII paths are written and reported
        // unchanged.
        const QString path = QString::fromStdString((dir / "Протокол контроля.txt").string());
        f.dialogs->fileNames = {path};
        test::clickCommand(bar, QStringLiteral("ExportProtocol"));
        // The saved file is handed to the dialogs to open, exactly once.
        QCOMPARE(f.dialogs->opened, std::vector<QUrl>{QUrl::fromLocalFile(path)});
        QCOMPARE(f.dialogs->texts().last(), QStringLiteral("Файл сохранён:\r\n") + path);
        // Every line of a table has the five fields of its titles, a record
        // of a total row's ratio an empty speciality among them; one line a
        // record.
        const QString titles = QStringLiteral("Форма обучения\tСпециальность (государство)\tСтрока\tКонтрольное соотношение\tЗначения");
        std::size_t rows = 0;
        bool emptySpeciality = false;
        // Lines without a tab, such as blank or heading lines, and the title line are skipped.
        // Every other line must split into five fields, and their count must match the records one
        // to one.
        for (const QString& line : QString::fromStdString(test::readText(path.toStdString())).split(QLatin1Char('\n'))) {
            if (!line.contains(QLatin1Char('\t')) || line == titles) continue;
            const QStringList fields = line.split(QLatin1Char('\t'));
            QCOMPARE(fields.size(), 5);
            // A record with DIC_VAL 0, like the one addViolation writes, leaves the speciality
            // field empty.
            emptySpeciality = emptySpeciality || fields[1].isEmpty();
            ++rows;
        }
        QCOMPARE(rows, records);
        QVERIFY(emptySpeciality);

        // A named pipe, a folder, a socket: refused with the reason, left as
        // they were, nothing opened.
        struct Node {
            const char* name;
            // Creates the special node at the path and reports whether that succeeded.
            std::function<bool(const std::filesystem::path&)> make;
            // The type the node must still have after both refused exports, checked without
            // following links.
            std::filesystem::file_type type;
            QString reason;
        };
        const std::vector<Node> nodes = {
            {"pipe.txt", [](const auto& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, std::filesystem::file_type::fifo,
             QStringLiteral("по этому пути находится именованный канал, а не обычный файл")},
            {"folder.txt", [](const auto& p) { return std::filesystem::create_directory(p); },
             std::filesystem::file_type::directory, QStringLiteral("по этому пути находится папка, а не файл")},
            {"socket.txt",
             [](const auto& p) {
                 // Binding a Unix socket creates its file at the path. That file stays on disk
                 // after the descriptor is closed, which is what the export must then refuse.
                 const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                 sockaddr_un address{};
                 address.sun_family = AF_UNIX;
                 // snprintf cuts the path to fit sun_path and always null-terminates it.
                 std::snprintf(address.sun_path, sizeof address.sun_path, "%s", p.c_str());
                 const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
                 ::close(fd);
                 return bound;
             },
             std::filesystem::file_type::socket, QStringLiteral("по этому пути находится сокет, а не обычный файл")},
        };
        for (const auto& node : nodes) {
            const auto target = dir / node.name;
            // The node must exist, or the refusal below would test nothing.
            QVERIFY(node.make(target));
            const QString name = QString::fromStdString(target.string());
            // Both exports, the text and the Excel one.
            for (const char* button : {"ExportProtocol", "ExportProtocolXlsx"}) {
                f.dialogs->fileNames = {name};
                // Counted before each click, so each refusal must add exactly one message.
                const auto shown = f.dialogs->shown.size();
                test::clickCommand(bar, QLatin1String(button));
                QCOMPARE(f.dialogs->shown.size(), shown + 1);
                // The message is the fixed prefix, the path in guillemets, the per-type reason and
                // a final period.
                QCOMPARE(f.dialogs->shown.back().text, QStringLiteral("Не удалось записать файл «") + name +
                                                           QStringLiteral("»: ") + node.reason + QLatin1Char('.'));
                QCOMPARE(f.dialogs->shown.back().caption, QStringLiteral("Ошибка"));
                // symlink_status inspects the node itself, so this confirms it was not replaced or
                // followed.
                QVERIFY(std::filesystem::symlink_status(target).type() == node.type);
                // Still one open, the text export from earlier, so no refused export opened
                // anything.
                QCOMPARE(f.dialogs->opened.size(), std::size_t{1});
            }
        }
    }

    void theExcelExportHoldsEveryViolationOfEveryInstitutionWithItsRoom() {
        AppFixture f;
        auto db = f.folder.open();
        addViolation(db, 1);
        // Violations in two institutions, so the workbook must hold both.
        addViolation(db, 2);
        // Row 02 of 2.2 of the head beyond the total its row 01 gives.
        db.exec("INSERT OR REPLACE INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3) "
                "VALUES (1, 22, 1, 6, 2, 0, 1000)");
        // A speciality row of 2.1.1 of the branch whose GR5 exceeds its GR4.
        db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR4, GR5, GR6, GR8) "
                "VALUES (2, 22, 3, 3, 2, (SELECT min(ID_DIC) FROM T_DICTIONARY WHERE DIC_TYPE = 1), 9, 10, 10, 10)");
        auto w = f.openWindow();
        // The gate before the final file refuses and shows the protocol of
        // every institution.
        test::clickCommand(*w, QStringLiteral("MakeXML"));
        // The final-file gate refuses and shows the protocol of every institution rather than
        // writing the file.
        QVERIFY(w->protocol()->isVisible());
        const auto records = w->protocol()->records();
        QVERIFY(records.size() >= 3);

        test::TempDir dir;
        const QString path = QString::fromStdString((dir / "Протокол контроля.xlsx").string());
        f.dialogs->fileNames = {path};
        test::clickCommand(w->protocol()->findChild<QToolBar*>(), QStringLiteral("ExportProtocolXlsx"));
        QCOMPARE(f.dialogs->opened.back(), QUrl::fromLocalFile(path));
        QCOMPARE(f.dialogs->texts().last(), QStringLiteral("Файл сохранён:\r\n") + path);
        std::string error;
        const auto sheets = test::readXlsx(path.toStdString(), &error);
        QVERIFY2(sheets.size() == 1, error.c_str());
        const auto& sheet = sheets[0];
        // One heading row plus one row per record, in record order.
        QCOMPARE(sheet.rowCount(), static_cast<int>(records.size()) + 1);
        std::map<int, std::string> names;
        // Maps each institution id to its name, so the first column can be checked against the
        // record's id.
        for (const auto& e : db::listInstitutions(db)) names[e.id] = e.name;
        std::set<std::string> institutions;
        bool speciality = false;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const int row = static_cast<int>(i) + 1;
            const auto& r = records[i];
            QCOMPARE(sheet.at(row, 0)->text, names[r.id]);
            // The id column must hold a number, not text.
            QVERIFY(sheet.at(row, 1)->number);
            QCOMPARE(static_cast<int>(sheet.at(row, 1)->value), r.id);
            // Columns 4 to 6 give the section number from the description, then the record's row
            // and column.
            QCOMPARE(sheet.at(row, 4)->text, w->description().sectionNumber(r.cell.section));
            QCOMPARE(static_cast<int>(sheet.at(row, 5)->value), r.cell.row);
            QCOMPARE(static_cast<int>(sheet.at(row, 6)->value), r.cell.column);
            QCOMPARE(sheet.at(row, 8)->text, r.name);
            QCOMPARE(sheet.at(row, 9)->text, r.err);
            // Column 7 is checked only for speciality records, against the dictionary entry text.
            if (r.dicVal != 0) {
                speciality = true;
                QCOMPARE(sheet.at(row, 7)->text, entry::entryText(db, r.dicVal));
            }
            institutions.insert(sheet.at(row, 0)->text);
        }
        QVERIFY(speciality);
        // Both institutions must appear among the workbook's rows.
        QCOMPARE(institutions.size(), std::size_t{2});

        // The preview (and so its PDF and its text) shows each record's row
        // as the workbook does, a ratio across rows too.
        QVERIFY(std::any_of(records.begin(), records.end(), [](const auto& r) { return r.strk == 0 && r.cell.row > 0; }));
        // Multisets, because two records may share the same row, rule and values.
        std::multiset<std::tuple<std::string, std::string, std::string>> shown, want;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const auto* row = sheet.at(static_cast<int>(i) + 1, 5);
            char two[8];
            // The workbook row is formatted as two digits, so 1 becomes "01". A missing cell gives
            // an empty string instead.
            std::snprintf(two, sizeof two, "%02d", row != nullptr ? static_cast<int>(row->value) : 0);
            want.insert({row != nullptr ? two : "", records[i].name, records[i].err});
        }
        for (const auto& page : w->protocol()->preview()->report().pages)
            for (const auto& block : page.blocks) {
                std::map<std::pair<int, int>, std::string> cells;
                // Maps each table cell's position to the text of the page item it refers to.
                for (const auto& c : block.table.cells) cells[{c.row, c.column}] = page.items[c.item].text.toStdString();
                // Row 0 is the table heading. Columns 2 to 4 hold the row, the rule and the
                // values.
                for (int r = 1; r < block.table.rowCount(); ++r) shown.insert({cells[{r, 2}], cells[{r, 3}], cells[{r, 4}]});
            }
        QCOMPARE(shown, want);
    }

    // Activating a list entry must open the page, unit and cell that the violation refers to.
    void aViolationLeadsToItsCell() {
        AppFixture f;
        auto db = f.folder.open();
        addViolation(db, 1);
        // A speciality row of 2.1.1 whose GR5 exceeds its GR4.
        db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR4, GR5, GR6, GR8) "
                "VALUES (1, 22, 3, 3, 2, (SELECT min(ID_DIC) FROM T_DICTIONARY WHERE DIC_TYPE = 1), 9, 10, 10, 10)");
        auto w = f.openWindow();
        w->command(QStringLiteral("Control"))->trigger();
        const auto& records = w->protocol()->records();
        QVERIFY(records.size() >= 2);

        // Within-row ratio of section 2.5.
        auto* list = w->protocol()->violations();
        list->setCurrentItem(list->topLevelItem(0));
        // Emitting itemActivated directly acts like a double-click on the first entry.
        emit list->itemActivated(list->topLevelItem(0), 0);
        auto* built = qobject_cast<app::BuiltPage*>(w->activePage());
        QVERIFY(built != nullptr);
        QCOMPARE(built->sectionId(), 9);
        QCOMPARE(w->currentVo(), 1);
        const QModelIndex cell = built->grid()->view()->currentIndex();
        QVERIFY(cell.isValid());
        // The current cell must be key row 1 in the GR5 column, the cell that addViolation made
        // too large.
        QCOMPARE(built->model()->rows()[static_cast<std::size_t>(cell.row())].data.key.row, 1);
        QCOMPARE(built->model()->columns()[static_cast<std::size_t>(cell.column())].valueColumn, 5);

        // A per-speciality ratio: the speciality page of row 2, its row.
        int speciality = -1;
        for (std::size_t i = 0; i < records.size(); ++i)
            if (records[i].dicVal != 0) speciality = static_cast<int>(i);
        QVERIFY(speciality >= 0);
        // The list names the speciality, its rule is the wide column, and
        // Enter on it leads there.
        auto* item = list->topLevelItem(speciality);
        const auto dicVal = records[static_cast<std::size_t>(speciality)].dicVal;
        const auto kod = db.scalarInt("SELECT KOD FROM T_DICTIONARY WHERE ID_DIC = ?1", 0, dicVal);
        // The dictionary code is zero-padded to six digits and followed by a space; a code of 42
        // would appear as "000042 ".
        QVERIFY2(item->text(0).contains(QStringLiteral("%1 ").arg(kod, 6, 10, QLatin1Char('0'))), qPrintable(item->text(0)));
        // The values column repeats its text as a tooltip, so a cut value can still be read.
        QCOMPARE(item->toolTip(1), item->text(1));
        list->resize(900, 200);
        QApplication::processEvents();
        // After widening, the rule column must take more room than the values column.
        QVERIFY(list->columnWidth(0) > list->columnWidth(1));
        list->setFocus();
        list->setCurrentItem(item);
        // Return on the current item must navigate just as activation does.
        QTest::keyClick(list, Qt::Key_Return);
        auto* fixed = qobject_cast<app::DesignedPage*>(w->activePage());
        QVERIFY(fixed != nullptr);
        QCOMPARE(fixed->sectionId(), 3);
        QCOMPARE(w->currentVo(), 3);
        QCOMPARE(fixed->innerIndex(), 1);
        const QModelIndex specialityCell = fixed->specialityGrid(1)->view()->currentIndex();
        // The speciality grid at inner index 1 has its first row current, and that row holds the
        // record's speciality.
        QCOMPARE(specialityCell.row(), 0);
        QCOMPARE(fixed->specialityModel(1)->rows().front().data.key.dicVal, records[static_cast<std::size_t>(speciality)].dicVal);
    }

    void theProtocolPreviewZooms() {
        AppFixture f;
        auto db = f.folder.open();
        addViolation(db, 1);
        auto w = f.openWindow();
        w->command(QStringLiteral("Control"))->trigger();
        auto* preview = w->protocol()->preview();
        // The preview starts at actual size.
        QCOMPARE(preview->zoomFactor(), 1.0);  // actual size at the start
        w->protocol()->findChild<QAction*>(QStringLiteral("ZoomIn"))->trigger();
        QVERIFY(preview->zoomFactor() > 1.0);
        w->protocol()->findChild<QAction*>(QStringLiteral("ZoomActual"))->trigger();
        QCOMPARE(preview->zoomFactor(), 1.0);
        // Ctrl and the wheel over the pages.
        auto* pages = preview->findChild<QGraphicsView*>()->viewport();
        const QPointF at(pages->width() / 2.0, pages->height() / 2.0);
        // One notch of -120 with Ctrl held over the pages zooms out, as the next check expects.
        QWheelEvent wheel(at, pages->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(pages, &wheel);
        QVERIFY(preview->zoomFactor() < 1.0);
        // A new protocol keeps the zoom.
        const qreal zoom = preview->zoomFactor();
        w->command(QStringLiteral("Control"))->trigger();
        // A new control run rebuilds the report but keeps the chosen zoom.
        QCOMPARE(preview->zoomFactor(), zoom);
    }

    // The output commands as the user runs them: a refused gate shows its
    // message and, with violations, the protocol of every institution, and
    // no folder window opens; a gate that lets the output through opens it.
    void gatesRefuseOutputWhileAnyInstitutionViolatesARatio() {
        struct Case {
            const char* name;
            bool branchDatabase;
            const char* command;
            // Otherwise, the institution id that addViolation writes to.
            int violationIn;  // 0: no figures anywhere
            bool fixed;
            std::string_view message;  // empty: the gate lets the output through
            // The id of the protocol's first record; 0 when no protocol is expected.
            int firstRecord;
            const char* firstName;  // the institution the protocol's first line names
        };
        const Case cases[] = {
            {"the head's file, no figures", true, "MakeForMainInst", 0, false, checks::kHeadOutputNoDataMessage, 0, ""},
            {"the head's file, a violation", true, "MakeForMainInst", 9999, false, checks::kHeadOutputErrorsMessage,
             9999, "Филиал"},
            {"the head's file, fixed", true, "MakeForMainInst", 9999, true, {}, 0, ""},
            {"the final file, no figures", false, "MakeXML", 0, false, {}, 0, ""},
            {"the final file, a branch's violation", false, "MakeXML", 3, false, checks::kFederalOutputErrorsMessage,
             3, "Филиал 2"},
            {"the final file, fixed", false, "MakeXML", 3, true, {}, 0, ""},
        };
        for (const auto& c : cases) {
            // The second argument chooses whether the fixture uses the branch database.
            AppFixture f(2, c.branchDatabase);
            auto db = f.folder.open();
            if (c.violationIn != 0) addViolation(db, c.violationIn);
            // Only the cases marked fixed correct the violation, which leaves no violation at all.
            if (c.fixed) fixViolation(db, c.violationIn);
            auto w = f.openWindow();
            bool folderWindow = false;
            // The folder-window handler is installed only when the gate should pass. It closes the
            // window with btnClose, so the click returns.
            if (c.message.empty())
                test::whenShown<app::FolderWindow>([&](app::FolderWindow* window) {
                    folderWindow = true;
                    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnClose")), Qt::LeftButton);
                });
            test::clickCommand(*w, QString::fromLatin1(c.command));
            // A folder window opens exactly when no refusal message is expected.
            QVERIFY2(folderWindow == c.message.empty(), c.name);
            if (c.message.empty()) {
                // A passing gate shows no dialog and no protocol.
                QVERIFY2(f.dialogs->shown.empty(), c.name);
                QVERIFY2(!w->protocol()->isVisible(), c.name);
                continue;
            }
            QCOMPARE(f.dialogs->texts(), QStringList{qs(c.message)});
            // A refusal without figures shows only its message; a refusal with violations also
            // shows the protocol.
            QCOMPARE(w->protocol()->isVisible(), c.firstRecord != 0);
            if (c.firstRecord == 0) continue;
            // The protocol must start with the violating institution's record, and its first line
            // must start with that institution's name.
            QCOMPARE(w->protocol()->records().front().id, c.firstRecord);
            QVERIFY2(w->protocol()->violations()->topLevelItem(0)->text(0).startsWith(QString::fromUtf8(c.firstName)),
                     c.name);
        }
    }
};

// QTEST_MAIN creates the application and runs every private slot. Including the moc output is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(ProtocolTest)
#include "protocol_test.moc"
