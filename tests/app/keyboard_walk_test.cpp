// A clerk's day in keys: a seeded walk of user actions (clicks on cells,
// digits, commas, signs, letters, Tab, Shift+Tab, Enter, Escape, arrows,
// Home and End, the page keys, undo and redo, a pasted block, the keys of
// the pages, inner pages and forms of study) over every page of a database
// already full of figures, sent as real key and mouse events. After every
// step the database, the cursor, the editor and the messages are compared
// with a model of what the keys mean:
// - a key that can be no part of a figure (a letter, a sign, a point, a
//   second comma, an eleventh character) is dropped where it is typed;
// - what is typed replaces the value the cell shows; Tab, Enter and the
//   arrows post it and move on, Escape drops it; a value refused when it is
//   posted changes nothing and marks its cell, and the cursor goes on as the
//   key asked all the same: a figure lands in the cell it was typed for or
//   nowhere;
// - while another copy of the program holds the database, a figure posted
//   cannot be written: a box says so, and the keys that keep coming at a
//   clerk's pace (20 to 150 ms apart, eyes on the paper) while it is up are
//   dropped until the clerk stops and answers it;
// - a key on a cell that takes no typing changes nothing;
// - undo and redo take back and redo whole steps and show their cell;
// - the totals always follow their speciality rows.
//
// KMT3_WALK_SEEDS (a count, or a list "3,17") and KMT3_WALK_STEPS set the
// walk; the seeds that once failed (fixtures/keyboard_walk_seeds.txt) walk
// first, every time.

#include "app/entry/data_rows_model.h"
#include "app/entry/designed_page.h"
#include "app/entry/section_page.h"
#include "app/entry/section_pages.h"
#include "app/main/main_window.h"
#include "app/widgets/form_grid.h"
#include "app/widgets/grid_roles.h"
#include "app_fixture.h"
#include "core/db/transaction.h"
#include "core/entry/clipboard_block.h"
#include "core/entry/enter_value.h"
#include "core/entry/key_filter.h"
#include "core/entry/totals_recomputation.h"
#include "core/entry/value_entry.h"
#include "core/form/section_ids.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <fstream>
#include <random>
#include <sstream>

using namespace kmt3;

namespace {

using FigureKey = std::tuple<int, int, int, int, int>;  // form of study, section, row, DIC_VAL, GR

// The total rows the program rebuilds from speciality rows: checked against
// a rebuild of their own, not against typing.
bool rebuilt(const FigureKey& k) {
    const auto [vo, section, row, dicVal, gr] = k;
    (void)vo, (void)gr;
    if (dicVal != 0) return false;
    if (section == form::kSection2_1_1 || section == form::kSection2_1_2 || section == form::kSection2_1_3 ||
        section == form::kSection2_8)
        return row <= 3;
    return section == form::kSection2_9 && (row == 2 || row == 4 || row == 5);
}

struct Cell {
    int row = -1, column = -1;
    bool operator==(const Cell&) const = default;
};

struct Step {
    std::vector<std::pair<FigureKey, std::pair<double, double>>> cells;  // before, after
};

// Whether a key typed into a cell's editor is taken, given the text the
// editor would hold with it.
bool taken(QChar c, const QString& after, int section) {
    return entry::typedKeyRefusal(c.unicode(), after.toStdString(), section).empty();
}

class Clerk {
public:
    Clerk(app::MainWindow& w, db::Database& db, test::MessageBoxWatch& boxes, std::uint32_t seed)
        : w_(w), db_(db), boxes_(boxes), rng_(seed) {
        figures_ = test::figuresOf(db_, 1);
        messages_ = boxes_.seen.size();
        for (const auto& s : w_.description().sections()) sections_.push_back(&s);
        // Every page starts on its first form of study and inner page.
        for (const auto* s : sections_) {
            vo_[s->id] = s->studyForms.empty() ? 0 : s->studyForms.front().vo;
            inner_[s->id] = 0;
        }
        // A page and a cell to start from, picked with clicks.
        const auto* s = sections_[pick(sections_.size())];
        test::goTo(w_, s->id);
        page_ = s->id;
        clickCell(randomCell());
        verify();
    }

