/*
 * Shows a form's table with its first columns frozen, a footer of totals, and column widths and
 * row heights fitted to the texts. FormGridView lays a second table (frozen_) over the left of its
 * viewport. The two share one model and one selection model and are kept in step for column
 * widths, row heights and vertical scrolling, while only the main view takes the keyboard and
 * opens editors. The view also steers Tab, Enter and typed keys to cells that take typing, and
 * places a button for adding a first row in an empty grid. FormGrid wraps the view with a
 * FooterBar: on each model change it measures texts into needed_, nameWidths_ and footerNeeded_,
 * then fitColumns sets the widths and fitRowHeights the heights of rows whose names wrap.
 */
#include "app/widgets/form_grid.h"

#include "app/widgets/footer_bar.h"
#include "app/widgets/form_grid_delegate.h"
#include "app/widgets/multi_level_header.h"

#include "app/widgets/grid_roles.h"
#include "core/entry/clipboard_block.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QShortcut>
#include <QToolButton>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace kmt3::app {

FormGridView::FormGridView(QWidget* parent) : QTableView(parent) {
    // The form's column widths are those of a compact grid font.
    QFont f = font();
    // One point smaller than the widget's font, but never below 7 points; the overlay and the row
    // height use this font too.
    f.setPointSizeF(std::max(7.0, f.pointSizeF() - 1.0));
    setFont(f);
    header_ = new MultiLevelHeader(this);
    setHorizontalHeader(header_);
    delegate_ = new FormGridDelegate(this);
    setItemDelegate(delegate_);
    verticalHeader()->hide();
    // A row is one line of the grid font plus 8 pixels; the overlay, leastHeight, the empty-row
    // button and fitRowHeights all start from this height.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    // ContiguousSelection keeps any selection one rectangle, which is the shape selectionText
    // copies.
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    // AnyKeyPressed lets typing open an editor; keyPressEvent first turns away keys the cell
    // cannot take, and edit marks an editor opened this way.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    // The overlay is a child of the view, not of the viewport, so it does not scroll sideways; it
    // shows only the first frozenCount_ columns and is sized by updateFrozenGeometry.
    frozen_ = new QTableView(this);
    frozen_->setFont(f);
    frozenHeader_ = new MultiLevelHeader(frozen_);
    frozen_->setHorizontalHeader(frozenHeader_);
    frozenHeader_->followHeights(header_);
    // The overlay draws with a delegate of its own: an editor belongs to the
    // view that opened it.
    auto* frozenDelegate = new FormGridDelegate(frozen_);
    frozen_->setItemDelegate(frozenDelegate);
    // Ellipsis clicks in the overlay come out of the main delegate as well, so owners connect to
    // that one only.
    connect(frozenDelegate, &FormGridDelegate::ellipsisClicked, delegate_, &FormGridDelegate::ellipsisClicked);
    // Without focus the overlay never takes the keyboard; the main view keeps the current cell,
    // and the shared selection model shows it in both.
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->verticalHeader()->hide();
    frozen_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setWordWrap(false);
    frozen_->setTextElideMode(Qt::ElideRight);
    frozen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    frozen_->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
    frozen_->hide();
    // The viewport goes under the overlay, so the frozen columns are drawn over the scrolled ones.
    viewport()->stackUnder(frozen_);

    // Rows keep one height in both views (a wrapped row name makes its row taller).
    connect(verticalHeader(), &QHeaderView::sectionResized, frozen_, [this](int row, int, int size) {
        // limitTitles runs again, since the rows under the titles may now be taller.
        frozen_->verticalHeader()->resizeSection(row, size);
        limitTitles();
    });
    // The two vertical scroll bars drive each other; setValue emits nothing when the value is
    // already there, so the pair settles after one round.
    connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(header_, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // Only a frozen column's width is copied to the overlay, whose own width is the sum of
        // those widths.
        if (section < frozenCount_) {
            frozen_->setColumnWidth(section, size);
            updateFrozenGeometry();
        }
    });
    connect(header_, &MultiLevelHeader::heightsChanged, this, [this] {
        // A header that grows or shrinks moves the viewport down or up, and the overlay's geometry
        // must follow.
        updateGeometries();
        updateFrozenGeometry();
    });
    // The empty-row button sits at the right end of column 0, so it moves when that column is
    // resized or the grid scrolls sideways.
    connect(header_, &QHeaderView::sectionResized, this, &FormGridView::placeEmptyRowButton);
    connect(horizontalScrollBar(), &QAbstractSlider::valueChanged, this, &FormGridView::placeEmptyRowButton);
}

