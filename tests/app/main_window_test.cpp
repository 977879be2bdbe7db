/*
 * Drives the main window of the form through AppFixture: the window opens on a prepared database
 * folder, and its tabs, institution selector, commands and grids are checked against the form's
 * description and the rows in the database. Each slot builds its own fixture, so no case depends
 * on another's leftovers. The fixture's dialogs keep a list of the messages shown and the answers
 * to give, which is how the tests count warnings. Pages are built on first show, so most checks
 * call showPage or move through the tabs before reading a grid's model. Some cases change the
 * database before openWindow and others after it, then show the page again to rebind.
 */
#include "app/checks/protocol_panel.h"
#include "app/entry/built_page.h"
#include "app/entry/data_rows_model.h"
#include "app/entry/designed_page.h"
#include "app/widgets/branch_name_dialog.h"
#include "app/widgets/institution_selector.h"
#include "app/widgets/form_grid.h"
#include "app/widgets/multi_level_header.h"
#include "app/details/details_window.h"
#include "app_fixture.h"
#include "app/entry/section_pages.h"
#include "core/platform/last_institution.h"
#include "core/startup/startup.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <algorithm>

using namespace kmt3;
using test::AppFixture;
using test::columnOf;
using test::showPage;

namespace {

// qobject_cast gives null when the section's page is not a BuiltPage, so callers that need one
// check the pointer with QVERIFY first.
app::BuiltPage* builtPage(app::MainWindow& w, int section) { return qobject_cast<app::BuiltPage*>(w.page(section)); }
// Gives null for any page that is not a DesignedPage.
app::DesignedPage* designedPage(app::MainWindow& w, int section) { return qobject_cast<app::DesignedPage*>(w.page(section)); }

// The -1 is the fallback handed to scalarInt, which no count(*) can return, so a query that yields
// no value cannot pass for a zero count.
std::int64_t count(const db::Database& db, const std::string& sql) { return db.scalarInt(sql, -1); }

}  // namespace

