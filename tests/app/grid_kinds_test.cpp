// Every kind of data grid, driven as the user drives it: the main grid of a
// built page and its appendix, the totals grid of a designed page and its
// appendix, the grid of speciality rows. Typing after Tab and a click, the
// jump from the protocol to a violated cell, row names and figures shown
// whole.

#include "app/checks/protocol_panel.h"
#include "app/entry/built_page.h"
#include "app/entry/data_rows_model.h"
#include "app/entry/designed_page.h"
#include "app/entry/section_page.h"
#include "app/entry/section_pages.h"
#include "app/widgets/footer_bar.h"
#include "app/widgets/form_grid.h"
#include "app/widgets/form_grid_delegate.h"
#include "app/widgets/grid_roles.h"
#include "app_fixture.h"
#include "core/entry/dictionary.h"
#include "core/form/form_description.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

using namespace kmt3;
using test::AppFixture;
using test::clickTab;
using test::goTo;
using test::columnOf;

namespace {


// Reads one stored figure of form 22 by the five parts of a row key. It returns -1 when no row
// matches, so a missing row fails every comparison against the 7, 20 or 6 typed.
double stored(const db::Database& db, const entry::RowKey& key, int gr) {
    auto st = db.prepare("SELECT GR" + std::to_string(gr) +
                         " FROM T_DATA WHERE ID = ?1 AND ID_FORM = 22 AND ID_VO = ?2 AND ID_SECTION = ?3 AND ID_ROW = ?4 "
                         "AND DIC_VAL = ?5");
    st.bind(1, key.id);
    st.bind(2, key.vo);
    st.bind(3, key.section);
    st.bind(4, key.row);
    st.bind(5, key.dicVal);
    return st.step() ? st.getDouble(0) : -1;
}

// The first cell of a model that takes typing.
QModelIndex firstEditable(const QAbstractItemModel* m) {
    // Scans row by row, left to right within a row; an invalid index when no cell is editable,
    // which the callers check.
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->flags(m->index(r, c)) & Qt::ItemIsEditable) return m->index(r, c);
    return {};
}

// The room a cell's text has, as the grid's delegate lays it out.
QStyleOptionViewItem cellOption(const app::FormGridView* view, const QModelIndex& index) {
    // Fills the option as the grid's delegate would receive it: the view's font and wrapping, and
    // the index's text and alignment.
    QStyleOptionViewItem opt;
    opt.initFrom(view);
    opt.font = view->font();
    opt.fontMetrics = QFontMetrics(view->font());
    opt.features |= QStyleOptionViewItem::HasDisplay;
    if (view->wordWrap()) opt.features |= QStyleOptionViewItem::WrapText;
    opt.text = index.data(Qt::DisplayRole).toString();
    opt.displayAlignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    int width = view->columnWidth(index.column());
    // For a cell with EllipsisRole set, the ellipsis rectangle's width plus 1 px is taken off.
    // Example: a 200 px column whose ellipsis rectangle is 20 px wide leaves 179 px for text.
    if (index.data(app::EllipsisRole).toBool())
        width -= app::FormGridDelegate::ellipsisRect(QRect(0, 0, width, view->rowHeight(index.row()))).width() + 1;
    opt.rect = QRect(0, 0, width, view->rowHeight(index.row()));
    return opt;
}

// The text of a cell needs no more room than the cell has.
bool shownWhole(const app::FormGridView* view, const QModelIndex& index) {
    const QStyleOptionViewItem opt = cellOption(view, index);
    // The delegate's sizeHint gives the room the text needs; both sides must fit, so wrapped text
    // fails when the row is too low.
    const QSize need = view->gridDelegate()->sizeHint(opt, index);
    return need.width() <= opt.rect.width() && need.height() <= opt.rect.height();
}

// The text of a cell fits on one line of the cell.
bool onOneLine(const app::FormGridView* view, const QModelIndex& index) {
    QStyleOptionViewItem opt = cellOption(view, index);
    const int width = opt.rect.width();
    // With wrapping off and an empty rect, sizeHint reports the text's single-line width, compared
    // with the width kept before the rect was cleared.
    opt.features &= ~QStyleOptionViewItem::WrapText;
    opt.rect = QRect();
    return view->gridDelegate()->sizeHint(opt, index).width() <= width;
}

// Sums the widths of the columns that are not hidden, to compare with the viewport's width.
int columnsWidth(const app::FormGridView* view) {
    int w = 0;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (!view->isColumnHidden(c)) w += view->columnWidth(c);
    return w;
}