    QStringList log;

    void step() {
        const int r = static_cast<int>(pick(100));
        if (r < 10) {
            const auto target = randomCell();
            if (editor_ && target.first == grid_ && target.second == cell_) return;  // a click into the editor
            log << QStringLiteral("click (%1, %2)").arg(target.second.row).arg(target.second.column);
            clickCell(target);
        } else if (r < 45) {
            static const QStringList tokens = {QStringLiteral("7"), QStringLiteral("15"), QStringLiteral("0"),
                                               QStringLiteral("1"), QStringLiteral("203"), QStringLiteral("1,5"),
                                               QStringLiteral(","), QStringLiteral("-"), QStringLiteral("+4"),
                                               QStringLiteral("а"), QStringLiteral("x"), QStringLiteral(" "),
                                               QStringLiteral("99999999999"), QStringLiteral("5o"), QStringLiteral("5о"),
                                               QStringLiteral("1.5"), QStringLiteral("1,2,3"), QStringLiteral("12 ")};
            const QString token = tokens[static_cast<qsizetype>(pick(static_cast<std::size_t>(tokens.size())))];
            log << QStringLiteral("type «%1»").arg(token);
            for (const QChar c : token) {
                typeKey(c);
                if (pick(4) == 0) settle();
            }
        } else if (r < 48) {
            log << QStringLiteral("Backspace");
            backspace();
        } else if (r < 60) {
            static const std::pair<Qt::Key, bool> keys[] = {
                {Qt::Key_Tab, false}, {Qt::Key_Tab, true}, {Qt::Key_Return, false}, {Qt::Key_Escape, false}};
            const auto [key, shift] = keys[pick(4)];
            log << (key == Qt::Key_Tab ? (shift ? QStringLiteral("Shift+Tab") : QStringLiteral("Tab"))
                                       : key == Qt::Key_Return ? QStringLiteral("Enter") : QStringLiteral("Escape"));
            if (key == Qt::Key_Escape)
                escape();
            else
                next(key, shift);
        } else if (r < 74) {
            static const Qt::Key keys[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End};
            const Qt::Key key = keys[pick(6)];
            log << QKeySequence(key).toString();
            arrow(key);
        } else if (r < 77) {
            const Qt::Key key = pick(2) == 0 ? Qt::Key_PageUp : Qt::Key_PageDown;
            log << QKeySequence(key).toString();
            pageKey(key);
        } else if (r < 84) {
            const bool redo = pick(3) == 0;
            log << (redo ? QStringLiteral("Ctrl+Y") : QStringLiteral("Ctrl+Z"));
            undoKey(redo);
        } else if (r < 88) {
            paste();
        } else if (r < 93) {
            const int step = pick(2) == 0 ? 1 : -1;
            log << (step > 0 ? QStringLiteral("Ctrl+PgDown") : QStringLiteral("Ctrl+PgUp"));
            sectionKey(step);
        } else if (r < 95) {
            const int step = pick(2) == 0 ? 1 : -1;
            log << (step > 0 ? QStringLiteral("Ctrl+Tab") : QStringLiteral("Ctrl+Shift+Tab"));
            innerKey(step);
        } else if (r < 97) {
            heldDatabase();
        } else {
            const int place = static_cast<int>(pick(4));
            log << QStringLiteral("Alt+%1").arg(place + 1);
            studyFormKey(place);
        }
        settle();
        verify();
    }

private:
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

    void settle() {
        // What the window queues (messages, the marks of a value posted)
        // comes as the clerk goes on, sometimes a moment later.
        if (pick(5) == 0)
            QTest::qWait(static_cast<int>(pick(15)));
        else
            QApplication::processEvents();
    }

