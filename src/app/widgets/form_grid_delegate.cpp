#include "app/widgets/form_grid_delegate.h"

#include "app/widgets/grid_roles.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace kmt3::app {

namespace {

// Property of an editor a typed key opened: the arrow keys leave it for the
// next cell, as in a spreadsheet. An editor opened to change the text in
// place (F2, a double click) keeps Left and Right for its own caret.
constexpr const char* kTypedInto = "kmt3TypedInto";

bool isLeavingKey(const QKeyEvent* key, bool typedInto) {
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: return true;
    case Qt::Key_Left:
    case Qt::Key_Right: return typedInto;
    default: return false;
    }
}

}  // namespace

void FormGridDelegate::markTypedInto(QWidget* editor) { editor->setProperty(kTypedInto, true); }

FormGridDelegate::FormGridDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QRect FormGridDelegate::ellipsisRect(const QRect& cell) {
    const int w = std::min(18, cell.width() / 3);
    return QRect(cell.right() - w, cell.top() + 1, w, cell.height() - 2);
}

void FormGridDelegate::paintViolationCorner(QPainter* painter, const QRect& cell) {
    // A small triangle in the top right corner, as spreadsheets mark a note.
    const int side = std::clamp(cell.height() / 3, 5, 8);
    const QPoint corner = cell.topRight() + QPoint(1, 0);
    const QPolygon triangle({corner - QPoint(side, 0), corner, corner + QPoint(0, side)});
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0xD0, 0x00, 0x00));
    painter->drawPolygon(triangle);
    painter->restore();
}

void FormGridDelegate::paintRefusedFrame(QPainter* painter, const QRect& cell) {
    // A dashed red frame inside the cell: the figure shown is the old one.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(QColor(0xD0, 0x00, 0x00), 2, Qt::DashLine));
    painter->drawRect(cell.adjusted(1, 1, -2, -2));
    painter->restore();
}

void FormGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    paintCell(painter, option, index);
    if (index.data(ViolationRole).toBool()) paintViolationCorner(painter, option.rect);
    if (!index.data(RefusedRole).toString().isEmpty()) paintRefusedFrame(painter, option.rect);
}

void FormGridDelegate::paintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto shade = static_cast<CellShade>(index.data(ShadeRole).toInt());
    if (shade == CellShade::None) {
        QStyleOptionViewItem opt = option;
        if (index.data(EllipsisRole).toBool()) opt.rect.setRight(ellipsisRect(option.rect).left() - 1);
        QStyledItemDelegate::paint(painter, opt, index);
        if (index.data(EllipsisRole).toBool()) {
            QStyleOptionButton button;
            button.rect = ellipsisRect(option.rect);
            button.text = QStringLiteral("…");
            button.state = QStyle::State_Enabled | QStyle::State_Raised;
            QApplication::style()->drawControl(QStyle::CE_PushButton, &button, painter);
        }
        return;
    }
    // A locked cell: the light 3-D face, black text.
    painter->save();
    painter->fillRect(option.rect, option.palette.color(QPalette::Button));
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(option.palette.color(QPalette::Highlight), 1, Qt::DotLine));
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    painter->setPen(Qt::black);
    painter->setFont(option.font);
    if (shade == CellShade::ShadedX) {
        // "X" ten pixels left of the right edge, at the top.
        const QRect r(option.rect.right() - 10, option.rect.top(), 10, option.rect.height());
        painter->drawText(r, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("X"));
    } else {
        const QRect r = option.rect.adjusted(2, 0, -3, 0);
        painter->drawText(r, Qt::AlignRight | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
    }
    painter->restore();
}

QWidget* FormGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    const QVariant align = index.data(Qt::TextAlignmentRole);
    editor->setAlignment(align.isValid() ? Qt::Alignment(align.toInt()) : Qt::AlignRight | Qt::AlignVCenter);
    editor->installEventFilter(const_cast<FormGridDelegate*>(this));
    connect(editor, &QLineEdit::textEdited, this, &FormGridDelegate::valuePending);
    return editor;
}

void FormGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line == nullptr) return;
    // The view sets the data again whenever its cell changes (a mark that
    // comes or goes, a value written by another step): what the user typed
    // stays as typed, and a value shown selected stays selected, so that the
    // next key still replaces it.
    if (line->isModified()) return;
    const QString value = index.data(Qt::EditRole).toString();
    if (line->text() == value) return;
    const bool whole = line->text().isEmpty() || line->selectedText() == line->text();
    line->setText(value);
    if (whole) line->selectAll();
}

void FormGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line == nullptr) return;
    // A refused value is the model's to mark and to tell about.
    model->setData(index, line->text(), Qt::EditRole);
}

bool FormGridDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QLineEdit*>(object);
    if (editor != nullptr && event->type() == QEvent::ShortcutOverride) {
        // Undo and redo keys belong to the editor while it has typing of its
        // own to take back; otherwise to the window, whose last step they
        // take back.
        auto* key = static_cast<QKeyEvent*>(event);
        const bool undo = key->matches(QKeySequence::Undo);
        const bool redo = key->matches(QKeySequence::Redo) ||
                          key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
        // Ctrl+V belongs to the grid, which pastes a block from the cell.
        if ((undo && !editor->isUndoAvailable()) || (redo && !editor->isRedoAvailable()) || key->matches(QKeySequence::Paste)) {
            event->ignore();
            return true;
        }
    }
    if (editor != nullptr && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = !(key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier));
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (plain && (enter || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            // Enter acts as Tab: post the value and move on, taken or refused.
            const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            post(editor);
            emit closeEditor(editor, back ? QAbstractItemDelegate::EditPreviousItem : QAbstractItemDelegate::EditNextItem);
            return true;
        }
        if (isLeavingKey(key, editor->property(kTypedInto).toBool())) {
            // The value is posted and the key moves the cursor of the grid.
            post(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            if (auto* view = qobject_cast<QAbstractItemView*>(parent())) QCoreApplication::sendEvent(view, key);
            return true;
        }
        // The keypad's decimal key types the decimal comma.
        if ((key->modifiers() & Qt::KeypadModifier) && (key->key() == Qt::Key_Period || key->key() == Qt::Key_Comma)) {
            typeInto(editor, QLatin1Char(','));
            return true;
        }
        const QString text = key->text();
        if (keyRule_ && !text.isEmpty() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const QChar typed = text.front();
            // Backspace edits; Escape, Tab and other control keys are the
            // grid's, not characters of a value.
            if (text.size() == 1 && (typed == QChar(8) || !typed.isPrint()))
                return QStyledItemDelegate::eventFilter(object, event);
            // A character beyond one UTF-16 unit (or a composed one) is no
            // digit either.
            typeInto(editor, text.size() == 1 ? typed : QChar(QChar::ReplacementCharacter));
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void FormGridDelegate::post(QWidget* editor) { emit commitData(editor); }

void FormGridDelegate::typeInto(QLineEdit* editor, QChar typed) {
    // The text the editor would hold: the key in place of the selection.
    QString after = editor->text();
    const int at = editor->hasSelectedText() ? editor->selectionStart() : editor->cursorPosition();
    if (editor->hasSelectedText()) after.remove(at, static_cast<int>(editor->selectedText().size()));
    after.insert(at, typed);
    const QString why = keyRefusal(typed, after);
    if (!why.isEmpty()) {
        refuseKey(why);
        return;
    }
    editor->insert(QString(typed));
}

void FormGridDelegate::refuseKey(const QString& why) {
    QApplication::beep();
    emit keyRefused(why);
}

bool FormGridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonRelease && index.data(EllipsisRole).toBool()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (ellipsisRect(option.rect).contains(mouse->position().toPoint())) {
            emit ellipsisClicked(index, mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

}  // namespace kmt3::app