// Every grid of every page and inner page, shown as the user shows it.
void forEveryGrid(app::MainWindow& w, int vo,
                  const std::function<void(const QString& where, app::FormGrid* grid)>& check) {
    for (const auto& section : w.description().sections()) {
        auto* page = w.page(section.id);
        // 0 for a section without forms of study, else the vo of its first form of study.
        const int pageVo = section.studyForms.empty() ? 0 : section.studyForms.front().vo == vo ? vo : section.studyForms.front().vo;
        // At least one pass, so a section without inner pages is visited once with inner page -1.
        const int inners = std::max<int>(1, static_cast<int>(section.innerPages.size()));
        for (int inner = 0; inner < inners; ++inner) {
            // The page is shown before its grids are listed, so each grid is checked as laid out
            // on screen.
            goTo(w, section.id, pageVo, section.innerPages.empty() ? -1 : inner);
            for (auto* grid : page->grids()) {
                const QString where = QStringLiteral("%1 %2 %3").arg(QString::fromStdString(section.name)).arg(inner).arg(grid->objectName());
                check(where, grid);
            }
        }
    }
}

}  // namespace

class GridKindsTest : public QObject {
    Q_OBJECT
private slots:
    // For every grid kind and each of three click places, the test clicks the first editable cell,
    // types 7 and presses Tab. It then clicks the next editable cell at that place, types 20 and
    // presses Return. Both figures must be stored.
    void typingAfterTabAndAClickReplacesTheValueShown() {
        AppFixture f(0);
        auto db = f.folder.open();
        // A speciality row of 2.1.1, row 01, in each form of study.
        const auto entries = entry::loadDictionary(db, "Q_DIC_FGOS");
        // One speciality row (section 3, row 1, the dictionary's first entry) in each of forms 1,
        // 3 and 5, so each click case has a speciality grid with a row.
        for (const int vo : {1, 3, 5})
            db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL) VALUES (1, 22, ?1, 3, 1, ?2)", vo,
                    entries.front().idDic);
        auto w = f.openWindow();
        QApplication::setActiveWindow(w.get());
        // Where in the editor the click lands; each in a form of study of its own,
        // so that every case starts from cells holding 0.
        const std::pair<const char*, int> clicks[] = {{"left edge", 1}, {"middle", 3}, {"right edge", 5}};
        for (const test::GridKind& kind : test::gridKinds(false)) {
            for (const auto& [place, vo] : clicks) {
                const QString where = kind.name + QStringLiteral(", click at the ") + QString::fromLatin1(place);
                goTo(*w, kind.section, vo, kind.inner);
                app::FormGrid* grid = kind.grid(*w);
                auto* view = grid->view();
                auto* model = qobject_cast<app::DataRowsModel*>(grid->model());
                QVERIFY2(model != nullptr && model->rowCount() > 0, qPrintable(where));
                const QModelIndex first = firstEditable(model);
                QVERIFY2(first.isValid(), qPrintable(where));
                // When no next editable cell exists, next is first itself; then the check for 7 is
                // skipped, as 20 overwrites it.
                const QModelIndex next = view->nextEditable(first, true).isValid() ? view->nextEditable(first, true) : first;
                const auto firstKey = model->rows()[static_cast<std::size_t>(first.row())].data.key;
                const auto nextKey = model->rows()[static_cast<std::size_t>(next.row())].data.key;
                const int firstGr = model->columns()[static_cast<std::size_t>(first.column())].valueColumn;
                const int nextGr = model->columns()[static_cast<std::size_t>(next.column())].valueColumn;

                // A value typed into the first cell, then Tab: the next cell is
                // current, its "0" shown.
                view->scrollTo(first);
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(first).center());
                QTest::keyClicks(view, QStringLiteral("7"));
                auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                QVERIFY2(editor != nullptr, qPrintable(where));
                QTest::keyClick(editor, Qt::Key_Tab);
                // Tab must post the editor and leave focus on the view itself, with next as its
                // current cell.
                QVERIFY2(QApplication::focusWidget() == view && view->currentIndex() == next, qPrintable(where));

                // A click on it, then "20".
                view->scrollTo(next);
                const QRect cell = view->visualRect(next);
                // vo 1 clicks 2 px inside the left edge, vo 3 the centre, vo 5 2 px inside the
                // right edge.
                const int x = vo == 1 ? cell.left() + 2 : vo == 3 ? cell.center().x() : cell.right() - 2;
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(x, cell.center().y()));
                test::typeKeys(QStringLiteral("20"));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                if (next != first) QVERIFY2(stored(db, firstKey, firstGr) == 7.0, qPrintable(where));
                QVERIFY2(stored(db, nextKey, nextGr) == 20.0,
                         qPrintable(where + QStringLiteral(": %1").arg(stored(db, nextKey, nextGr))));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            }
        }
        // No dialog went through the fixture in any case.
        QVERIFY(f.dialogs->shown.empty());
    }

    // Inserts figures that break rules in grids of four kinds, runs Control and drags the protocol
    // up. For each rule line it double-clicks the line. It then checks the page, the focused grid,
    // and the current cell's key and column. It also checks that the cell lies wholly in view,
    // clear of frozen columns and uncovered, that the list still shows the line, and that typing 6
    // behaves as the cell's lock allows.
    void theJumpToAViolationShowsItsCellWhenTheProtocolTakesMostOfTheWindow() {
        AppFixture f(0);
        auto db = f.folder.open();
        // Violations whose cells lie far down or far to the right of a grid of
        // each kind a violation leads to. (The appendix of 2.2 has none.)
        db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR8) VALUES (1, 22, 1, 11, 18, 0, 5)");
        db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR24) VALUES (1, 22, 1, 5, 4, 0, 5)");
        db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR4) VALUES (1, 22, 1, 5, 6, 0, 5)");
        auto okso = entry::loadDictionary(db, "Q_DIC_OKSO");
        // Sorted by code, the 40 rows take the 40 lowest codes; only the last, i == 39, gets GR20
        // = 5, so its row lies far down the speciality grid.
        std::sort(okso.begin(), okso.end(), [](const auto& a, const auto& b) { return a.kod < b.kod; });
        for (std::size_t i = 0; i < 40; ++i)
            db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR20) VALUES (1, 22, 1, 5, 1, ?1, ?2)",
                    okso[i].idDic, i == 39 ? 5 : 0);
        struct Jump {
            QString kind;
            QString rule;  // leads the violation's line in the list
            // The key and value column the jump must land on; dicVal is 0 except for the
            // speciality row.
            int section, row, gr, dicVal;
        };
        const Jump jumps[] = {
            {QStringLiteral("built grid (2.7)"), QStringLiteral("Графа 8 строка 18 <="), 11, 18, 8, 0},
            {QStringLiteral("totals grid (2.1.3)"), QStringLiteral("Строка 04 графа 24 <="), 5, 4, 24, 0},
            {QStringLiteral("appendix of a totals grid (2.1.3)"), QStringLiteral("Строка 6 <="), 5, 6, 4, 0},
            {QStringLiteral("speciality grid (2.1.3)"), QStringLiteral("Графа 20 строка 01 ="), 5, 1, 20, okso[39].idDic},
        };
        auto w = f.openWindow();
        QApplication::setActiveWindow(w.get());
        test::clickCommand(*w, QStringLiteral("Control"));
        QVERIFY(w->protocol()->isVisible());
        auto* splitter = w->findChild<QSplitter*>(QStringLiteral("ProtocolSplitter"));
        auto* list = w->protocol()->violations();
        for (const Jump& jump : jumps) {
            // The protocol dragged up as far as it goes: the pages keep no more
            // than their least height.
            auto* handle = splitter->handle(1);
            const QPoint grip = handle->rect().center();
            // up is the handle's distance above one fifth of the splitter's height. Example: a
            // 1000 px splitter with its handle at y 700 gives up = 500, so the handle ends near y
            // 200. The protocol (index 1) must then be taller than the pages (index 0).
            const int up = handle->y() - splitter->height() / 5;
            QTest::mousePress(handle, Qt::LeftButton, {}, grip);
            QTest::mouseMove(handle, grip - QPoint(0, up / 2));
            QTest::mouseMove(handle, grip - QPoint(0, up));
            QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(0, up));
            QVERIFY2(splitter->sizes().at(1) > splitter->sizes().at(0), qPrintable(jump.kind + QStringLiteral(": %1 / %2, pages at least %3").arg(splitter->sizes().at(0)).arg(splitter->sizes().at(1)).arg(w->pages()->minimumSizeHint().height())));

            QTreeWidgetItem* item = nullptr;
            for (int i = 0; i < list->topLevelItemCount() && item == nullptr; ++i) {
                // Each line stores in UserRole the index of its record. A line is taken when its
                // text holds the rule and its record's dicVal matches, which keeps lines of the
                // same rule on other rows from being picked.
                const auto& r = w->protocol()->records()[static_cast<std::size_t>(list->topLevelItem(i)->data(0, Qt::UserRole).toInt())];
                if (list->topLevelItem(i)->text(0).contains(jump.rule) && r.dicVal == jump.dicVal) item = list->topLevelItem(i);
            }
            QVERIFY2(item != nullptr, qPrintable(jump.kind));
            list->scrollToItem(item);
            // A double click: the first press and release, then the second.
            const QPoint at = list->visualItemRect(item).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);

            auto* page = w->activePage();
            QCOMPARE(page->sectionId(), jump.section);
            app::FormGrid* grid = nullptr;
            // The grid whose view holds focus after the jump; the last one if several did.
            for (auto* g : page->grids())
                if (g->view()->hasFocus()) grid = g;
            QVERIFY2(grid != nullptr, qPrintable(jump.kind));
            auto* view = grid->view();
            auto* model = qobject_cast<app::DataRowsModel*>(grid->model());
            const QModelIndex cell = view->currentIndex();
            QVERIFY2(cell.isValid(), qPrintable(jump.kind));
            const auto& key = model->rows()[static_cast<std::size_t>(cell.row())].data.key;
            QCOMPARE(key.row, jump.row);
            QCOMPARE(key.dicVal, jump.dicVal);
            QCOMPARE(model->columns()[static_cast<std::size_t>(cell.column())].valueColumn, jump.gr);
            // The whole cell in the grid's view, clear of the frozen columns,
            // and nothing over it.
            const QRect rect = view->visualRect(cell);
            int frozen = 0;
            // frozen sums the widths of the frozen columns on the left; the cell's left edge must
            // lie at or past it.
            for (int c = 0; c < view->frozenColumns(); ++c) frozen += view->columnWidth(c);
            QVERIFY2(view->viewport()->rect().contains(rect) && rect.left() >= frozen,
                     qPrintable(jump.kind + QStringLiteral(": cell (%1, %2, %3×%4), view %5×%6, frozen %7")
                                                .arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())
                                                .arg(view->viewport()->width()).arg(view->viewport()->height()).arg(frozen)));
            // The widget found at the cell's centre must be the viewport itself, so nothing lies
            // over the cell.
            QVERIFY2(test::widgetSeenAt(view->viewport(), rect.center()) == view->viewport(), qPrintable(jump.kind));
            // The protocol keeps its list in view.
            QVERIFY2(list->viewport()->height() >= list->visualItemRect(item).height(), qPrintable(jump.kind));
            // What is typed there replaces the figure shown (a locked cell
            // keeps it).
            const double expected = (model->flags(cell) & Qt::ItemIsEditable) ? 6.0 : stored(db, key, jump.gr);
            test::typeKeys(QStringLiteral("6"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QVERIFY2(stored(db, key, jump.gr) == expected, qPrintable(jump.kind + QStringLiteral(": %1").arg(stored(db, key, jump.gr))));
        }
    }

    // Every page with an appendix (2.2 «Справка», the totals of 2.1.3): the
    // appendix shows all its rows with no more than a row's room to spare,
    // and its main grid takes the rest, all its rows where the window has
    // the room.
    void anAppendixTakesTheHeightOfItsRowsAndItsMainGridTheRest() {
        AppFixture f(0);
        test::generateFigures(f.folder, 3);
        auto w = f.openWindow();
        // Large enough that each main grid can show all its rows.
        w->resize(1600, 1000);
        int pages = 0;
        for (const auto& section : w->description().sections()) {
            if (!section.appendix) continue;
            auto* page = w->page(section.id);
            // On a page with inner pages, the appendix sits on the totals inner page, so that
            // index is shown; -1 otherwise.
            const int inner = section.innerPages.empty() ? -1 : qobject_cast<app::DesignedPage*>(page)->totalsIndex();
            goTo(*w, section.id, section.studyForms.empty() ? 0 : section.studyForms.front().vo, inner);
            QApplication::processEvents();
            const auto grids = page->grids();
            QCOMPARE(grids.size(), std::size_t{2});
            auto* main = grids[0];
            auto* appendix = grids[1];
            const QString where = QString::fromStdString(section.name);
            // Spare room under the appendix's rows: at least 0 and at most one row plus the
            // horizontal scroll bar. Example: 24 px rows and a 16 px bar allow 0 to 40 px.
            const int spare = appendix->view()->viewport()->height() - appendix->rowsHeight();
            QVERIFY2(spare >= 0 && spare <= appendix->view()->rowHeight(0) + appendix->view()->horizontalScrollBar()->height(),
                     qPrintable(where + QStringLiteral(": %1 px spare under the appendix's rows").arg(spare)));
            QVERIFY2(main->view()->viewport()->height() >= main->rowsHeight(),
                     qPrintable(where + QStringLiteral(": rows of %1 px in %2 px").arg(main->rowsHeight()).arg(main->view()->viewport()->height())));
            ++pages;
        }
        // At least two pages with an appendix were checked, so the loop cannot pass empty.
        QVERIFY(pages >= 2);
    }

    // Marks coming and going move no tab, inner page tab or radio button, and
    // a figure being typed widens no column.
    void tabsAndColumnsStayWhereTheyAre() {
        AppFixture f(0);
        test::generateFigures(f.folder, 5);
        auto w = f.openWindow();
        QApplication::setActiveWindow(w.get());
        w->resize(1600, 1000);
        goTo(*w, 4, 1, 2);  // 2.1.2, its totals
        auto* page = qobject_cast<app::DesignedPage*>(w->page(4));
        // Tab rectangles of the pages, then of the inner pages, then the radio buttons' geometry,
        // always in that order, so two calls compare element by element.
        auto geometry = [&] {
            QList<QRect> places;
            for (int i = 0; i < w->pages()->count(); ++i) places << w->pages()->tabBar()->tabRect(i);
            for (int i = 0; i < page->innerPages()->count(); ++i) places << page->innerPages()->tabBar()->tabRect(i);
            for (auto* radio : page->findChildren<QRadioButton*>()) places << radio->geometry();
            return places;
        };
        QApplication::processEvents();
        const auto marked = geometry();
        // With generated figures, tab 3 carries a mark before LiveCheck is toggled off.
        QVERIFY(w->pages()->tabMarked(3));  // marks are there
        test::clickCommand(*w, QStringLiteral("LiveCheck"));  // off: every mark goes
        QApplication::processEvents();
        QVERIFY(!w->pages()->tabMarked(3));
        QCOMPARE(geometry(), marked);

        // A ten-digit figure typed into a narrow column, key by key.
        auto* view = page->totalsGrid()->view();
        const QModelIndex cell = page->totalsModel()->index(page->totalsModel()->rowOf(4, 0), columnOf(*page->totalsModel(), 4));
        view->scrollTo(cell);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QList<int> widths;
        // Widths are taken once the click has opened the cell, before any digit, and compared
        // after each digit and its processed events.
        for (int c = 0; c < page->totalsModel()->columnCount(); ++c) widths << view->columnWidth(c);
        for (const QChar digit : QStringLiteral("1234567890")) {
            test::typeKeys(QString(digit));
            QApplication::processEvents();
            for (int c = 0; c < page->totalsModel()->columnCount(); ++c)
                QVERIFY2(view->columnWidth(c) == widths[c], qPrintable(QStringLiteral("column %1 after %2").arg(c).arg(digit)));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }

    // At widths 1600 and 1024, every row name on every grid must be shown whole. A grid with a
    // wrapped name must have columns filling its viewport. At 1024 at least one grid must wrap, so
    // the rule is actually exercised.
    void rowNamesAreWholeAndTakeTheWidthTheWindowHasFree() {
        AppFixture f(0);
        auto db = f.folder.open();
        // On every page of speciality rows, the entry of its dictionary with
        // the longest name.
        const auto description = form::FormDescription::load(db, 22);
        for (const auto& section : description.sections())
            for (const auto& inner : section.innerPages) {
                if (inner.isTotals()) continue;
                const auto entries = entry::loadDictionary(db, inner.dictionary);
                // Longest by QString length, characters rather than UTF-8 bytes.
                const auto longest = std::max_element(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
                    return QString::fromStdString(a.kodName).size() < QString::fromStdString(b.kodName).size();
                });
                // One row per inner page of specialities, at that page's row, holding the entry
                // with the longest name.
                db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL) VALUES (1, 22, 1, ?1, ?2, ?3)",
                        section.id, inner.row, longest->idDic);
            }
        auto w = f.openWindow();
        for (const int width : {1600, 1024}) {
            w->resize(width, 900);
            QApplication::processEvents();
            int wrappedGrids = 0;
            forEveryGrid(*w, 1, [&](const QString& where, app::FormGrid* grid) {
                auto* view = grid->view();
                const int name = grid->nameColumn();
                QVERIFY2(name >= 0 && grid->model()->rowCount() > 0, qPrintable(where));
                bool wrapped = false;
                for (int r = 0; r < grid->model()->rowCount(); ++r) {
                    const QModelIndex i = grid->model()->index(r, name);
                    QVERIFY2(shownWhole(view, i), qPrintable(QStringLiteral("%1, %2: «%3» in %4 px, row %5 px")
                                                                 .arg(where).arg(width).arg(i.data().toString())
                                                                 .arg(view->columnWidth(name)).arg(view->rowHeight(r))));
                    wrapped = wrapped || !onOneLine(view, i);
                }
                // A name wraps only when the window has no width left for it.
                if (wrapped) {
                    ++wrappedGrids;
                    // 1 px of slack against the viewport's width.
                    QVERIFY2(columnsWidth(view) >= view->viewport()->width() - 1,
                             qPrintable(QStringLiteral("%1, %2: columns %3 px, view %4 px")
                                            .arg(where).arg(width).arg(columnsWidth(view)).arg(view->viewport()->width())));
                }
            });
            if (width == 1024) QVERIFY(wrappedGrids > 0);  // the case is met
        }
    }

    void aTenDigitFigureIsWholeInItsCellAndInTheFooter() {
        AppFixture f(0);
        auto db = f.folder.open();
        const auto description = form::FormDescription::load(db, 22);
        for (const auto& section : description.sections())
            for (const auto& inner : section.innerPages) {
                if (inner.isTotals()) continue;
                db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL) VALUES (1, 22, 1, ?1, ?2, ?3)",
                        section.id, inner.row, entry::loadDictionary(db, inner.dictionary).front().idDic);
            }
        auto w = f.openWindow();
        forEveryGrid(*w, 1, [](const QString&, app::FormGrid*) {});  // every total row is there
        std::string set;
        // Builds "GR3 = 1234567890, ..., GR28 = 1234567890" for 26 columns; the UPDATE sets them
        // on every row of ID 1.
        for (int gr = 3; gr <= 28; ++gr) set += (set.empty() ? "" : ", ") + ("GR" + std::to_string(gr)) + " = 1234567890";
        db.exec("UPDATE T_DATA SET " + set + " WHERE ID = 1");
        int figures = 0, footers = 0;
        forEveryGrid(*w, 1, [&](const QString& where, app::FormGrid* grid) {
            auto* view = grid->view();
            auto* model = qobject_cast<app::DataRowsModel*>(grid->model());
            const QFontMetrics footerFont(grid->findChild<app::FooterBar*>()->font());
            for (int c = 0; c < model->columnCount(); ++c) {
                if (model->columns()[static_cast<std::size_t>(c)].kind != app::GridColumn::Kind::Value) continue;
                for (int r = 0; r < model->rowCount(); ++r) {
                    const QModelIndex i = model->index(r, c);
                    // Cells shaded with an X are skipped; every other value cell must show at
                    // least ten characters on one line.
                    if (i.data(app::ShadeRole).toInt() == static_cast<int>(app::CellShade::ShadedX)) continue;
                    QVERIFY2(i.data().toString().size() >= 10 && onOneLine(view, i),
                             qPrintable(QStringLiteral("%1: %2 in %3 px").arg(where, i.data().toString()).arg(view->columnWidth(c))));
                    ++figures;
                }
                // A hidden footer or one showing "X" is skipped; otherwise its text must be
                // exactly ten characters and fit with 6 px to spare.
                if (!grid->isFooterVisible() || grid->footerText(c) == QStringLiteral("X")) continue;
                QVERIFY2(grid->footerText(c).size() == 10 &&
                             footerFont.horizontalAdvance(grid->footerText(c)) <= view->columnWidth(c) - 6,
                         qPrintable(QStringLiteral("%1: footer %2 in %3 px").arg(where, grid->footerText(c)).arg(view->columnWidth(c))));
                ++footers;
            }
        });
        // Lower bounds on the cells and footers checked, so a pass that met too few of them fails.
        QVERIFY(figures > 1000 && footers > 100);
    }
};

QTEST_MAIN(GridKindsTest)
#include "grid_kinds_test.moc"