    void fail(const QString& what) {
        QString text = what + QStringLiteral("\nsteps:\n");
        const auto first = std::max<qsizetype>(0, log.size() - 25);
        for (qsizetype i = first; i < log.size(); ++i) text += QStringLiteral("  %1: %2\n").arg(i + 1).arg(log[i]);
        throw std::runtime_error(text.toStdString());
    }

    // --- what the pages are -------------------------------------------------

    app::SectionPage* page() const { return w_.page(page_); }
    app::DataRowsModel* model() const { return test::modelOf(grid_); }
    const form::SectionInfo& section() const { return page()->section(); }

    bool editable(app::FormGrid* grid, const Cell& c) const {
        const auto* m = grid->model();
        return c.row >= 0 && (m->flags(m->index(c.row, c.column)) & Qt::ItemIsEditable);
    }

    FigureKey keyAt(app::FormGrid* grid, const Cell& c) const {
        const auto* m = test::modelOf(grid);
        const auto& k = m->rows()[static_cast<std::size_t>(c.row)].data.key;
        return {k.vo, k.section, k.row, k.dicVal, m->columns()[static_cast<std::size_t>(c.column)].valueColumn};
    }

    QString shownText(const Cell& c) const { return grid_->model()->index(c.row, c.column).data(Qt::EditRole).toString(); }

    // The next (or previous) cell that takes typing, row by row; none past
    // the last.
    Cell nextEditable(const Cell& from, bool forward) const {
        const auto* m = grid_->model();
        const int columns = m->columnCount(), total = m->rowCount() * columns;
        for (int at = from.row * columns + from.column + (forward ? 1 : -1); at >= 0 && at < total; at += forward ? 1 : -1)
            if (editable(grid_, {at / columns, at % columns})) return {at / columns, at % columns};
        return from;
    }

    std::pair<app::FormGrid*, Cell> randomCell() {
        std::vector<app::FormGrid*> grids;
        for (auto* g : page()->grids())
            if (g->isVisible() && g->model()->rowCount() > 0) grids.push_back(g);
        auto* g = grids[pick(grids.size())];
        return {g, Cell{static_cast<int>(pick(static_cast<std::size_t>(g->model()->rowCount()))),
                        static_cast<int>(pick(static_cast<std::size_t>(g->model()->columnCount())))}};
    }

    // The grid a page shows first, on its first cell that takes typing.
    void toFirstGrid() {
        grid_ = page()->grids().front();
        const auto* m = grid_->model();
        cell_ = {};
        if (m->rowCount() == 0) return;
        cell_ = editable(grid_, {0, 0}) ? Cell{0, 0} : nextEditable({0, 0}, true);
    }

    // --- the model of the keys ----------------------------------------------

    struct Editor {
        QString shown;  // the value shown when it opened
        QString text;
        int cursor = 0;
        bool all = true;  // the whole text selected
    };

    void openEditor() {
        const QString shown = shownText(cell_);
        editor_ = Editor{shown, shown, static_cast<int>(shown.size()), true};
    }

    void insert(QChar c) {
        if (editor_->all) {
            editor_->text = QString(c);
            editor_->cursor = 1;
            editor_->all = false;
            return;
        }
        editor_->text.insert(editor_->cursor++, c);
    }

    // The value a text enters into a cell; nullopt when it is refused.
    std::optional<double> entered(const QString& text, int section, const QString& mask) const {
        const auto r = entry::checkEntry(entry::figureAsMeant(text.toStdString()), mask.toStdString(), section);
        if (!r.accepted()) return std::nullopt;
        return r.value;
    }

    void write(Step& step, const FigureKey& k, double value) {
        const double before = figures_[k];
        if (before == value) return;
        step.cells.push_back({k, {before, value}});
        figures_[k] = value;
    }

    void record(Step step) {
        if (step.cells.empty()) return;
        undo_.push_back(std::move(step));
        redo_.clear();
    }