// Each private slot is one Qt Test case, and QTEST_MAIN at the end runs them in declaration order.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Tab index i holds section i + 1, because sections are numbered from 1 and tabs from 0. So
    // section 3 sits at tab 2, which is why tabText(2) below reads the caption of section 2.1.1.
    void opensWithTheEighteenPagesInSectionOrder() {
        AppFixture f;
        auto w = f.openWindow();
        QCOMPARE(w->windowTitle(), QStringLiteral("Форма № КМТ-3 (2012)"));
        QCOMPARE(w->pages()->count(), 18);
        for (int i = 0; i < 18; ++i) {
            auto* page = w->page(i + 1);
            QVERIFY(page != nullptr);
            QCOMPARE(w->pages()->indexOf(page), i);
            QCOMPARE(page->sectionId(), i + 1);
        }
        // The tab captions are the sections' names when they all fit, else
        // their numbers.
        w->resize(2400, 900);
        // processEvents lets the resize reach the tab widget's layout before tabText is read;
        // otherwise the caption chosen for the old width would still be there.
        QApplication::processEvents();
        QCOMPARE(w->pages()->tabText(2), QStringLiteral("Раздел 2.1.1"));
        // At 1000 pixels the names no longer all fit, so the same tab falls back to the bare
        // number.
        w->resize(1000, 900);
        QApplication::processEvents();
        QCOMPARE(w->pages()->tabText(2), QStringLiteral("2.1.1"));
        QCOMPARE(w->pages()->currentIndex(), 0);
        QCOMPARE(w->infoPanel()->text(), QStringLiteral("Раздел 1.1. Без учета формы обучения"));
        // A clean open leaves the protocol panel hidden and shows no dialog at all.
        QVERIFY(!w->protocol()->isVisible());
        QVERIFY(f.dialogs->shown.empty());
    }

    void remembersTheInstitutionAcrossRestarts() {
        AppFixture f;
        {
            auto w = f.openWindow();
            QCOMPARE(w->currentInstitution(), 1);  // no "Temp.txt": id 1
            // The inner block ends the window's life before the last-institution file is read, so
            // whatever the window stores on the way out is in place for the check.
            QVERIFY(w->selector()->locate(3));
            w->close();
        }
        QCOMPARE(readLastInstitution(f.folder.folder.lastInstitutionFile()), std::optional<int>(3));
        {
            auto w = f.openWindow();
            QCOMPARE(w->currentInstitution(), 3);
        }
        // Garbage or an unknown id: the first institution.
        for (const char* text : {"abc\r\n", "77\r\n", ""}) {
            // Each text in turn overwrites the file. A non-number, an id that no institution has,
            // and an empty file all lead the next window back to id 1.
            test::writeText(f.folder.folder.lastInstitutionFile(), text);
            auto w = f.openWindow();
            QCOMPARE(w->currentInstitution(), 1);
        }
    }

    void selectorShowsTheHeadWithItsBranchesAndLinesOnlyForMany() {
        // The fixture's count argument is the number of branches, as the row counts here show: two
        // branches give one root with two children.
        AppFixture many(2);
        auto w = many.openWindow();
        QCOMPARE(w->selector()->model()->rowCount(), 1);  // one root: the head
        QCOMPARE(w->selector()->model()->rowCount(w->selector()->model()->index(0, 0)), 2);
        QVERIFY(w->selector()->tree()->rootIsDecorated());
        // With no branches the head stands alone, and the tree draws no root decoration.
        AppFixture one(0);
        auto w1 = one.openWindow();
        QVERIFY(!w1->selector()->tree()->rootIsDecorated());
    }

    void commandsVisibleByDatabaseType() {
        // Each case pairs a database type with the commands it shows. A head's database (branch
        // false) shows the output menu and branch loading. A branch's database shows only the
        // command that makes data for the head.
        struct Case {
            bool branch;
            bool outputMenu, loadBranch, forHead;
        };
        for (const Case c : {Case{false, true, true, false}, Case{true, false, false, true}}) {
            // The second constructor argument selects a branch database.
            AppFixture f(1, c.branch);
            auto w = f.openWindow();
            QCOMPARE(w->command(QStringLiteral("OutputMenu"))->isVisible(), c.outputMenu);
            QCOMPARE(w->command(QStringLiteral("LoadDataFil"))->isVisible(), c.loadBranch);
            // A branch's database keeps the branch alone: it takes no list of institutions.
            QCOMPARE(w->command(QStringLiteral("LoadInstitutionList"))->isVisible(), c.loadBranch);
            // Its access key is its own in "Сервис"; its hint is its caption.
            QCOMPARE(QKeySequence::mnemonic(w->command(QStringLiteral("LoadInstitutionList"))->text()),
                     QKeySequence(Qt::ALT | static_cast<Qt::Key>(QChar(u'У').unicode())));
            QCOMPARE(w->command(QStringLiteral("LoadInstitutionList"))->toolTip(),
                     QStringLiteral("Загрузить список учреждений…"));
            QCOMPARE(w->command(QStringLiteral("MakeForMainInst"))->isVisible(), c.forHead);
            // Exit is enabled in both database types.
            QVERIFY(w->command(QStringLiteral("Exit"))->isEnabled());
            QCOMPARE(w->command(QStringLiteral("Exit"))->toolTip(), QStringLiteral("Выйти"));
        }
    }

    void builtPageTakesItsColumnsAndTitlesFromTheDescription() {
        AppFixture f;
        auto w = f.openWindow();
        showPage(*w, 7, 1);  // section 2.3
        auto* page = builtPage(*w, 7);
        QVERIFY(page != nullptr);
        // The grid's object name carries the section id, so section 7 gives DBGrid_7.
        QCOMPARE(page->grid()->objectName(), QStringLiteral("DBGrid_7"));
        const auto& cols = w->description().columns(7);
        auto* model = page->grid()->model();
        // The model has exactly one column per described column, and each header text is the
        // description's name for that column, in the same order.
        QCOMPARE(model->columnCount(), static_cast<int>(cols.size()));
        for (int c = 0; c < model->columnCount(); ++c)
            QCOMPARE(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
                     QString::fromStdString(cols[static_cast<std::size_t>(c)].name));
        // Caption columns are frozen; the printed row number shows "01".
        QCOMPARE(page->grid()->view()->frozenColumns(), 2);
        // Column 1 of the first row holds the printed row number padded to two digits.
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("01"));
        // Neighbours sharing an upper level are drawn under one cell.
        const auto* header = page->grid()->view()->multiLevelHeader();
        // A merged cell spans more than one header section, meaning lastSection is greater than
        // firstSection. At least one such cell must exist on this page.
        const auto merged = std::count_if(header->cells().begin(), header->cells().end(),
                                          [](const auto& cell) { return cell.lastSection > cell.firstSection; });
        QVERIFY(merged > 0);
    }

    // Every header cell on every section and inner page is fitted into the width it spans. The
    // fitted font may shrink at most 1.5 points below the header's own font, and each word of each
    // line must fit with 6 pixels to spare.
    void everyTitleWrapsOrHyphenatesAtAReadableSize() {
        AppFixture f;
        auto w = f.openWindow();
        for (int section = 1; section <= 18; ++section) {
            auto* page = w->page(section);
            w->pages()->setCurrentWidget(page);
            // std::max with 1 visits a section without inner pages once, at index 0.
            for (int inner = 0; inner < std::max(1, static_cast<int>(page->section().innerPages.size())); ++inner) {
                page->setInnerIndex(inner);
                QApplication::processEvents();
                for (auto* grid : page->grids()) {
                    auto* header = grid->view()->multiLevelHeader();
                    const qreal base = header->font().pointSizeF();
                    for (const auto& cell : header->cells()) {
                        int width = 0;
                        // A merged cell's width is the sum of its sections. For example, sections
                        // of 60 and 80 pixels give 140, which leaves 134 for any single word.
                        for (int s = cell.firstSection; s <= cell.lastSection; ++s) width += header->sectionSize(s);
                        const auto fitted = header->fitted(cell.text, width);
                        // The section number and cell text go into each failure message, so a
                        // failure names the title that did not fit.
                        const QString where = QStringLiteral("%1 «%2»").arg(section).arg(cell.text);
                        QVERIFY2(fitted.font.pointSizeF() >= base - 1.5, qPrintable(where));
                        const QFontMetrics fm(fitted.font);
                        for (const auto& line : fitted.text.split(QLatin1Char('\n')))
                            for (const auto& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                                QVERIFY2(fm.horizontalAdvance(word) <= width - 6, qPrintable(where + QStringLiteral(": ") + word));
                    }
                }
            }
        }
    }

    // A page is built when it is first shown: each one reached by the page
    // keys in a fresh window shows its own section with the institution's
    // figures, and the keys go on from it.
    void everyPageReachedByThePageKeysShowsItsFigures() {
        AppFixture f;
        auto w = f.openWindow();
        QCOMPARE(w->activePage()->sectionId(), 1);
        // Eighteen Ctrl+PageDown presses go all the way round, as step % 18 + 1 shows: step 1
        // lands on section 2, step 17 on section 18, and step 18 on section 1 again.
        for (int step = 1; step <= 18; ++step) {
            QTest::keyClick(w->pages()->tabBar(), Qt::Key_PageDown, Qt::ControlModifier);
            const int section = step % 18 + 1;
            auto* page = w->activePage();
            QVERIFY(page != nullptr);
            QCOMPARE(page->sectionId(), section);
            QCOMPARE(w->pages()->currentWidget(), page);
            QVERIFY(page->isVisible());
            // The info panel must begin with the caption of each page reached, and the full text
            // is printed on failure.
            QVERIFY2(w->infoPanel()->text().startsWith(page->caption()), qPrintable(w->infoPanel()->text()));
            // A designed page opens on its speciality rows, which a new
            // database has none of: its total rows are one inner page back.
            if (auto* designed = qobject_cast<app::DesignedPage*>(page)) {
                QTest::keyClick(w->pages()->tabBar(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
                QCOMPARE(designed->innerIndex(), designed->totalsIndex());
            }
            // At least one of the page's models has rows. This shows the page was bound to the
            // institution's figures when it was first shown.
            const auto models = page->models();
            QVERIFY2(std::any_of(models.begin(), models.end(), [](const auto* m) { return m != nullptr && m->rowCount() > 0; }),
                     qPrintable(page->caption()));
        }
        // From section 1, Ctrl+PageUp wraps back to the last section.
        QTest::keyClick(w->pages()->tabBar(), Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(w->activePage()->sectionId(), 18);
    }

    void builtSectionWithAnAppendix() {
        AppFixture f;
        auto w = f.openWindow();
        int section = 0;
        // The last built section with an appendix, in description order, is the one chosen. The
        // test fails rather than skips if the form has none.
        for (const auto& s : w->description().sections())
            if (!s.designed() && s.appendix) section = s.id;
        QVERIFY(section > 0);
        showPage(*w, section, 1);
        auto* page = builtPage(*w, section);
        QVERIFY(page->appendixGrid() != nullptr);
        auto* splitter = page->findChild<QSplitter*>(QStringLiteral("cxSplitter_%1_Appendix").arg(section));
        QVERIFY(splitter != nullptr);
        QCOMPARE(splitter->handleWidth(), 8);
        QCOMPARE(splitter->count(), 2);  // the main grid above the appendix pane
        QVERIFY(page->findChild<QLabel*>(QStringLiteral("lblOKEI_%1_Appendix").arg(section)) != nullptr);
        // The main grid keeps only rows up to maxMainRow, and the appendix only rows from
        // minAppendixRow up. Both models must be non-empty for the check to mean anything.
        const int maxMain = w->description().maxMainRow(section);
        const int minAppendix = w->description().minAppendixRow(section);
        QVERIFY(page->model()->rowCount() > 0 && page->appendixModel()->rowCount() > 0);
        for (const auto& r : page->model()->rows()) QVERIFY(r.data.key.row <= maxMain);
        for (const auto& r : page->appendixModel()->rows()) QVERIFY(r.data.key.row >= minAppendix);
    }

    // Tab 1 is enabled with the head selected and disabled with branch 2. pageChange follows each
    // locate before the tab state is read, and selecting the head again enables the tab once more.
    void sectionOneTwoIsDisabledForABranch() {
        AppFixture f;
        auto w = f.openWindow();
        QVERIFY(w->pages()->isTabEnabled(1));
        w->selector()->locate(2);
        w->pages()->pageChange();
        QVERIFY(!w->pages()->isTabEnabled(1));
        w->selector()->locate(1);
        w->pages()->pageChange();
        QVERIFY(w->pages()->isTabEnabled(1));
    }

    void switchingTheFormOfStudyRebindsAndRecolours() {
        AppFixture f;
        auto db = f.folder.open();
        auto w = f.openWindow();
        showPage(*w, 6, 1);
        // The value is written straight into the database while form of study 1 is shown, so the
        // grid shows it only after the page is bound again.
        db.exec("UPDATE T_DATA SET GR3 = 42 WHERE ID = 1 AND ID_SECTION = 6 AND ID_VO = 1 AND ID_ROW = 1");
        // Form of study 5 rebinds the same model to its own rows and turns the info text purple.
        // Going back to form 1 turns it blue and reads the 42 into column 2.
        showPage(*w, 6, 5);
        QCOMPARE(w->currentVo(), 5);
        QCOMPARE(w->infoPanel()->text(), QStringLiteral("Раздел 2.2. Заочная форма обучения"));
        QCOMPARE(w->infoPanel()->palette().color(QPalette::WindowText), QColor(0x80, 0x00, 0x80));
        auto* model = builtPage(*w, 6)->model();
        // The model pointer is taken once and used after both switches, so the same object is
        // rebound rather than replaced.
        QCOMPARE(model->rows().front().data.key.vo, 5);
        showPage(*w, 6, 1);
        QCOMPARE(w->infoPanel()->palette().color(QPalette::WindowText), QColor(0x00, 0x00, 0xFF));
        QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("42"));
    }

    void pageOfSectionTwoNineBindsItsRowsAndTotals() {
        AppFixture f;
        auto db = f.folder.open();
        // Rows 2, 4 and 5 of section 13 are inserted before the window opens, so the first binding
        // already sees them.
        db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR4) VALUES "
                "(1, 22, 1, 13, 2, 300031, 1), (1, 22, 1, 13, 4, 300051, 2), (1, 22, 1, 13, 5, 300004, 3)");
        auto w = f.openWindow();
        auto* page = designedPage(*w, 13);
        // Inner pages 0, 1 and 2 are speciality pages, and each shows only its own row: page 0
        // shows row 2, page 1 shows row 4, page 2 shows row 5.
        const std::vector<std::pair<int, int>> pages = {{0, 2}, {1, 4}, {2, 5}};
        for (const auto& [inner, row] : pages) {
            showPage(*w, 13, 1, inner);
            QVERIFY(page->onSpecialityPage());
            const auto& rows = page->specialityModel(inner)->rows();
            QCOMPARE(rows.size(), std::size_t{1});
            QCOMPARE(rows.front().data.key.row, row);
        }
        // Inner page 3 is the totals page: its model has six rows, and the second one prints its
        // number as 02.
        showPage(*w, 13, 1, 3);
        QVERIFY(!page->onSpecialityPage());
        QCOMPARE(page->totalsModel()->rowCount(), 6);
        QCOMPARE(page->totalsModel()->index(1, 1).data().toString(), QStringLiteral("02"));
    }

    void missingTotalRowsAreCreatedOnBinding() {
        AppFixture f;
        auto db = f.folder.open();
        auto w = f.openWindow();
        // Showing section 14 for form of study 3 leaves exactly one database row per row in the
        // description.
        showPage(*w, 14, 3);
        const auto rows = count(db, "SELECT count(*) FROM T_DATA WHERE ID = 1 AND ID_SECTION = 14 AND ID_VO = 3");
        QCOMPARE(rows, static_cast<std::int64_t>(w->description().rows(14).size()));
        // After row 5 is deleted, showing the page again restores it with GR3 equal to 0. A
        // missing row would make count return its -1 fallback instead.
        db.exec("DELETE FROM T_DATA WHERE ID = 1 AND ID_SECTION = 14 AND ID_VO = 3 AND ID_ROW = 5");
        showPage(*w, 14, 3);
        QCOMPARE(count(db, "SELECT count(*) FROM T_DATA WHERE ID = 1 AND ID_SECTION = 14 AND ID_VO = 3"), rows);
        QCOMPARE(count(db, "SELECT GR3 FROM T_DATA WHERE ID = 1 AND ID_SECTION = 14 AND ID_VO = 3 AND ID_ROW = 5"), 0);
    }

    void failedConnectionWarnsAndLeavesAnEmptyWindow() {
        AppFixture f;
        // 8192 bytes of 'z' replace the database file, so the connection fails when the window
        // opens.
        test::writeText(f.folder.folder.database(), std::string(8192, 'z'));
        auto w = f.openWindow();
        QCOMPARE(f.dialogs->shown.size(), std::size_t{1});
        QVERIFY(f.dialogs->shown.front().text.startsWith(QStringLiteral("Ошибка подключения к БД - ")));
        QCOMPARE(f.dialogs->shown.front().caption, QStringLiteral("Ошибка"));
        QVERIFY(f.dialogs->shown.front().icon == app::UserDialogs::Icon::Warning);
        // -1 means no institution is current.
        QCOMPARE(w->currentInstitution(), -1);
        // The pages come from the database: none without it, and the
        // commands find nothing to work on.
        QCOMPARE(w->pages()->count(), 0);
        // With no connection, triggering Control adds no dialog, so the count stays at one.
        w->command(QStringLiteral("Control"))->trigger();
        QCOMPARE(f.dialogs->shown.size(), std::size_t{1});
        // Once the file is sound again, reconnecting brings the pages.
        std::filesystem::remove(f.folder.folder.database());
        test::TestFolder fresh;
        std::filesystem::copy_file(fresh.folder.database(), f.folder.folder.database());
        QVERIFY(w->dbActivate());
        QCOMPARE(w->pages()->count(), 18);
    }

    // A reconnection that fails leaves no figures on the screen, and the
    // status bar says no institution is open.
    void aFailedReconnectionEmptiesTheGrids() {
#ifdef _WIN32
        QSKIP("Windows lets nobody replace a database file the program holds open");
#endif
        AppFixture f;
        // A figure in section 6 makes sure the grid has rows before the file is swapped.
        f.folder.open().exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3) VALUES (1, 22, 1, 6, 1, 0, 45)");
        auto w = f.openWindow();
        test::goTo(*w, 6, 1);
        auto* model = qobject_cast<app::BuiltPage*>(w->page(6))->model();
        QVERIFY(model->rowCount() > 0);
        // Another hand replaces the file with one that is not a database.
        const auto file = f.folder.folder.database();
        // The damaged file is written beside the database and renamed over it, so the replacement
        // happens while the window still has its connection.
        test::writeText(file.string() + ".new", std::string(8192, 'z'));
        std::filesystem::rename(file.string() + ".new", file);
        // whenShown closes the details window as soon as it appears, so running the Details
        // command returns and the checks after it run.
        test::whenShown<app::DetailsWindow>([](app::DetailsWindow* d) { d->close(); });
        test::clickCommand(*w, QStringLiteral("Details"));
        QVERIFY(f.dialogs->texts().last().startsWith(QStringLiteral("Ошибка подключения к БД - ")));
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(w->editedLabel()->text(), QStringLiteral("ОУ не открыто: нет подключения к базе данных"));
        QVERIFY(w->savedLabel()->text().isEmpty());
        QApplication::processEvents();  // the marks, checked again
        QVERIFY(!w->violationsButton()->isVisible());
    }

    void unknownFieldOfTheDescriptionIsReportedOnce() {
        AppFixture f;
        // Field GR99 replaces GR4 in one column of section 6's description, so opening the window
        // reports it once, naming the section and the field.
        f.folder.open().exec("UPDATE T_Form_Col SET Field = 'GR99' WHERE ID_FORM = 22 AND ID_SECTION = 6 AND Field = 'GR4'");
        auto w = f.openWindow();
        QCOMPARE(f.dialogs->shown.size(), std::size_t{1});
        QVERIFY(f.dialogs->shown.front().text.contains(QStringLiteral("Раздел 2.2")));
        QVERIFY(f.dialogs->shown.front().text.contains(QStringLiteral("GR99")));
        // Showing the section afterwards adds no second dialog.
        showPage(*w, 6, 1);
        QCOMPARE(f.dialogs->shown.size(), std::size_t{1});
    }

    void branchNameDialogKeepsTheNameOnOneLineAndRefusesBlanks() {
        // The fixture's dialogs are where the branch name dialog's refusal lands, and the dialog
        // works on the separate branch folder's database.
        AppFixture f(0, false);
        test::TestFolder branch(true);
        auto db = branch.open();
        app::BranchNameDialog dialog(db);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Введите наименование филиала"));
        QSignalSpy saved(&dialog, &app::BranchNameDialog::saved);
        dialog.show();
        // Return adds no line break: the text is still the three spaces.
        QTest::keyClicks(dialog.nameEdit(), QStringLiteral("   "));
        QTest::keyClick(dialog.nameEdit(), Qt::Key_Return);
        QCOMPARE(dialog.nameEdit()->toPlainText(), QStringLiteral("   "));
        auto* save = dialog.findChild<QPushButton*>(QStringLiteral("Save"));
        // A name of spaces alone brings the empty-name message and no saved signal.
        save->click();
        QCOMPARE(f.dialogs->texts(), QStringList{QString::fromUtf8(startup::kBranchNameEmptyMessage)});
        QCOMPARE(saved.count(), 0);
        dialog.nameEdit()->insertPlainText(QStringLiteral("Филиал"));
        save->click();
        QCOMPARE(saved.count(), 1);
        // The branch is stored with id 9999 and parent 0, and its name keeps the leading spaces
        // typed before it.
        QCOMPARE(db.scalarInt("SELECT count(*) FROM T_INSTITUTION WHERE ID = 9999 AND PARENT_ID = 0", -1), 1);
        auto st = db.prepare("SELECT NAME FROM T_INSTITUTION");
        QVERIFY(st.step());
        QCOMPARE(QString::fromStdString(st.getText(0)), QStringLiteral("   Филиал"));
    }
};

// QTEST_MAIN supplies main, creating the application object the widgets need before it runs the
// slots.
QTEST_MAIN(MainWindowTest)
#include "core/startup/startup.h"
#include "main_window_test.moc"
