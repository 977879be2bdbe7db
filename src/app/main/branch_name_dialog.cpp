/*
 * The dialog that takes a branch's name: a one-line memo with Save and Cancel buttons. Save passes
 * the memo's text to db::saveBranchOwnRecord inside guarded. When guarded reports a failure, or
 * the save returns false (the empty-name message is shown then), the dialog stays open and nothing
 * is emitted. Only a successful save emits saved() and accepts. Cancel rejects without touching
 * the database.
 */
#include "app/main/branch_name_dialog.h"

#include "app/ui/user_dialogs.h"
#include "core/db/db_error.h"
#include "core/db/startup.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kmt3::app {

namespace {

// The name stays on one line: Enter adds nothing.
class OneLineMemo : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    // Return and Enter are accepted here, so neither the memo nor the dialog acts on them: the
    // text gets no new line.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    void insertFromMimeData(const QMimeData* source) override {
        QPlainTextEdit::insertFromMimeData(source);
        // Pasted line breaks would give a name of several lines.
        QString text = toPlainText();
        // For example, a pasted "Branch\nNo 2" becomes "Branch No 2". Only '\n' is replaced, which
        // is what toPlainText uses between lines.
        if (text.contains(QLatin1Char('\n'))) setPlainText(text.replace(QLatin1Char('\n'), QLatin1Char(' ')));
    }
};

}  // namespace

BranchNameDialog::BranchNameDialog(db::Database& db, QWidget* parent) : QDialog(parent), db_(db) {
    const QString title = QStringLiteral("Введите наименование филиала");
    setWindowTitle(title);
    auto* heading = new QLabel(title, this);
    heading->setAlignment(Qt::AlignCenter);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    nameEdit_ = new OneLineMemo(this);
    nameEdit_->setObjectName(QStringLiteral("BranchName"));
    // Tab moves the focus on to the buttons instead of typing a tab into the name.
    nameEdit_->setTabChangesFocus(true);
    auto* btnSave = new QPushButton(QStringLiteral("Сохранить"), this);
    btnSave->setObjectName(QStringLiteral("Save"));
    auto* btnClose = new QPushButton(QStringLiteral("Отмена"), this);
    btnClose->setObjectName(QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(nameEdit_);
    layout->addLayout(buttons);
    resize(420, 180);
    // Centred on the primary screen's free area. With no screen, the window stays where the window
    // system puts it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    connect(btnSave, &QPushButton::clicked, this, &BranchNameDialog::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void BranchNameDialog::btnSaveClick() {
    bool saved = false;
    // The lambda sets `saved`. When guarded reports a failure, `saved` is still false, but this
    // return leaves before the empty-name message.
    if (!guarded(this, [&] { saved = db::saveBranchOwnRecord(db_, nameEdit_->toPlainText().toStdString()); })) return;
    if (!saved) {
        showError(this, QString::fromUtf8(db::kBranchNameEmptyMessage));
        return;
    }
    // Emitted before accept(), so listeners run while the dialog is still open.
    emit this->saved();
    accept();
}

}  // namespace kmt3::app