    // Posts the editor's text. A refused value marks its cell; one that
    // cannot be written (`held`) raises a box too.
    void post(bool held = false) {
        if (!editor_) return;
        const Editor e = *std::exchange(editor_, std::nullopt);
        const FigureKey key = keyAt(grid_, cell_);
        if (e.text == e.shown) {
            refused_.erase(key);
            return;
        }
        const auto& column = model()->columns()[static_cast<std::size_t>(cell_.column)];
        const auto value = entered(e.text, section().id, column.mask);
        if (!value || held) {
            refused_.insert(key);
            if (value) ++messages_;
            return;
        }
        refused_.erase(key);
        Step step;
        write(step, key, *value);
        record(std::move(step));
    }

    // --- actions: the model's step, then the keys ---------------------------

    void clickCell(const std::pair<app::FormGrid*, Cell>& target) {
        post();
        grid_ = target.first;
        cell_ = target.second;
        auto* view = grid_->view();
        const QModelIndex i = view->model()->index(cell_.row, cell_.column);
        view->scrollTo(i);
        // Where the cell is seen: a frozen column lies in the overlay.
        QRect rect = view->visualRect(i);
        QWidget* on = view->viewport();
        if (cell_.column < view->frozenColumns()) {
            rect = view->frozenView()->visualRect(i);
            on = view->frozenView()->viewport();
        }
        QTest::mouseClick(on, Qt::LeftButton, {}, rect.center());
    }

    // What a typed key does: the editor it opens, the character it adds.
    void keyIntoModel(QChar c) {
        // A key that can be no part of a figure opens no editor.
        if (cell_.row >= 0 && !editor_ && editable(grid_, cell_) && taken(c, QString(c), section().id)) openEditor();
        if (editor_) {
            QString after = editor_->all ? QString() : editor_->text;
            after.insert(editor_->all ? 0 : editor_->cursor, c);
            if (taken(c, after, section().id)) insert(c);
        }
    }

    void typeKey(QChar c) {
        keyIntoModel(c);
        test::typeKeys(QString(c));
    }

