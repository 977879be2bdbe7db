/*
 * A dialog that takes a branch's archive into the database. chooseFile reads the archive into
 * file_ and lists its institutions in the upper grid. formShow lists the branches already in the
 * database in the lower grid, keeping branches_ row for row with branchModel_. addBranch and
 * replaceBranch write the institution selected in the upper grid into the database and then list
 * the branches again. Both write buttons stay off until a file is read, and clearFile brings that
 * state back; every database call goes through guarded, and a false from it ends the step there.
 */
#include "app/exchange/merge_window.h"

#include "app/ui/user_dialogs.h"
#include "core/exchange/branch_match.h"
#include "core/platform/date_text.h"
#include "core/platform/paths.h"
#include "core/startup/startup.h"

#include <QAction>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace kmt3::app {

namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString qs(const std::string& s) { return QString::fromStdString(s); }
// An absent field gives an empty QString, so its cell shows blank.
QString qs(const std::optional<std::string>& s) { return s ? qs(*s) : QString(); }

// Shown under the file grid whenever a file is read.
const QString kAddInstruction = QStringLiteral(
    "Нажмите кнопку  \"Добавить филиал\" если филиал отсутствует в списке \"Список филиалов в БД\".");
// What to do while no file is read.
const QString kChooseFileHint = QStringLiteral(
    "Нажмите кнопку \"Выбрать файл\" и выберите файл dbkmt3f.zip, который прислал филиал.");
// Shown only while at least one branch is listed (afterOpen), since replacing needs a target.
const QString kReplaceInstruction = QStringLiteral(
    "Нажмите кнопку  \"Заменить данные филиала\" если филиал присутствует в списке  \"Список филиалов в БД\".  "
    "Предварительно необходимо выбрать филиал из списка филиалов  БД.");

// Whole rows, one at a time and not editable: the current row of the grid is the row that
// addBranch and replaceBranch act on.
QTableView* readOnlyGrid(QStandardItemModel* model, QWidget* parent) {
    auto* grid = new QTableView(parent);
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// Plain text, so the quotes and spaces in the instructions are shown as they stand; wrapping keeps
// the long lines within the window's width.
QLabel* instruction(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    return label;
}

// With an empty model nothing is made current, and currentIndex stays invalid.
void selectFirstRow(QTableView* grid) {
    if (grid->model()->rowCount() > 0) grid->setCurrentIndex(grid->model()->index(0, 0));
}

}  // namespace

// The labels and the empty hint are built here; formShow at the end fills the branch list before
// any file is chosen, so afterOpen can go by branches_.
MergeWindow::MergeWindow(Context context, QWidget* parent) : QDialog(parent), ctx_(std::move(context)) {
    // helpTopicOf reads this property, so F1 in this window opens merge.html.
    setProperty("helpTopic", QStringLiteral("merge.html"));
    setObjectName(QStringLiteral("MergeWindow"));
    setWindowTitle(QStringLiteral("Объединение данных филиала"));

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("MergeCommandBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(32, 32));
    // The object names given to the actions are the ids that command() looks them up by.
    chooseFile_ = bar->addAction(style()->standardIcon(QStyle::SP_DialogOpenButton), QStringLiteral("Выбрать файл"));
    chooseFile_->setObjectName(QStringLiteral("ChooseFile"));
    add_ = bar->addAction(style()->standardIcon(QStyle::SP_FileDialogNewFolder), QStringLiteral("Добавить филиал"));
    add_->setObjectName(QStringLiteral("AddDataOU"));
    replace_ = bar->addAction(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("Заменить данные филиала"));
    replace_->setObjectName(QStringLiteral("ReloadDataOU"));
    replace_->setToolTip(QStringLiteral("Заменить филиал"));
    bar->addSeparator();
    QAction* close = bar->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Выйти"));
    close->setObjectName(QStringLiteral("Close"));
    // Off until a file is read; afterOpen turns them on.
    add_->setEnabled(false);
    replace_->setEnabled(false);
    connect(chooseFile_, &QAction::triggered, this, &MergeWindow::chooseFile);
    connect(add_, &QAction::triggered, this, &MergeWindow::addBranch);
    connect(replace_, &QAction::triggered, this, &MergeWindow::replaceBranch);
    connect(close, &QAction::triggered, this, &QDialog::close);

    // Seven columns, in the order chooseFile fills each row.
    fileModel_ = new QStandardItemModel(0, 7, this);
    fileModel_->setHorizontalHeaderLabels({QStringLiteral("Наименование филиала"), QStringLiteral("ОКПО"),
                                           QStringLiteral("Адрес"), QStringLiteral("Должность"),
                                           QStringLiteral("ФИО ответственного"), QStringLiteral("Телефон"),
                                           QStringLiteral("Дата")});
    // The code beside the name tells apart two branches of one name.
    branchModel_ = new QStandardItemModel(0, 3, this);
    branchModel_->setHorizontalHeaderLabels(
        {QStringLiteral("Наличие данных"), QStringLiteral("Код"), QStringLiteral("Наименование филиала")});

    // Not collapsible, so neither panel can be dragged down to nothing.
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("Splitter"));
    splitter_->setChildrenCollapsible(false);
    panel3_ = new QFrame(splitter_);
    panel3_->setObjectName(QStringLiteral("Panel3"));
    auto* upper = new QVBoxLayout(panel3_);
    upper->setContentsMargins(0, 0, 0, 0);
    fileGrid_ = readOnlyGrid(fileModel_, panel3_);
    fileGrid_->setObjectName(QStringLiteral("DBGrid_OU_FROM_XML"));
    upper->addWidget(fileGrid_, 1);
    upper->addWidget(instruction(kAddInstruction, panel3_));
    replaceInstruction_ = instruction(kReplaceInstruction, panel3_);
    upper->addWidget(replaceInstruction_);

    panel2_ = new QFrame(splitter_);
    panel2_->setObjectName(QStringLiteral("Panel2"));
    auto* lower = new QVBoxLayout(panel2_);
    lower->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("Список филиалов в БД"), panel2_);
    title->setObjectName(QStringLiteral("Panel2Title"));
    title->setAlignment(Qt::AlignCenter);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    lower->addWidget(title);
    branchGrid_ = readOnlyGrid(branchModel_, panel2_);
    branchGrid_->setObjectName(QStringLiteral("DBGrid_OU_FROM_DB"));
    // Fixed widths for the short columns; the name column takes the rest through the stretched
    // last section.
    branchGrid_->setColumnWidth(0, 130);
    branchGrid_->setColumnWidth(1, 70);
    lower->addWidget(branchGrid_, 1);
    splitter_->addWidget(panel3_);
    splitter_->addWidget(panel2_);
    // Nothing of a file yet: both lists wait for one.
    panel3_->hide();
    panel2_->hide();

    hint_ = instruction(kChooseFileHint, this);
    hint_->setObjectName(QStringLiteral("ChooseFileHint"));

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addWidget(hint_);
    layout->addWidget(splitter_, 1);
    // The window keeps this starting size even while both panels are hidden.
    resize(900, 560);
    formShow();
}