void FormGridView::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    frozen_->setModel(model);
    // QTableView::setModel makes a new selection model, so the overlay is given it only
    // afterwards; both then show one selection and one current cell.
    frozen_->setSelectionModel(selectionModel());
    header_->refreshLayout();
    frozenHeader_->refreshLayout();
    // Hides, in the overlay, the new model's columns past the frozen ones.
    syncFrozenColumns();
    if (model != nullptr) {
        connect(model, &QAbstractItemModel::modelReset, this, &FormGridView::placeEmptyRowButton);
        connect(model, &QAbstractItemModel::rowsInserted, this, &FormGridView::placeEmptyRowButton);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &FormGridView::placeEmptyRowButton);
    }
}

void FormGridView::setEmptyRowButton(bool shown) {
    if (!shown) {
        // Hiding deletes the button; a later call with true makes a new one.
        delete emptyRowButton_;
        emptyRowButton_ = nullptr;
        return;
    }
    if (emptyRowButton_ == nullptr) {
        // A child of the view, not of its viewport: it stands over the
        // frozen columns' overlay as well.
        emptyRowButton_ = new QToolButton(this);
        emptyRowButton_->setObjectName(QStringLiteral("EmptyRowButton"));
        emptyRowButton_->setText(QStringLiteral("…"));
        emptyRowButton_->setToolTip(QStringLiteral("Добавить запись (Insert)"));
        emptyRowButton_->setFocusPolicy(Qt::NoFocus);
        connect(emptyRowButton_, &QToolButton::clicked, this, [this] {
            // The menu is asked for at the button's lower left corner, in screen coordinates.
            emit emptyRowMenuRequested(emptyRowButton_->mapToGlobal(QPoint(0, emptyRowButton_->height())));
        });
    }
    placeEmptyRowButton();
}

void FormGridView::placeEmptyRowButton() {
    if (emptyRowButton_ == nullptr) return;
    // The button shows only while the model has no rows, or there is no model.
    const bool empty = model() == nullptr || model()->rowCount() == 0;
    emptyRowButton_->setVisible(empty);
    if (!empty) return;
    const int h = verticalHeader()->defaultSectionSize();
    // A third of column 0, kept between 12 and 18 pixels: a column 120 wide gives 18, one 30 wide
    // gives 12.
    const int w = std::min(18, std::max(12, columnWidth(0) / 3));
    // The button of the first cell of a row that is not there yet, where
    // that cell is drawn (frozen or scrolled).
    const int right = std::max(viewport()->x() + w + 1, columnX(0) + columnWidth(0));
    emptyRowButton_->setGeometry(right - w - 1, viewport()->y() + 1, w, h - 2);
    emptyRowButton_->raise();
}

// Walks the cells in reading order as one index, row * columns + column, skipping hidden columns
// and cells that are not editable. With 3 columns, one step forward from (1, 2) is index 6, cell
// (2, 0). Past the last or the first cell it returns an invalid index and never wraps; an invalid
// start or no model gives the same.
QModelIndex FormGridView::nextEditable(const QModelIndex& from, bool forward) const {
    const QAbstractItemModel* m = model();
    if (m == nullptr || !from.isValid()) return {};
    const int rows = m->rowCount(), columns = m->columnCount();
    const int total = rows * columns;
    int at = from.row() * columns + from.column();
    for (int step = 1; step < total; ++step) {
        at = forward ? at + 1 : at - 1;
        if (at >= total || at < 0) return {};  // no wrap past the last row
        const QModelIndex i = m->index(at / columns, at % columns);
        if (!isColumnHidden(i.column()) && (m->flags(i) & Qt::ItemIsEditable)) return i;
    }
    return {};
}

void FormGridView::setFrozenColumns(int count) {
    frozenCount_ = count;
    syncFrozenColumns();
}

// Runs after every model change and every change of the count. The overlay hides each column from
// frozenCount_ on and copies the main view's width for each frozen one. It is shown only with at
// least one frozen column and a model that has columns.
void FormGridView::syncFrozenColumns() {
    const int n = model() != nullptr ? model()->columnCount() : 0;
    for (int c = 0; c < n; ++c) {
        frozen_->setColumnHidden(c, c >= frozenCount_);
        if (c < frozenCount_) frozen_->setColumnWidth(c, columnWidth(c));
    }
    frozen_->setVisible(frozenCount_ > 0 && n > 0);
    updateFrozenGeometry();
}

