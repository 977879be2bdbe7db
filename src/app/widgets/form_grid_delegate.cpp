#include "app/widgets/form_grid_delegate.h"

#include "app/widgets/grid_roles.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace kmt3::app {

namespace {

// Properties of an editor: opened and not yet clicked or typed into; a click
// kept its selection and its release is still to come.
constexpr const char* kFresh = "kmt3Fresh";
constexpr const char* kHeld = "kmt3Held";

}  // namespace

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

void FormGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    paintCell(painter, option, index);
    if (index.data(ViolationRole).toBool()) paintViolationCorner(painter, option.rect);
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
    // An editor opened by Tab or Enter shows its value selected: the first
    // click into it keeps that, so what is typed next replaces the value.
    editor->setProperty(kFresh, true);
    connect(editor, &QLineEdit::textEdited, this, &FormGridDelegate::valuePending);
    return editor;
}

void FormGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setText(index.data(Qt::EditRole).toString());
}

void FormGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line == nullptr) return;
    // A value the model did not take and that differs from what it holds was
    // refused (an unchanged one is simply not posted).
    refused_ = !model->setData(index, line->text(), Qt::EditRole) &&
               index.data(Qt::EditRole).toString() != line->text();
}

bool FormGridDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QLineEdit*>(object);
    if (editor != nullptr) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (editor->property(kFresh).toBool()) {
                editor->setProperty(kFresh, false);
                if (!editor->text().isEmpty() && editor->selectedText() == editor->text()) {
                    editor->setProperty(kHeld, true);
                    return true;
                }
            }
            break;
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            // The rest of the click that kept the selection.
            if (editor->property(kHeld).toBool()) {
                if (event->type() == QEvent::MouseButtonRelease) editor->setProperty(kHeld, false);
                return true;
            }
            break;
        case QEvent::KeyPress: editor->setProperty(kFresh, false); break;
        default: break;
        }
    }
    if (editor != nullptr && event->type() == QEvent::ShortcutOverride) {
        // Undo and redo keys belong to the editor while it has typing of its
        // own to take back; otherwise to the window, whose last step they
        // take back (the editor Enter opened on the next cell is left as it is).
        auto* key = static_cast<QKeyEvent*>(event);
        const bool undo = key->matches(QKeySequence::Undo);
        const bool redo = key->matches(QKeySequence::Redo) ||
                          key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
        if ((undo && !editor->isUndoAvailable()) || (redo && !editor->isRedoAvailable())) {
            event->ignore();
            return true;
        }
    }
    if (editor != nullptr && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter acts as Tab: post the value and move on; a refused value
            // keeps its cell current, showing what the cell holds.
            refused_ = false;
            emit commitData(editor);
            emit closeEditor(editor, refused_ ? QAbstractItemDelegate::NoHint : QAbstractItemDelegate::EditNextItem);
            return true;
        }
        // The keypad's decimal key types the decimal comma.
        if ((key->modifiers() & Qt::KeypadModifier) && (key->key() == Qt::Key_Period || key->key() == Qt::Key_Comma)) {
            editor->insert(QStringLiteral(","));
            return true;
        }
        const QString text = key->text();
        if (keyFilter_ && text.size() == 1 && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const QChar typed = text.front();
            // Backspace edits; Escape, Tab and other control keys are the
            // grid's, not characters of a value.
            if (typed == QChar(8) || !typed.isPrint()) return QStyledItemDelegate::eventFilter(object, event);
            const QChar passed = keyFilter_(typed);
            if (passed.isNull()) return true;
            if (passed != typed) {
                editor->insert(QString(passed));
                return true;
            }
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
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
