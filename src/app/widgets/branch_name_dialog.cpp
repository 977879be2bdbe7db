/*
 * Asks for a branch's name on one line and hands it to a Save function. The database constructor
 * gives the Save constructor a function that stores the name as the branch's own record. saveName
 * runs Save under guarded, so a thrown failure is shown and the dialog stays open. When Save
 * returns false, the blank-name message is shown instead. Only a stored name emits saved and
 * accepts the dialog.
 */
#include "app/widgets/branch_name_dialog.h"

#include "app/ui/one_line_memo.h"
#include "app/ui/user_dialogs.h"
#include "core/details/institution_details.h"
#include "core/platform/failure.h"
#include "core/startup/startup.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kmt3::app {

// The lambda keeps a reference to db, so db must outlive the dialog.
BranchNameDialog::BranchNameDialog(db::Database& db, QWidget* parent)
    : BranchNameDialog([&db](const std::string& name) { return startup::saveBranchOwnRecord(db, name); }, parent) {}

BranchNameDialog::BranchNameDialog(Save save, QWidget* parent) : QDialog(parent), save_(std::move(save)) {
    const QString title = QStringLiteral("Введите наименование филиала");
    setWindowTitle(title);
    auto* heading = new QLabel(title, this);
    heading->setAlignment(Qt::AlignCenter);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto* memo = new OneLineMemo(this);
    // The name is held to the length of the details' Name field, where it is stored.
    memo->setMaxLength(static_cast<int>(details::info(details::Field::Name).maxLength));
    nameEdit_ = memo;
    nameEdit_->setObjectName(QStringLiteral("BranchName"));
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
    // Centred on the primary screen's free area after resize, so rect() already has the final
    // size; with no screen the position is left alone.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    connect(btnSave, &QPushButton::clicked, this, &BranchNameDialog::saveName);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void BranchNameDialog::saveName() {
    bool saved = false;
    if (!guarded(this, [&] { saved = save_(nameEdit_->toPlainText().toStdString()); })) return;
    if (!saved) {
        showError(this, QString::fromUtf8(startup::kBranchNameEmptyMessage));
        return;
    }
    // Receivers of saved run before accept closes the dialog.
    emit this->saved();
    accept();
}

}  // namespace kmt3::app