// Commits the open editor of the current cell to the model and closes it; false when no editor is
// open there. The close goes through closeEditor below with NoHint, so the cursor stays and
// editorClosed is emitted.
bool FormGridView::endEdit() {
    if (state() != EditingState) return false;
    QWidget* editor = indexWidget(currentIndex());
    if (editor == nullptr) return false;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

// The x of a column's left edge in the view's coordinates. A frozen column's x comes from the
// overlay's position and any other from the viewport's, so a column scrolled away to the left gets
// an x left of the viewport.
int FormGridView::columnX(int column) const {
    const int base = viewport()->x();
    if (column < frozenCount_) return frozen_->x() + frozen_->columnViewportPosition(column);
    return base + columnViewportPosition(column);
}

void FormGridView::updateFrozenGeometry() {
    int width = 0;
    // The overlay is as wide as all frozen columns together and as tall as the viewport plus the
    // header, since it draws its own header; that header is held at the main header's height so
    // the two line up.
    for (int c = 0; c < frozenCount_; ++c) width += columnWidth(c);
    frozen_->setGeometry(viewport()->x(), frameWidth(), width, viewport()->height() + horizontalHeader()->height());
    frozen_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
}

// The frame, then each header level at one line of the header font plus 6. Then the first
// min(leastRows_, rows) rows at their own heights, counting at least one row at the default height
// when there is none, and the horizontal scroll bar. With leastRows_ 2 and an empty model, one
// default row is counted.
int FormGridView::leastHeight() const {
    const int line = QFontMetrics(header_->font()).height() + 6;
    const int count = model() != nullptr ? model()->rowCount() : 0;
    int rows = 0;
    for (int r = 0; r < std::max(1, std::min(leastRows_, count)); ++r)
        rows += r < count ? rowHeight(r) : verticalHeader()->defaultSectionSize();
    return 2 * frameWidth() + header_->levelCount() * line + rows + horizontalScrollBar()->sizeHint().height();
}

void FormGridView::setLeastRows(int rows) {
    leastRows_ = rows;
    limitTitles();
}

// The header may take what the view's height leaves after the frame, the horizontal scroll bar and
// leastRows_ rows counted from the first row in view; rows past the model's end count at the
// default height.
void FormGridView::limitTitles() {
    // On a small screen the titles give way to the rows: a few of them are
    // always seen under the titles, as tall as they are (a long name wraps).
    int rows = 0;
    const int count = model() != nullptr ? model()->rowCount() : 0;
    // rowAt gives -1 when no row is at the top, as with no rows; counting then starts at row 0.
    const int first = std::max(0, rowAt(0));
    for (int r = first; r < first + leastRows_; ++r)
        rows += r < count ? rowHeight(r) : verticalHeader()->defaultSectionSize();
    const int bar = horizontalScrollBar()->sizeHint().height();
    header_->setHeightLimit(std::max(0, height() - 2 * frameWidth() - bar - rows));
}

void FormGridView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    // The header's limit, the overlay and the empty-row button all depend on the view's size.
    limitTitles();
    updateFrozenGeometry();
    placeEmptyRowButton();
}

void FormGridView::updateGeometries() {
    QTableView::updateGeometries();
    // The overlay is followed only once it exists.
    if (frozen_ != nullptr) updateFrozenGeometry();
}

QModelIndex FormGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // Tab, Shift+Tab and Enter walk the cells that take typing.
    if (action == MoveNext || action == MovePrevious) {
        // MoveNext and MovePrevious go to the next cell that takes typing; at the grid's end the
        // cursor stays put. With no current cell either, QTableView's own move is used.
        const QModelIndex next = nextEditable(currentIndex(), action == MoveNext);
        if (next.isValid()) return next;
        if (currentIndex().isValid()) return currentIndex();
    }
    QModelIndex current = QTableView::moveCursor(action, modifiers);
    // Keep the cursor's cell out from under the frozen columns.
    if (frozenCount_ > 0 && current.isValid() && current.column() >= frozenCount_ &&
        (action == MoveLeft || action == MovePrevious)) {
        // Example: frozen columns 150 pixels wide and a cell moved to at x 90 lie under the
        // overlay, so the scroll bar goes back 60 pixels to show the cell at the overlay's edge.
        int frozenWidth = 0;
        for (int c = 0; c < frozenCount_; ++c) frozenWidth += columnWidth(c);
        const int x = visualRect(current).topLeft().x();
        if (x < frozenWidth) {
            const int newValue = horizontalScrollBar()->value() + x - frozenWidth;
            horizontalScrollBar()->setValue(newValue);
        }
    }
    return current;
}

void FormGridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid()) return;
    auto* sideways = horizontalScrollBar();
    if (index.column() < frozenCount_) {
        // A frozen cell is always in view sideways: only its row is scrolled to.
        const int keep = sideways->value();
        // The base class may also scroll sideways to bring the column in; the value saved before
        // is put back after it.
        QTableView::scrollTo(index, hint);
        sideways->setValue(keep);
        return;
    }
    QTableView::scrollTo(index, hint);
    // The cell is not to lie under the frozen columns.
    int frozenWidth = 0;
    for (int c = 0; c < frozenCount_; ++c)
        if (!isColumnHidden(c)) frozenWidth += columnWidth(c);
    const int x = columnViewportPosition(index.column());
    // Example: frozen columns 150 wide and the cell at x 100 after the scroll; the scroll bar goes
    // back 50, so the cell starts at the overlay's right edge.
    if (x < frozenWidth) sideways->setValue(sideways->value() - (frozenWidth - x));
}

bool FormGridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (!QTableView::edit(index, trigger, event)) return false;
    // Only an editor opened by a typed key is marked, through FormGridDelegate::markTypedInto; one
    // opened by a double click is not.
    if (trigger == AnyKeyPressed)
        if (QWidget* editor = indexWidget(index)) FormGridDelegate::markTypedInto(editor);
    return true;
}

bool FormGridView::focusNextPrevChild(bool next) {
    // Tab and Shift+Tab walk the cells that take typing; at the grid's ends
    // the cursor stays, so the keys typed next still land in the grid.
    const QModelIndex to = moveCursor(next ? MoveNext : MovePrevious, Qt::NoModifier);
    // Always true, so Tab never moves the focus out of the grid to another widget.
    if (to.isValid() && to != currentIndex()) setCurrentIndex(to);
    return true;
}

void FormGridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Tab, Shift+Tab and Enter move to the next cell that takes typing and
    // leave it as a cell is left by the arrow keys: no editor, its value
    // shown, so that what is typed there replaces it.
    if (hint != QAbstractItemDelegate::EditNextItem && hint != QAbstractItemDelegate::EditPreviousItem) {
        // Any other hint is handled by QTableView; editorClosed follows in both branches.
        QTableView::closeEditor(editor, hint);
        emit editorClosed();
        return;
    }
    // Closing with NoHint keeps QTableView from opening an editor in the next cell; the cursor is
    // then moved by moveCursor, which skips cells that take no typing.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    const QModelIndex next = moveCursor(hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious, Qt::NoModifier);
    if (next.isValid() && next != currentIndex()) setCurrentIndex(next);
    emit editorClosed();
}

