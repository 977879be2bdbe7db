#pragma once

#include <QStyledItemDelegate>

#include <functional>

class QKeyEvent;
class QLineEdit;

namespace kmt3::app {

// Draws locked cells (shaded, with "X" where the form has one), cells whose
// typed value was refused, the ellipsis button of a row menu, and edits
// values in a line editor whose keys are judged by the grid's key rule: a key
// that cannot be part of a figure is dropped with a beep. Tab, Shift+Tab and
// Enter post the value and move on; Up, Down and the page keys post it and
// move the cursor (Left and Right too in an editor a typed key opened). The
// cursor goes where the key sends it whether the value was taken or refused,
// so the figures typed after a refused one land in the cells they were
// typed for.
class FormGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit FormGridDelegate(QObject* parent = nullptr);

    // Why a key typed into an editor is dropped, given the text the editor
    // would hold with it; empty when the key is taken.
    using KeyRule = std::function<QString(QChar key, const QString& textAfter)>;
    void setKeyRule(KeyRule rule) { keyRule_ = std::move(rule); }
    // Why the key rule drops this key (empty: taken, or no rule).
    QString keyRefusal(QChar key, const QString& textAfter) const {
        return keyRule_ ? keyRule_(key, textAfter) : QString();
    }
    // Says that a key was dropped: a beep, and why for the window.
    void refuseKey(const QString& why);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    static QRect ellipsisRect(const QRect& cell);
    // The editor was opened by a typed key (see the arrow keys above).
    static void markTypedInto(QWidget* editor);

    // The red corner of a cell a violated ratio reads.
    static void paintViolationCorner(QPainter* painter, const QRect& cell);
    // The frame of a cell whose typed value was refused.
    static void paintRefusedFrame(QPainter* painter, const QRect& cell);

signals:
    void ellipsisClicked(const QModelIndex& index, const QPoint& globalPos);
    // Text was typed into an editor and is not posted yet.
    void valuePending();
    // The key rule dropped a typed key: why.
    void keyRefused(const QString& why);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    // Posts the editor's value.
    void post(QWidget* editor);
    // Types a character into the editor unless the key rule drops it.
    void typeInto(QLineEdit* editor, QChar typed);
    void paintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    KeyRule keyRule_;
};

}  // namespace kmt3::app