    void backspace() {
        if (cell_.row >= 0 && !editor_ && editable(grid_, cell_)) openEditor();
        if (editor_) {
            if (editor_->all) {
                editor_->text.clear();
                editor_->cursor = 0;
                editor_->all = false;
            } else if (editor_->cursor > 0) {
                editor_->text.remove(--editor_->cursor, 1);
            }
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    }

    void escape() {
        editor_.reset();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }

    void next(Qt::Key key, bool shift) {
        post();
        cell_ = nextEditable(cell_, !shift);
        if (key == Qt::Key_Tab && shift)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClick(QApplication::focusWidget(), key, shift ? Qt::ShiftModifier : Qt::NoModifier);
    }

    void arrow(Qt::Key key) {
        const auto* m = grid_->model();
        if (editor_ && (key == Qt::Key_Home || key == Qt::Key_End)) {
            editor_->cursor = key == Qt::Key_Home ? 0 : static_cast<int>(editor_->text.size());
            editor_->all = false;
        } else {
            post();
            switch (key) {
            case Qt::Key_Up: cell_.row = std::max(0, cell_.row - 1); break;
            case Qt::Key_Down: cell_.row = std::min(m->rowCount() - 1, cell_.row + 1); break;
            case Qt::Key_Left: cell_.column = std::max(0, cell_.column - 1); break;
            case Qt::Key_Right: cell_.column = std::min(m->columnCount() - 1, cell_.column + 1); break;
            case Qt::Key_Home: cell_.column = 0; break;
            default: cell_.column = m->columnCount() - 1; break;
            }
        }
        QTest::keyClick(QApplication::focusWidget(), key);
    }

    // The page keys move by what the grid shows: the row is read where the
    // cursor went, and must lie that way in the same column.
    void pageKey(Qt::Key key) {
        post();
        const Cell from = cell_;
        QTest::keyClick(QApplication::focusWidget(), key);
        const QModelIndex now = grid_->view()->currentIndex();
        if (now.column() != from.column || (key == Qt::Key_PageDown ? now.row() < from.row : now.row() > from.row))
            fail(QStringLiteral("%1 went from (%2, %3) to (%4, %5)")
                     .arg(QKeySequence(key).toString()).arg(from.row).arg(from.column).arg(now.row()).arg(now.column()));
        cell_ = {now.row(), now.column()};
    }

    void undoKey(bool redo) {
        auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (editor_ && line != nullptr && (redo ? line->isRedoAvailable() : line->isUndoAvailable())) {
            // The editor's own typing is taken back first: the text goes back
            // to one it had.
            QTest::keyClick(line, redo ? Qt::Key_Y : Qt::Key_Z, Qt::ControlModifier);
            editor_->text = line->text();
            editor_->cursor = line->cursorPosition();
            editor_->all = !line->text().isEmpty() && line->selectedText() == line->text();
            return;
        }
        auto& from = redo ? redo_ : undo_;
        auto& to = redo ? undo_ : redo_;
        // With nothing to take back (or redo) the command is off: the key does
        // nothing, an editor stays as it is. Else the command posts what is
        // typed first (a new step, after which there is nothing to redo).
        if (!from.empty()) post();
        if (!from.empty()) {
            Step s = std::move(from.back());
            from.pop_back();
            for (const auto& [k, values] : s.cells) figures_[k] = redo ? values.second : values.first;
            showCell(s.cells.front().first);
            to.push_back(std::move(s));
        }
        QTest::keyClick(QApplication::focusWidget(), redo ? Qt::Key_Y : Qt::Key_Z, Qt::ControlModifier);
    }

    // Where a step is shown: its page, form of study and inner page, the
    // grid that holds its row, its cell.
    void showCell(const FigureKey& k) {
        const auto [vo, section, row, dicVal, gr] = k;
        page_ = section;
        if (vo > 0) vo_[section] = vo;
        const auto& s = page()->section();
        if (!s.innerPages.empty()) {
            const auto* inner = dicVal != 0 ? s.pageOfRow(row) : nullptr;
            inner_[section] = inner != nullptr ? inner->index : qobject_cast<app::DesignedPage*>(page())->totalsIndex();
        }
        pendingCell_ = k;
    }

    void paste() {
        static const QStringList cells = {QStringLiteral("4"), QStringLiteral("12"), QStringLiteral("0"), QString(),
                                          QStringLiteral("2,5"), QStringLiteral("abc"), QStringLiteral("-3"),
                                          QStringLiteral("1")};
        const int rows = 1 + static_cast<int>(pick(3)), columns = 1 + static_cast<int>(pick(3));
        QString block;
        for (int r = 0; r < rows; ++r) {
            QStringList line;
            for (int c = 0; c < columns; ++c) line << cells[static_cast<qsizetype>(pick(static_cast<std::size_t>(cells.size())))];
            block += line.join(QLatin1Char('\t')) + QLatin1Char('\n');
        }
        log << QStringLiteral("paste «%1»").arg(QString(block).replace(QLatin1Char('\t'), QStringLiteral("→")).replace(QLatin1Char('\n'), QStringLiteral("↵")));
        post();
        // Every cell as if typed; cells outside the grid or locked are
        // refused, the others in the grid marked if their text is.
        const auto parsed = entry::parseClipboardBlock(block.toStdString());
        const auto* m = model();
        Step step;
        for (std::size_t r = 0; r < parsed.size(); ++r)
            for (std::size_t c = 0; c < parsed[r].size(); ++c) {
                const Cell at{cell_.row + static_cast<int>(r), cell_.column + static_cast<int>(c)};
                if (at.row >= m->rowCount() || at.column >= m->columnCount()) continue;
                const bool isValue = m->columns()[static_cast<std::size_t>(at.column)].kind == app::GridColumn::Kind::Value;
                if (!editable(grid_, at)) {
                    if (isValue) refused_.erase(keyAt(grid_, at));
                    continue;
                }
                const auto value = entered(QString::fromStdString(parsed[r][c]), section().id,
                                           m->columns()[static_cast<std::size_t>(at.column)].mask);
                if (!value) {
                    refused_.insert(keyAt(grid_, at));
                    continue;
                }
                refused_.erase(keyAt(grid_, at));
                write(step, keyAt(grid_, at), *value);
            }
        record(std::move(step));
        QGuiApplication::clipboard()->setText(block);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    }

    // Another copy of the program holds the database while a figure is
    // typed: its Enter raises a box, and the keys typed ahead at a clerk's
    // pace are dropped until the clerk stops and answers it.
    void heldDatabase() {
        if (editor_ || cell_.row < 0 || !editable(grid_, cell_)) return;
        const QString shown = shownText(cell_);
        const QString figure = QString::number(1 + pick(899));
        if (figure == shown) return;
        static const QStringList ahead = {QStringLiteral("4"), QStringLiteral("25"), QStringLiteral("⏎"), QStringLiteral("⇥"),
                                          QStringLiteral("7⏎3")};
        const QString typedAhead = ahead[static_cast<qsizetype>(pick(static_cast<std::size_t>(ahead.size())))];
        const int pace = 20 + static_cast<int>(pick(131));
        for (const QChar c : figure) keyIntoModel(c);
        // Keys that write nothing raise no box.
        if (!editor_ || editor_->text == editor_->shown) {
            editor_.reset();
            return;
        }
        log << QStringLiteral("held: «%1» Enter, then «%2» at %3 ms").arg(figure, typedAhead).arg(pace);
        post(true);
        cell_ = nextEditable(cell_, true);
        db_.exec("BEGIN IMMEDIATE");
        test::typeHeadsDown(figure + QStringLiteral("⏎") + typedAhead, pace);
        const bool answered = QTest::qWaitFor(
            [this] { return boxes_.seen.size() == messages_ && QApplication::activeModalWidget() == nullptr; }, 10000);
        db_.exec("ROLLBACK");
        if (!answered) {
            QStringList texts;
            for (const auto& b : boxes_.seen) texts << b.text;
            fail(QStringLiteral("%1 messages, %2 expected, or a box still up: %3")
                     .arg(boxes_.seen.size()).arg(messages_).arg(texts.join(QStringLiteral(" | "))));
        }
        // The window under the box is active again, as a window manager leaves it.
        QApplication::setActiveWindow(&w_);
    }

    void sectionKey(int step) {
        post();
        const auto at = std::find_if(sections_.begin(), sections_.end(), [&](const auto* s) { return s->id == page_; });
        const auto n = static_cast<int>(sections_.size());
        page_ = sections_[static_cast<std::size_t>(((at - sections_.begin() + step) % n + n) % n)]->id;
        toFirst_ = true;
        QTest::keyClick(QApplication::focusWidget(), step > 0 ? Qt::Key_PageDown : Qt::Key_PageUp, Qt::ControlModifier);
    }

    void innerKey(int step) {
        const auto n = static_cast<int>(section().innerPages.size());
        if (n > 0) {
            post();
            inner_[page_] = ((inner_[page_] + step) % n + n) % n;
            toFirst_ = true;
        }
        if (step > 0)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    }

    void studyFormKey(int place) {
        const auto& forms = section().studyForms;
        if (place < static_cast<int>(forms.size()) && forms[static_cast<std::size_t>(place)].vo != vo_[page_]) {
            post();
            vo_[page_] = forms[static_cast<std::size_t>(place)].vo;
            toFirst_ = true;
        }
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(Qt::Key_1 + place), Qt::AltModifier);
    }