void FormGridView::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    // A single printable character without Ctrl, Alt or Meta, outside an editor, is a key that
    // would open one through AnyKeyPressed, so it is checked first.
    if (state() != EditingState && text.size() == 1 && text.front().isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        const QModelIndex current = currentIndex();
        if (!current.isValid() || !(model()->flags(current) & Qt::ItemIsEditable)) {
            // Typed on a cell that takes no typing (a locked cell, a computed
            // row, a row name): refused where it is.
            QApplication::beep();
            event->accept();
            return;
        }
        // A key that can be no part of a figure opens no editor (the
        // keypad's decimal key types the comma).
        const bool keypadComma = (event->modifiers() & Qt::KeypadModifier) &&
                                 (event->key() == Qt::Key_Period || event->key() == Qt::Key_Comma);
        // keyRefusal gives the reason a character cannot start the cell's value, and is empty when
        // it can; refuseKey then gets that reason and no editor opens.
        if (const QString why = keypadComma ? QString() : delegate_->keyRefusal(text.front(), text); !why.isEmpty()) {
            delegate_->refuseKey(why);
            event->accept();
            return;
        }
    }
    // Backspace with at most the keypad modifier, outside an editor. It goes through edit above as
    // AnyKeyPressed, so the editor is marked as typed into; when no editor opens, the key falls
    // through to QTableView.
    if (event->key() == Qt::Key_Backspace && state() != EditingState && !(event->modifiers() & ~Qt::KeypadModifier)) {
        // Backspace on a cell starts typing into it with its value cleared.
        if (currentIndex().isValid() && edit(currentIndex(), AnyKeyPressed, event)) {
            event->accept();
            return;
        }
    }
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Paste)) {
        // The grid widget handles the clipboard.
        event->ignore();
        return;
    }
    // Insert and Ctrl+Delete only emit signals; adding or deleting rows is up to the receiver.
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier && state() != EditingState) {
        emit insertPressed();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier && state() != EditingState) {
        emit deletePressed();
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState &&
        !(event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))) {
        // Enter acts as Tab, Shift+Enter as Shift+Tab.
        const QModelIndex next = moveCursor(event->modifiers() & Qt::ShiftModifier ? MovePrevious : MoveNext, Qt::NoModifier);
        // At the grid's ends moveCursor returns the current cell, so the cursor stays.
        if (next.isValid()) setCurrentIndex(next);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

FormGrid::FormGrid(QWidget* parent) : QWidget(parent), view_(new FormGridView(this)) {
    // Copy fires only while the view itself has the focus; inside an open editor, Ctrl+C stays the
    // editor's.
    auto* copy = new QShortcut(QKeySequence::Copy, view_, nullptr, nullptr, Qt::WidgetShortcut);
    connect(copy, &QShortcut::activated, this, [this] {
        QGuiApplication::clipboard()->setText(selectionText());
    });
    // Ctrl+V pastes from the cell also while its editor is open: what was
    // typed there is posted first.
    auto* paste = new QShortcut(QKeySequence::Paste, view_, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(paste, &QShortcut::activated, this, [this] {
        const QModelIndex from = view_->currentIndex();
        const QString text = QGuiApplication::clipboard()->text();
        // The paste is only requested; the receiver writes it from the current cell. An invalid
        // current cell or an empty clipboard asks for nothing.
        if (from.isValid() && !text.isEmpty()) emit pasteRequested(from, text);
    });
    footer_ = new FooterBar(view_, this);
    // Rows grow for names that wrap; the frozen overlay follows.
    view_->setWordWrap(true);
    // Word wrap lets fitRowHeights give a long name several lines; the overlay wraps too, so
    // frozen names look the same.
    view_->frozenView()->setWordWrap(true);
    // The viewport's resizes come to eventFilter, which refits the columns to the free width.
    view_->viewport()->installEventFilter(this);
    // Widths set by fitColumns arrive with fitting_ true and are not kept. Columns not yet in
    // designed_ are ignored until measure adds them.
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        // A width the user dragged to is the column's own from now on.
        if (!fitting_ && column >= 0 && column < static_cast<int>(designed_.size())) designed_[static_cast<std::size_t>(column)] = size;
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);
    layout->addWidget(footer_);
    // The footer stays hidden until setFooterVisible(true); measureFooter measures nothing while
    // it is hidden.
    footer_->hide();
    auto repaintFooter = [this] {
        if (footer_->isVisible()) footer_->update();
    };
    connect(view_->horizontalScrollBar(), &QAbstractSlider::valueChanged, footer_, repaintFooter);
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, footer_, repaintFooter);
    // hadFocus_ records that the focus was in the view or its editor; left is emitted once, when
    // the focus goes from there to another widget of the same window.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        const bool inside = now != nullptr && (now == view_ || view_->isAncestorOf(now));
        // A box or a window over this one has the keyboard for a while: the
        // grid is left only for another part of its own window.
        if (hadFocus_ && !inside && (now == nullptr || now->window() != window())) return;
        // Example: a message box over the window takes the focus and is closed again. Neither step
        // emits left, and hadFocus_ stays true until the focus moves to another widget of this
        // window.
        if (hadFocus_ && !inside) {
            hadFocus_ = false;
            emit left();
        } else if (inside) {
            hadFocus_ = true;
        }
    });
}

