/*
 * A dialog for choosing a folder and running a given piece of work in it. The constructor makes
 * the start folder private (a failure is ignored), builds a tree of directories and drives over a
 * `QFileSystemModel`, and selects the start folder. A label under the tree follows the current
 * folder. "Создать папку" makes a subfolder of the current one under a free name, makes it private
 * and opens its name for typing. "OK" runs `work_` on the chosen path and closes the window only
 * when that succeeds.
 */
#include "app/exchange/folder_window.h"

#include "app/ui/user_dialogs.h"
#include "core/platform/paths.h"
#include "core/platform/private_files.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <system_error>

namespace kmt3::app {

FolderWindow::FolderWindow(const std::filesystem::path& start, const QString& title, const QString& written, Work work,
                           QWidget* parent)
    : QDialog(parent), work_(std::move(work)) {
    setWindowTitle(title);
    setProperty("helpTopic", QStringLiteral("output.html"));
    setObjectName(QStringLiteral("FolderWindow"));
    // Made as every folder of the program's is, its user's alone (its
    // output files and backups hold the figures); not reported when it
    // cannot be made: the tree starts where it can.
    guarded([&] { createPrivateFolders(start); }, [](const Message&) {});

    model_ = new QFileSystemModel(this);
    // Folders and drives only: files and the "." and ".." entries are not listed.
    model_->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    model_->setRootPath(QString());
    model_->setReadOnly(false);  // a new folder's name is typed in the tree
    tree_ = new QTreeView(this);
    tree_->setObjectName(QStringLiteral("FolderTree"));
    tree_->setModel(model_);
    tree_->setContextMenuPolicy(Qt::NoContextMenu);
    tree_->setHeaderHidden(true);
    // Size, type and date columns hidden; only the name shows.
    for (int c = 1; c < model_->columnCount(); ++c) tree_->hideColumn(c);
    tree_->setAutoExpandDelay(300);
    // No click or key starts renaming; the only edit is the one `newFolder` opens on the folder it
    // made.
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    chosen_ = new QLabel(this);
    chosen_->setObjectName(QStringLiteral("ChosenFolder"));
    chosen_->setTextFormat(Qt::PlainText);
    chosen_->setWordWrap(true);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { chosen_->setText(QStringLiteral("Папка: ") + selectedPath()); });
    // The folders load in the background: the chosen one stays in view as
    // its parents fill in.
    connect(model_, &QFileSystemModel::directoryLoaded, this, [this] {
        // Loading goes on after the start folder is chosen, so each loaded directory re-centres
        // the view on the current folder.
        if (tree_->currentIndex().isValid()) tree_->scrollTo(tree_->currentIndex(), QAbstractItemView::PositionAtCenter);
    });

    auto* create = new QPushButton(QStringLiteral("Создать папку"), this);
    create->setObjectName(QStringLiteral("btnNewFolder"));
    create->setAutoDefault(false);
    connect(create, &QPushButton::clicked, this, &FolderWindow::newFolder);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("btnClose"));
    connect(ok, &QPushButton::clicked, this, &FolderWindow::writeIntoChosenFolder);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(create);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    written_ = new QLabel(written, this);
    written_->setObjectName(QStringLiteral("WhatIsWritten"));
    written_->setTextFormat(Qt::PlainText);
    written_->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(written_);
    layout->addWidget(tree_, 1);
    layout->addWidget(chosen_);
    layout->addLayout(buttons);
    resize(420, 480);
    std::error_code ec;
    // The error-code form of `absolute` does not throw, so a start that cannot be resolved never
    // stops the window from opening.
    selectPath(QString::fromStdString(toUtf8(std::filesystem::absolute(start, ec))));
}

QString FolderWindow::selectedPath() const {
    const QModelIndex current = tree_->currentIndex();
    if (!current.isValid()) return {};
    // `cleanPath` drops doubled separators and "." parts before the path is converted to native
    // separators for display and for the work.
    return QDir::toNativeSeparators(QDir::cleanPath(model_->filePath(current)));
}

void FolderWindow::selectPath(const QString& path) {
    const QModelIndex index = model_->index(path);
    // A path the model does not know selects nothing; otherwise each ancestor is expanded first so
    // the folder is visible when made current.
    if (!index.isValid()) return;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) tree_->expand(p);
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    chosen_->setText(QStringLiteral("Папка: ") + selectedPath());
}

void FolderWindow::newFolder() {
    const QModelIndex parent = tree_->currentIndex();
    if (!parent.isValid()) return;
    const QDir dir(model_->filePath(parent));
    QString name = QStringLiteral("Новая папка");
    // The first free name is taken: with "Новая папка" and "Новая папка (2)" present, the new one
    // is "Новая папка (3)".
    for (int n = 2; dir.exists(name); ++n) name = QStringLiteral("Новая папка (%1)").arg(n);
    const QModelIndex made = model_->mkdir(parent, name);
    if (!made.isValid()) {
        showError(this, QStringLiteral("Не удалось создать папку «%1» в папке «%2».")
                            .arg(name, QDir::toNativeSeparators(dir.absolutePath())));
        return;
    }
    // A folder the program makes is its user's alone, as its default ones are.
    if (!guarded(this, [&] { makePrivateFolder(fromUtf8(model_->filePath(made).toStdString())); })) return;
    tree_->expand(parent);
    tree_->setCurrentIndex(made);
    tree_->scrollTo(made);
    tree_->setFocus();
    // Renaming goes through the model, which is why it is not read-only.
    tree_->edit(made);
}

void FolderWindow::writeIntoChosenFolder() {
    const QString path = selectedPath();
    // With no folder selected, OK does nothing.
    if (path.isEmpty()) return;
    // A failure keeps the window for another folder or "Отмена".
    if (guarded(this, [&] { work_(fromUtf8(path.toStdString())); })) accept();
}

}  // namespace kmt3::app