    // --- the comparison -----------------------------------------------------

    void verify() {
        // The page, its form of study and inner page.
        if (w_.activePage() == nullptr || w_.activePage()->sectionId() != page_)
            fail(QStringLiteral("page %1 shown, %2 expected").arg(w_.activePage() ? w_.activePage()->sectionId() : -1).arg(page_));
        if (page()->studyForm() != vo_[page_])
            fail(QStringLiteral("form of study %1 shown, %2 expected").arg(page()->studyForm()).arg(vo_[page_]));
        if (page()->innerIndex() >= 0 && page()->innerIndex() != inner_[page_])
            fail(QStringLiteral("inner page %1 shown, %2 expected").arg(page()->innerIndex()).arg(inner_[page_]));
        if (toFirst_) {
            toFirst_ = false;
            toFirstGrid();
        }
        if (pendingCell_) {
            // The grid of the page that holds the step's row.
            const auto [vo, section, row, dicVal, gr] = *std::exchange(pendingCell_, std::nullopt);
            (void)vo, (void)section;
            for (auto* g : page()->grids()) {
                auto* m = test::modelOf(g);
                const int r = m->rowOf(row, dicVal);
                if (r < 0) continue;
                for (std::size_t c = 0; c < m->columns().size(); ++c)
                    if (m->columns()[c].kind == app::GridColumn::Kind::Value && m->columns()[c].valueColumn == gr) {
                        grid_ = g;
                        cell_ = {r, static_cast<int>(c)};
                    }
                break;
            }
        }
        // The keyboard: the grid, or its editor on the cell.
        auto* view = grid_->view();
        QWidget* focus = QApplication::focusWidget();
        const QModelIndex current = view->currentIndex();
        if (Cell{current.row(), current.column()} != cell_)
            fail(QStringLiteral("cursor on (%1, %2), (%3, %4) expected").arg(current.row()).arg(current.column()).arg(cell_.row).arg(cell_.column));
        if (editor_) {
            auto* line = qobject_cast<QLineEdit*>(focus);
            if (line == nullptr || line->parentWidget() != view->viewport())
                fail(QStringLiteral("no editor in the grid; focus on %1").arg(focus ? focus->metaObject()->className() : "nothing"));
            if (line->text() != editor_->text)
                fail(QStringLiteral("editor shows «%1», «%2» expected").arg(line->text(), editor_->text));
            const bool all = !line->text().isEmpty() && line->selectedText() == line->text();
            if (!editor_->text.isEmpty() && all != editor_->all)
                fail(QStringLiteral("editor «%1»: selected «%2»").arg(line->text(), line->selectedText()));
            if (!editor_->all && line->cursorPosition() != editor_->cursor)
                fail(QStringLiteral("editor «%1»: caret at %2, %3 expected").arg(line->text()).arg(line->cursorPosition()).arg(editor_->cursor));
        } else if (focus != view) {
            fail(QStringLiteral("focus on %1, the grid expected").arg(focus ? focus->metaObject()->className() : "nothing"));
        }
        // The messages.
        if (boxes_.seen.size() != messages_)
            fail(QStringLiteral("%1 messages, %2 expected; last: %3")
                     .arg(boxes_.seen.size()).arg(messages_).arg(boxes_.seen.empty() ? QString() : boxes_.seen.back().text));
        // The cells marked as refused in the grid shown.
        const auto* m = grid_->model();
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c) {
                if (test::modelOf(grid_)->columns()[static_cast<std::size_t>(c)].kind != app::GridColumn::Kind::Value) continue;
                const bool marked = !m->index(r, c).data(app::RefusedRole).toString().isEmpty();
                if (marked != (refused_.count(keyAt(grid_, {r, c})) > 0))
                    fail(QStringLiteral("cell (%1, %2) %3 marked as refused").arg(r).arg(c).arg(marked ? QString() : QStringLiteral("not")));
            }
        // The figures typed and pasted, and the totals rebuilt from them.
        const auto now = test::figuresOf(db_, 1);
        for (const auto& [k, v] : now) {
            if (rebuilt(k)) continue;
            const auto it = figures_.find(k);
            if (it == figures_.end() || it->second != v)
                fail(QStringLiteral("section %1, form %2, row %3, DIC_VAL %4, GR%5: %6 stored, %7 expected")
                         .arg(std::get<1>(k)).arg(std::get<0>(k)).arg(std::get<2>(k)).arg(std::get<3>(k)).arg(std::get<4>(k))
                         .arg(v).arg(it == figures_.end() ? QStringLiteral("nothing") : QString::number(it->second)));
        }
        if (now.size() != figures_.size()) fail(QStringLiteral("%1 figures stored, %2 expected").arg(now.size()).arg(figures_.size()));
        checkTotals(now);
    }

