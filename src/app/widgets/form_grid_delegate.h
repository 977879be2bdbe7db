#pragma once

#include <QStyledItemDelegate>

#include <functional>

class QKeyEvent;

namespace kmt3::app {

// Draws locked cells (shaded, with "X" where the form has one), the
// ellipsis button of a row menu, and edits values in a line editor whose
// keys pass through the grid's key filter. Tab, Shift+Tab and Enter post the
// value and move on; Up, Down and the page keys post it and move the cursor
// (Left and Right too in an editor a typed key opened); a refused value keeps
// its cell.
class FormGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit FormGridDelegate(QObject* parent = nullptr);

    // Returns the character to pass on for a typed one, or a null QChar to
    // drop it.
    using KeyFilter = std::function<QChar(QChar)>;
    void setKeyFilter(KeyFilter filter) { keyFilter_ = std::move(filter); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    static QRect ellipsisRect(const QRect& cell);
    // The editor was opened by a typed key (see the arrow keys above).
    static void markTypedInto(QWidget* editor);

    // The red corner of a cell a violated ratio reads.
    static void paintViolationCorner(QPainter* painter, const QRect& cell);

signals:
    void ellipsisClicked(const QModelIndex& index, const QPoint& globalPos);
    // Text was typed into an editor and is not posted yet.
    void valuePending();
    // The key filter dropped a typed key.
    void keyRefused(QChar key);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    // Posts the editor's value; false when the model refused it.
    bool post(QWidget* editor);
    void paintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    KeyFilter keyFilter_;
    // The model refused the last value written: the editor's cell stays
    // current instead of moving on.
    mutable bool refused_ = false;
};

}  // namespace kmt3::app