// findChild by object name, e.g. "AddDataOU" gives add_; an unknown id gives null.
QAction* MergeWindow::command(const QString& id) const { return findChild<QAction*>(id); }

// The rows and branches_ are emptied before listing, so a failed listing leaves both empty rather
// than holding an earlier list; the failure is shown by showConnectionError.
void MergeWindow::formShow() {
    setWindowTitle(QStringLiteral("Объединение данных филиала"));
    branchModel_->removeRows(0, branchModel_->rowCount());
    branches_.clear();
    guarded([&] { branches_ = exchange::listBranchesInDb(ctx_.db); },
            [this](const Message& why) { showConnectionError(this, why); });
    const QIcon yes = style()->standardIcon(QStyle::SP_DialogApplyButton);
    const QIcon no = style()->standardIcon(QStyle::SP_DialogCancelButton);
    for (const auto& b : branches_) {
        // CheckData of 1 shows "Есть" with the apply icon; any other value shows "Нет".
        auto* data = new QStandardItem(b.CheckData == 1 ? yes : no,
                                       b.CheckData == 1 ? QStringLiteral("Есть") : QStringLiteral("Нет"));
        auto* code = new QStandardItem(QString::number(b.id));
        code->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        branchModel_->appendRow({data, code, new QStandardItem(qs(b.name))});
    }
    // The first branch is selected, so replace has a target without a click.
    selectFirstRow(branchGrid_);
}

// The hint gives way to the two panels.
void MergeWindow::afterOpen() {
    hint_->hide();
    // The branch's details from the file show at once, the first merge too:
    // they are what the clerk checks before adding it. With no branch listed
    // there is none to replace.
    add_->setEnabled(true);
    // With branches_ empty, replace stays off and its instruction is hidden.
    replace_->setEnabled(!branches_.empty());
    replaceInstruction_->setVisible(!branches_.empty());
    panel3_->show();
    panel2_->show();
}

