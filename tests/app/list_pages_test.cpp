// The first speciality (or state) of every list page, added as a new user
// adds it: on every designed page, form of study and inner page of
// speciality rows, a click where the empty grid shows its "…" opens the row
// menu, "Добавить запись" opens the classifier, "Добавить" puts the row in.

#include "app/entry/classifier_window.h"
#include "app/entry/designed_page.h"
#include "app/entry/section_pages.h"
#include "app/widgets/form_grid.h"
#include "app_fixture.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace kmt3;
using test::AppFixture;
using test::clickTab;
using test::clickWhereSeen;
using test::whenShown;

namespace {

// Finds the page's radio group by its object name "RadioGroup_" plus the section id, then returns
// the button whose text equals the form's item; without the group it loops over an empty list and
// returns nullptr, as it does when no text matches.
QRadioButton* studyFormButton(app::SectionPage* page, const std::string& item) {
    auto* group = page->findChild<QGroupBox*>(QStringLiteral("RadioGroup_%1").arg(page->sectionId()));
    for (auto* b : group != nullptr ? group->findChildren<QRadioButton*>() : QList<QRadioButton*>())
        if (b->text() == QString::fromStdString(item)) return b;
    return nullptr;
}

}  // namespace

class ListPagesTest : public QObject {
    Q_OBJECT
private slots:
    // Each case depends on the one before it: it clicks the page tab, then the study form's radio
    // button, then the inner tab, and checks after each click that the window followed.
    void theFirstRowIsAddedFromTheEllipsisOfEveryEmptyListGrid() {
        AppFixture f(0);
        auto db = f.folder.open();
        auto w = f.openWindow();
        int cases = 0;
        for (const auto& section : w->description().sections()) {
            // Only designed pages are cast to DesignedPage, so the cast and its inner pages are
            // used only after this filter.
            if (!section.designed()) continue;
            auto* page = qobject_cast<app::DesignedPage*>(w->page(section.id));
            QVERIFY(page != nullptr);
            clickTab(w->pages()->tabBar(), w->pages()->indexOf(page));
            QCOMPARE(w->activePage(), page);
            for (const auto& studyForm : section.studyForms) {
                auto* radio = studyFormButton(page, studyForm.item);
                QVERIFY(radio != nullptr);
                QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));  // its circle
                QCOMPARE(w->currentVo(), studyForm.vo);
                for (const auto& inner : section.innerPages) {
                    // Totals pages are neither driven nor counted, so the expected total below
                    // leaves them out.
                    if (inner.isTotals()) continue;
                    clickTab(page->innerPages()->tabBar(), inner.index);
                    QCOMPARE(page->innerIndex(), inner.index);
                    const QString where = QStringLiteral("%1, %2, «%3»")
                                              .arg(QString::fromStdString(section.name), QString::fromStdString(studyForm.item),
                                                   QString::fromStdString(inner.caption));
                    auto* grid = page->specialityGrid(inner.index);
                    // The fixture starts with no rows, so every speciality grid must be empty
                    // here; a row left over from an earlier case would stop the ellipsis button
                    // from showing.
                    QVERIFY2(grid->model()->rowCount() == 0, qPrintable(where));
                    auto* button = grid->view()->findChild<QToolButton*>(QStringLiteral("EmptyRowButton"));
                    QVERIFY2(button != nullptr && button->isVisible(), qPrintable(where));

                    QString classifierCaption;
                    bool menuHadAdd = false;
                    whenShown<QMenu>([&](QMenu* menu) {
                        auto* add = menu->findChild<QAction*>(QStringLiteral("AddNewRec"));
                        // The '&' mnemonic markers are removed before the caption is compared.
                        menuHadAdd = add != nullptr && add->isEnabled() && QString(add->text()).remove(QLatin1Char('&')) == QStringLiteral("Добавить запись");
                        whenShown<app::ClassifierWindow>([&](app::ClassifierWindow* c) {
                            classifierCaption = c->windowTitle();
                            auto* view = c->grid();
                            // Selects the classifier's first row at column 1, adds it and closes
                            // the window, so one row should reach the grid.
                            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                                              view->visualRect(view->model()->index(0, 1)).center());
                            QTest::mouseClick(c->findChild<QPushButton*>(QStringLiteral("btnAddRec")), Qt::LeftButton);
                            QTest::mouseClick(c->findChild<QPushButton*>(QStringLiteral("btnClose")), Qt::LeftButton);
                        });
                        // Without the action the menu is closed so that the click can return; the
                        // failure then shows up at the menuHadAdd check.
                        if (add != nullptr)
                            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(add).center());
                        else
                            menu->close();
                    });
                    clickWhereSeen(button);
                    // A failed check inside a handler does not stop this slot, so the failure is
                    // picked up here and reported with the case's location.
                    QVERIFY2(!QTest::currentTestFailed(), qPrintable(where));
                    // The row can arrive later through the event loop, so the count is polled
                    // rather than read once.
                    QTRY_VERIFY2(grid->model()->rowCount() == 1, qPrintable(where));
                    QVERIFY2(menuHadAdd, qPrintable(where));
                    QCOMPARE(classifierCaption, QString::fromStdString(inner.classifierCaption));
                    QVERIFY2(!button->isVisible(), qPrintable(where));
                    // The query counts rows with ID 1 and a nonzero DIC_VAL for this form, section
                    // and inner row; exactly one stored row is expected.
                    const auto stored = db.scalarInt(
                        "SELECT count(*) FROM T_DATA WHERE ID = 1 AND DIC_VAL <> 0 AND ID_VO = ?1 AND ID_SECTION = ?2 "
                        "AND ID_ROW = ?3",
                        -1, studyForm.vo, section.id, inner.row);
                    QVERIFY2(stored == 1, qPrintable(where));
                    ++cases;
                }
            }
        }
        // 2.1.1, 2.1.2, 2.1.3: two rows in four forms; 2.8: two rows, full-time
        // only; 2.9: three rows in four forms.
        QCOMPARE(cases, 3 * 2 * 4 + 2 + 3 * 4);
    }
};

QTEST_MAIN(ListPagesTest)
#include "list_pages_test.moc"
