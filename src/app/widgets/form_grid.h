#pragma once

#include <QHash>
#include <QTableView>
#include <QWidget>

#include <vector>

class QToolButton;

namespace kmt3::app {

class FooterBar;
class FormGridDelegate;
class MultiLevelHeader;

// The table view of a FormGrid: multi-level titles and N frozen leading
// columns drawn by an overlay view that shares the model and selection.
class FormGridView : public QTableView {
    Q_OBJECT
public:
    explicit FormGridView(QWidget* parent = nullptr);

    using QTableView::edit;
    void setModel(QAbstractItemModel* model) override;
    // The height that shows a line of each title level and the least rows.
    int leastHeight() const;
    // The rows the grid shows under its titles however little room it has
    // (an appendix under a main grid gives way first, with fewer).
    void setLeastRows(int rows);
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void setFrozenColumns(int count);
    int frozenColumns() const { return frozenCount_; }
    QTableView* frozenView() const { return frozen_; }
    MultiLevelHeader* multiLevelHeader() const { return header_; }
    FormGridDelegate* gridDelegate() const { return delegate_; }

    // Ends a pending edit: posts what was typed. False when none was open.
    bool endEdit();
    bool isEditing() const { return state() == EditingState; }

    // The x of a column's left edge in this widget's coordinates, wherever
    // it is drawn (frozen or scrolled), for the footer.
    int columnX(int column) const;

    // The next (or previous) cell that takes typing after `from`, row by row,
    // wrapping to the next row's first such cell; invalid when there is none.
    QModelIndex nextEditable(const QModelIndex& from, bool forward) const;

    // On an empty grid a "…" button stands in the first cell, for the row
    // menu (the grids of speciality rows).
    void setEmptyRowButton(bool shown);

    // No grid finds rows by typed text: a key typed on a cell that does not
    // take it is refused where it is.
    void keyboardSearch(const QString&) override {}

signals:
    // The "…" of an empty grid was pressed.
    void emptyRowMenuRequested(const QPoint& globalPos);
    // Insert was pressed (the grids of speciality rows add a row).
    void insertPressed();
    // Ctrl+Delete was pressed (the grids of speciality rows delete the
    // current one, after their question).
    void deletePressed();
    // An editor closed: its value posted, refused or dropped.
    void editorClosed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void updateGeometries() override;

private:
    void updateFrozenGeometry();
    void syncFrozenColumns();
    // The titles' height limit for the rows' sake.
    void limitTitles();
    void placeEmptyRowButton();

    QTableView* frozen_ = nullptr;
    MultiLevelHeader* header_ = nullptr;
    MultiLevelHeader* frozenHeader_ = nullptr;
    FormGridDelegate* delegate_ = nullptr;
    int frozenCount_ = 0;
    int leastRows_ = 5;
    QToolButton* emptyRowButton_ = nullptr;
};

// The grid widget every data grid of the program uses: the view and an
// optional footer row whose texts come from the model
// (headerData(column, Qt::Horizontal, FooterRole)).
class FormGrid : public QWidget {
    Q_OBJECT
public:
    explicit FormGrid(QWidget* parent = nullptr);

    FormGridView* view() const { return view_; }
    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const { return view_->model(); }
    void setFrozenColumns(int count) { view_->setFrozenColumns(count); }
    // The column's designed width. A value column grows to show its widest
    // figure, in a cell or in the footer, whole (from the next fitting: the
    // name column set, the rows bound or the grid resized).
    void setColumnWidth(int column, int width);
    // The column of the row names: it takes the width the window has free
    // beyond the other columns, as much as its longest name needs, and a
    // name it still cannot show on one line wraps onto more.
    void setNameColumn(int column);
    int nameColumn() const { return nameColumn_; }
    // The lines a wrapped name takes at most, the rest cut short (read whole
    // in its tool tip): on a small screen the rows come first. 0: no limit.
    void setNameLines(int lines);
    void setFooterVisible(bool visible);
    bool isFooterVisible() const;
    QString footerText(int column) const;

    // The height the grid's rows take, all of them shown.
    int rowsHeight() const;

    // The selected cells as clipboard text (values with comma decimals).
    QString selectionText() const;

signals:
    // Focus left the grid for another part of its window (not into its own
    // editor, nor into a box that comes up over it).
    void left();
    // Ctrl+V: the clipboard's text is to be pasted from this cell on.
    void pasteRequested(const QModelIndex& from, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the columns need, measured from the model: from scratch, or for
    // some rows whose values changed.
    void measure();
    void measureRows(int first, int last);
    void measureFooter();
    // Widths from the designed ones, what the columns need and the free
    // width; then the heights of rows whose names wrap.
    void fitColumns();
    void fitRowHeights();
    int textWidth(const QString& text, bool bold) const;

    FormGridView* view_;
    FooterBar* footer_;
    bool hadFocus_ = false;
    int nameColumn_ = -1;
    int nameLines_ = 0;
    std::vector<int> designed_;
    std::vector<int> needed_;        // per column: its widest text, padding included
    std::vector<qsizetype> longest_; // per column: the characters of its longest text
    std::vector<int> footerNeeded_;  // per column: the footer's text
    std::vector<int> nameWidths_;    // per row: its name on one line
    QHash<QString, int> textWidthCache_;  // each text measured, on one line
    bool fitting_ = false;
};

}  // namespace kmt3::app