void FormGrid::setModel(QAbstractItemModel* model) {
    // The previous model's connections to the footer and to this grid are dropped, so that model
    // no longer repaints or remeasures this one.
    if (view_->model() != nullptr) {
        disconnect(view_->model(), nullptr, footer_, nullptr);
        disconnect(view_->model(), nullptr, this, nullptr);
    }
    view_->setModel(model);
    if (model != nullptr) {
        auto repaint = [this] {
            footer_->updateSpokenText();
            footer_->update();
        };
        // Any change that can alter the totals or the footer texts repaints the footer and renews
        // its spoken text.
        connect(model, &QAbstractItemModel::headerDataChanged, footer_, repaint);
        connect(model, &QAbstractItemModel::dataChanged, footer_, repaint);
        connect(model, &QAbstractItemModel::modelReset, footer_, repaint);
        connect(model, &QAbstractItemModel::rowsInserted, footer_, repaint);
        connect(model, &QAbstractItemModel::rowsRemoved, footer_, repaint);
        auto remeasure = [this] {
            measure();
            fitColumns();
        };
        // A reset, or rows or columns added or removed, remeasures every cell.
        connect(model, &QAbstractItemModel::modelReset, this, remeasure);
        connect(model, &QAbstractItemModel::rowsInserted, this, remeasure);
        connect(model, &QAbstractItemModel::rowsRemoved, this, remeasure);
        connect(model, &QAbstractItemModel::columnsInserted, this, remeasure);
        connect(model, &QAbstractItemModel::columnsRemoved, this, remeasure);
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                    // A mark or a tool tip leaves the texts, and so the widths, as they are.
                    if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole) && !roles.contains(Qt::EditRole)) return;
                    // Only the changed rows are measured; needed_ only grows here, so a column
                    // narrows only after a full measure.
                    measureRows(from.row(), to.row());
                    fitColumns();
                });
        connect(model, &QAbstractItemModel::headerDataChanged, this, [this] {
            measureFooter();
            fitColumns();
        });
    }
    // Also run with no model: the vectors are emptied and fitColumns returns at once.
    measure();
    fitColumns();
}

namespace {

// The room a cell's text leaves: the item delegate's margins on both sides
// and a pixel of the grid line.
int cellPadding(const QWidget* w) { return 2 * (w->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1) + 2; }

// The footer's margins (FooterBar) and its cell border.
constexpr int kFooterPadding = 8;

}  // namespace

// Bold widths use the footer's font, which is the view's font made bold; an empty text is 0 wide.
int FormGrid::textWidth(const QString& text, bool bold) const {
    if (text.isEmpty()) return 0;
    return (bold ? footer_->fontMetrics() : view_->fontMetrics()).horizontalAdvance(text);
}

void FormGrid::measure() {
    const auto* m = view_->model();
    const int columns = m != nullptr ? m->columnCount() : 0;
    const int rows = m != nullptr ? m->rowCount() : 0;
    // designed_ keeps its widths across models and only grows; a new column starts with the width
    // the view has for it.
    if (static_cast<int>(designed_.size()) < columns)
        for (int c = static_cast<int>(designed_.size()); c < columns; ++c) designed_.push_back(view_->columnWidth(c));
    // All measured widths start again from zero before every row is measured.
    needed_.assign(static_cast<std::size_t>(columns), 0);
    longest_.assign(static_cast<std::size_t>(columns), 0);
    nameWidths_.assign(static_cast<std::size_t>(rows), 0);
    if (rows > 0) measureRows(0, rows - 1);
    measureFooter();
}

void FormGrid::measureRows(int first, int last) {
    const auto* m = view_->model();
    // A negative first row, as from an invalid index, measures nothing; last is clamped to the
    // rows counted by the last full measure.
    if (m == nullptr || first < 0) return;
    const int columns = std::min<int>(m->columnCount(), static_cast<int>(needed_.size()));
    last = std::min<int>(last, static_cast<int>(nameWidths_.size()) - 1);
    const int padding = cellPadding(view_);
    for (int r = first; r <= last; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QModelIndex i = m->index(r, c);
            const QString text = i.data(Qt::DisplayRole).toString();
            const auto k = static_cast<std::size_t>(c);
            if (c == nameColumn_) {
                // A name cell with an ellipsis button is widened by the button's width, taken from
                // ellipsisRect on a probe rectangle, plus one pixel.
                const int button = i.data(EllipsisRole).toBool() ? FormGridDelegate::ellipsisRect(QRect(0, 0, 1000, 10)).width() + 1 : 0;
                // Names come again with every binding of the page: measured once.
                auto known = textWidthCache_.constFind(text);
                if (known == textWidthCache_.cend()) known = textWidthCache_.insert(text, textWidth(text, false));
                // A row's name width is its text, padding and button on one line; fitColumns takes
                // the longest of these, and fitRowHeights compares each with the column's width.
                nameWidths_[static_cast<std::size_t>(r)] = *known + padding + button;
                continue;
            }
            // Figures: only a text as long as the longest yet is measured
            // (digits are equally wide), each text once, which keeps a long
            // grid quick.
            if (text.size() < longest_[k]) continue;
            // Example: after "12,50", longest_ is 5, so "3,00" is skipped and "100,00" is
            // measured; each text's width is cached in textWidthCache_.
            longest_[k] = text.size();
            auto known = textWidthCache_.constFind(text);
            if (known == textWidthCache_.cend()) known = textWidthCache_.insert(text, textWidth(text, false));
            needed_[k] = std::max(needed_[k], *known + padding);
        }
    }
}