void MergeWindow::chooseFile() {
    const QString chosen =
        // The file comes by mail or on a stick: where the clerk keeps documents.
        dialogs().openFile(this, QStringLiteral("Открыть"),
                           QDir(documentsFolder()).filePath(QString::fromUtf8(exchange::kBranchArchiveName)),
                           // Every archive: a branch's file often comes renamed (by its branch, by the mail).
                           QStringLiteral("Архив ZIP (*.zip *.ZIP)"));
    // An empty answer means the file dialog was cancelled: the file read before stays as it was.
    if (chosen.isEmpty()) return;
    const auto path = fromUtf8(chosen.toStdString());
    // Once another file is chosen nothing of the one read before stays armed:
    // should this one not read, the list of its institutions stays empty and
    // both buttons off.
    clearFile();
    // The error_code overload does not throw; a missing path or a folder gives the notice and no
    // file.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        showNotice(this, QString::fromUtf8(exchange::kNoBranchFileMessage));
        return;
    }
    // Read into a local first: file_ is set only when the read succeeded, and it was cleared
    // above, so a refused file leaves nothing to add.
    exchange::OutputFileTables file;
    // Read against this database's form: a file it cannot take is refused
    // now, before the user picks what to do with it.
    if (!guarded(this, [&] { file = exchange::readBranchFile(ctx_.db, path, ctx_.settings().archivePassword); }))
        return;
    file_ = std::move(file);
    fileModel_->removeRows(0, fileModel_->rowCount());
    // Rows follow MemTable_OU_FROM_XML in order, so grid row i is element i;
    // currentFileInstitution and fileInstitutionName rely on this.
    for (const auto& i : file_->MemTable_OU_FROM_XML)
        fileModel_->appendRow({new QStandardItem(qs(i.name)), new QStandardItem(qs(i.okpo)),
                               new QStandardItem(qs(i.post)), new QStandardItem(qs(i.responsiblePosition)),
                               new QStandardItem(qs(i.responsibleFio)), new QStandardItem(qs(i.responsibleTel)),
                               new QStandardItem(i.data ? qs(formatDateRu(*i.data)) : QString())});
    // Columns are fitted to the new contents, but the name column gets at least 220 pixels.
    fileGrid_->resizeColumnsToContents();
    fileGrid_->setColumnWidth(0, std::max(fileGrid_->columnWidth(0), 220));
    selectFirstRow(fileGrid_);
    afterOpen();
}

void MergeWindow::clearFile() {
    file_.reset();
    fileModel_->removeRows(0, fileModel_->rowCount());
    add_->setEnabled(false);
    replace_->setEnabled(false);
    panel3_->hide();
    panel2_->hide();
    hint_->show();
}

// The row of the current cell, or 0 when no row is current.
std::size_t MergeWindow::currentFileInstitution() const {
    const QModelIndex current = fileGrid_->currentIndex();
    return current.isValid() ? static_cast<std::size_t>(current.row()) : 0;
}

// at() checks the index and throws std::out_of_range past the end.
QString MergeWindow::fileInstitutionName(std::size_t index) const {
    return qs(file_->MemTable_OU_FROM_XML.at(index).name);
}

// addBranchFromFile either adds the institution or reports in added.listed a branch already listed
// for it; then a yes replaces that branch by its id.
void MergeWindow::addBranch() {
    if (!file_) return;
    const std::size_t index = currentFileInstitution();
    // The same branch is not added twice: the one listed is replaced, on a yes.
    exchange::BranchAdded added;
    if (!guarded(this, [&] { added = exchange::addBranchFromFile(ctx_.db, *file_, index, ctx_.selectedParent()); }))
        return;
    // Nothing listed means the add took place and ends with the notice below.
    if (const auto& listed = added.listed) {
        const std::string fileName = fileInstitutionName(index).toStdString();
        // A no ends the command here, with the lists left as they are.
        if (!askUser(this, qs(exchange::alreadyListedQuestion(*listed, fileName)), UserDialogs::Icon::Warning,
                     UserDialogs::Buttons::YesNo))
            return;
        if (!guarded(this, [&] {
                exchange::replaceBranchFromFile(ctx_.db, *file_, index, listed->id, ctx_.selectedParent());
            }))
            return;
        showNotice(this, qs(exchange::replacedMessage(fileName)));
        // Relisting may turn an empty branch list into one, so afterOpen runs again to turn
        // replace on.
        formShow();
        afterOpen();
        return;
    }
    showNotice(this, qs(exchange::addedMessage(fileInstitutionName(index).toStdString())));
    formShow();
    afterOpen();
}

// The target comes from the branch grid, the source from the file grid.
void MergeWindow::replaceBranch() {
    if (!file_) return;
    const QModelIndex current = branchGrid_->currentIndex();
    // The row is checked against branches_ before it is used as an index.
    if (!current.isValid() || static_cast<std::size_t>(current.row()) >= branches_.size()) return;
    const exchange::BranchInDb target = branches_[static_cast<std::size_t>(current.row())];
    const std::size_t index = currentFileInstitution();
    const std::string fileName = fileInstitutionName(index).toStdString();
    bool targetHasData = false;
    // Whether the target holds data changes the wording of the question; a failed check asks
    // nothing.
    if (!guarded(this, [&] { targetHasData = exchange::hasData(ctx_.db, target.id); })) return;
    if (!askUser(this, qs(exchange::replaceQuestion(target.name, fileName, targetHasData)), UserDialogs::Icon::Warning,
                 UserDialogs::Buttons::YesNo))
        return;
    if (!guarded(this, [&] {
            exchange::replaceBranchFromFile(ctx_.db, *file_, index, target.id, ctx_.selectedParent());
        }))
        return;
    showNotice(this, qs(exchange::replacedMessage(fileName)));
    // Relisting shows the target's new "Наличие данных"; the buttons are left as they were.
    formShow();
}

}  // namespace kmt3::app