    // The totals rebuilt from the speciality rows, in a transaction taken
    // back, are the totals stored.
    void checkTotals(const test::Figures& stored) {
        test::Figures rebuiltTotals;
        {
            db::Transaction tx(db_);
            for (const int vo : {1, 3, 5, 7}) entry::updateDataR(db_, 1, vo);
            rebuiltTotals = test::figuresOf(db_, 1);
        }
        if (rebuiltTotals != stored) fail(QStringLiteral("the totals do not follow their speciality rows"));
    }

    app::MainWindow& w_;
    db::Database& db_;
    test::MessageBoxWatch& boxes_;
    std::mt19937 rng_;
    std::vector<const form::SectionInfo*> sections_;
    std::map<int, int> vo_, inner_;  // per page: the form of study and inner page it shows
    int page_ = 0;
    app::FormGrid* grid_ = nullptr;
    Cell cell_;
    std::optional<Editor> editor_;
    bool toFirst_ = false;
    std::optional<FigureKey> pendingCell_;
    test::Figures figures_;
    std::vector<Step> undo_, redo_;
    std::set<FigureKey> refused_;  // the cells whose value was refused
    std::size_t messages_ = 0;
};

std::vector<std::uint32_t> seeds() {
    std::vector<std::uint32_t> list;
    auto add = [&list](std::uint32_t seed) {
        if (std::find(list.begin(), list.end(), seed) == list.end()) list.push_back(seed);
    };
    // The seeds that once failed, first.
    std::ifstream kept(std::filesystem::path(KMT3_FIXTURES_DIR) / "keyboard_walk_seeds.txt");
    for (std::string line; std::getline(kept, line);)
        if (!line.empty() && line[0] != '#') add(static_cast<std::uint32_t>(std::stoul(line)));
    const QByteArray env = qgetenv("KMT3_WALK_SEEDS");
    if (env.contains(',')) {
        for (const auto& s : env.split(',')) add(s.toUInt());
    } else {
        const int count = env.isEmpty() ? 3 : env.toInt();
        for (int i = 1; i <= count; ++i) add(static_cast<std::uint32_t>(1000 + i));
    }
    return list;
}

}  // namespace

class KeyboardWalkTest : public QObject {
    Q_OBJECT
private slots:
    void theKeysDoWhatTheyMean_data() {
        QTest::addColumn<std::uint32_t>("seed");
        for (const auto seed : seeds()) QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }

    void theKeysDoWhatTheyMean() {
        QFETCH(std::uint32_t, seed);
        const int steps = qEnvironmentVariableIsSet("KMT3_WALK_STEPS") ? qEnvironmentVariableIntValue("KMT3_WALK_STEPS") : 200;
        test::AppFixture f(1);
        test::generateFigures(f.folder, seed);
        auto db = f.folder.open();
        test::MessageBoxWatch boxes;
        // Another copy writing is said at once, not after five seconds.
        Settings settings;
        settings.databaseWaitSeconds = 0;
        auto w = f.openWindow(settings);
        w->resize(1600, 1000);
        QApplication::setActiveWindow(w.get());
        try {
            Clerk clerk(*w, db, boxes, seed);
            for (int i = 0; i < steps; ++i) clerk.step();
        } catch (const std::exception& e) {
            QFAIL(qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(QString::fromUtf8(e.what()))));
        }
    }
};

QTEST_MAIN(KeyboardWalkTest)
#include "keyboard_walk_test.moc"