void FormGrid::measureFooter() {
    const int columns = static_cast<int>(needed_.size());
    footerNeeded_.assign(static_cast<std::size_t>(columns), 0);
    // A hidden footer needs no width, so footerNeeded_ stays all zero.
    if (!footer_->isVisibleTo(this)) return;
    for (int c = 0; c < columns; ++c)
        footerNeeded_[static_cast<std::size_t>(c)] = textWidth(footer_->text(c), true) + kFooterPadding;
}

// Every visible column except the name column gets the largest of its designed width, its widest
// cell and its footer text; hidden columns are left as they are. The name column then grows from
// its designed width toward its longest name, only as far as the viewport's free width allows, and
// never below the designed width.
void FormGrid::fitColumns() {
    const auto* m = view_->model();
    if (fitting_ || m == nullptr) return;
    const int columns = std::min<int>(m->columnCount(), static_cast<int>(needed_.size()));
    // fitting_ stops the sectionResized handler from taking these widths as designed ones, and
    // makes any nested call return while widths are being set.
    fitting_ = true;
    std::vector<int> want(static_cast<std::size_t>(columns), 0);
    int others = 0;
    for (int c = 0; c < columns; ++c) {
        const auto k = static_cast<std::size_t>(c);
        if (view_->isColumnHidden(c)) continue;
        want[k] = designed_[k];
        if (c == nameColumn_) continue;
        want[k] = std::max({designed_[k], needed_[k], footerNeeded_[k]});
        others += want[k];
    }
    if (nameColumn_ >= 0 && nameColumn_ < columns && !view_->isColumnHidden(nameColumn_)) {
        const auto k = static_cast<std::size_t>(nameColumn_);
        int longest = footerNeeded_[k];
        for (const int w : nameWidths_) longest = std::max(longest, w);
        const int free = view_->viewport()->width() - others - designed_[k];
        // Example: viewport 800, other columns 500 and the name designed at 150 leave 150 free. A
        // longest name of 260 gives 150 + 110 = 260; one of 400 gives 150 + 150 = 300, and the
        // names wrap.
        want[k] = designed_[k] + std::clamp(longest - designed_[k], 0, std::max(0, free));
    }
    for (int c = 0; c < columns; ++c) {
        const int w = want[static_cast<std::size_t>(c)];
        // A width of 0, from a hidden column or a column with nothing measured and no designed
        // width, is not applied.
        if (w <= 0 || view_->columnWidth(c) == w) continue;
        view_->setColumnWidth(c, w);
        if (c < view_->frozenColumns()) view_->frozenView()->setColumnWidth(c, w);
    }
    fitting_ = false;
    // Row heights follow the widths, since a name wraps by its column's width.
    fitRowHeights();
}

// A row gets the default height unless its name on one line is wider than the name column. Then
// the name is wrapped into the column's width less its padding and button. The row gets one font
// line per wrapped line plus the default row's margin, at most nameLines_ lines when that is
// positive.
void FormGrid::fitRowHeights() {
    const auto* m = view_->model();
    if (m == nullptr || nameColumn_ < 0 || nameColumn_ >= m->columnCount()) return;
    const int width = view_->columnWidth(nameColumn_);
    const int base = view_->verticalHeader()->defaultSectionSize();
    const QFontMetrics fm = view_->fontMetrics();
    const int rows = std::min<int>(m->rowCount(), static_cast<int>(nameWidths_.size()));
    for (int r = 0; r < rows; ++r) {
        int h = base;
        const int oneLine = nameWidths_[static_cast<std::size_t>(r)];
        if (oneLine > width) {
            // The text's width on one line less the room it takes there is
            // the margins and the button beside it.
            const QModelIndex i = m->index(r, nameColumn_);
            const QString text = i.data(Qt::DisplayRole).toString();
            const int avail = std::max(1, width - (oneLine - textWidthCache_.value(text, textWidth(text, false))));
            const QRect wrapped = fm.boundingRect(QRect(0, 0, avail, 100000), Qt::TextWordWrap | Qt::AlignLeft, text);
            const int lines = std::max(1, nameLines_ > 0 ? std::min(nameLines_, wrapped.height() / fm.height())
                                                         : wrapped.height() / fm.height());
            h = std::max(base, lines * fm.height() + base - fm.height());
        }
        if (view_->rowHeight(r) != h) view_->setRowHeight(r, h);
    }
}

bool FormGrid::eventFilter(QObject* watched, QEvent* event) {
    // The free width changes with the viewport.
    if (watched == view_->viewport() && event->type() == QEvent::Resize) fitColumns();
    return QWidget::eventFilter(watched, event);
}

void FormGrid::setNameLines(int lines) {
    // An unchanged count leaves the rows as they are.
    if (lines == nameLines_) return;
    nameLines_ = lines;
    fitRowHeights();
}

void FormGrid::setNameColumn(int column) {
    nameColumn_ = column;
    // The name column is measured apart from the figures, so every cell is measured again.
    measure();
    fitColumns();
}

QString FormGrid::selectionText() const {
    const auto* model = view_->model();
    if (model == nullptr) return {};
    QModelIndexList selected = view_->selectionModel()->selectedIndexes();
    // With nothing selected, the current cell is copied alone; with neither, the text is empty.
    if (selected.isEmpty() && view_->currentIndex().isValid()) selected << view_->currentIndex();
    if (selected.isEmpty()) return {};
    // The copied block is the rectangle around all selected cells.
    int top = selected.front().row(), bottom = top, left = selected.front().column(), right = left;
    for (const auto& i : selected) {
        top = std::min(top, i.row());
        bottom = std::max(bottom, i.row());
        left = std::min(left, i.column());
        right = std::max(right, i.column());
    }
    std::vector<std::vector<entry::CopiedCell>> cells;
    for (int r = top; r <= bottom; ++r) {
        std::vector<entry::CopiedCell> line;
        for (int c = left; c <= right; ++c) {
            const QModelIndex i = model->index(r, c);
            // A cell inside the rectangle that is neither selected nor current is copied as empty;
            // the current cell always counts.
            if (!view_->selectionModel()->isSelected(i) && i != view_->currentIndex()) {
                line.emplace_back(std::monostate{});
                continue;
            }
            // A cell with a raw value is copied as that number, a cell shaded with an X as empty,
            // and any other as the text it shows; formatClipboardBlock turns the rows into the
            // clipboard text.
            const QVariant raw = i.data(RawValueRole);
            if (raw.isValid())
                line.emplace_back(raw.toDouble());
            else if (i.data(ShadeRole).toInt() == static_cast<int>(CellShade::ShadedX))
                line.emplace_back(std::monostate{});
            else
                line.emplace_back(i.data(Qt::DisplayRole).toString().toStdString());
        }
        cells.push_back(std::move(line));
    }
    return QString::fromStdString(entry::formatClipboardBlock(cells));
}

void FormGrid::setColumnWidth(int column, int width) {
    if (column < 0) return;
    // Example: with 2 designed widths, setting column 4 to 90 grows designed_ to 5 entries, with
    // columns 2 to 4 at 90.
    if (static_cast<int>(designed_.size()) <= column) designed_.resize(static_cast<std::size_t>(column) + 1, width);
    designed_[static_cast<std::size_t>(column)] = width;
    view_->setColumnWidth(column, width);
    if (column < view_->frozenColumns()) view_->frozenView()->setColumnWidth(column, width);
    // Fitted with the name column, the rows or the view's size.
}

// The height of all rows together, without header or frame; AppendixSplitter::fit sizes the
// appendix pane by it.
int FormGrid::rowsHeight() const {
    int h = 0;
    const auto* m = view_->model();
    for (int r = 0; m != nullptr && r < m->rowCount(); ++r) h += view_->rowHeight(r);
    return h;
}

void FormGrid::setFooterVisible(bool visible) {
    footer_->setVisible(visible);
    // The footer's texts count for the widths only while it is shown, so they are measured again.
    measureFooter();
    fitColumns();
}

bool FormGrid::isFooterVisible() const { return footer_->isVisible(); }

QString FormGrid::footerText(int column) const { return footer_->text(column); }

}  // namespace kmt3::app
