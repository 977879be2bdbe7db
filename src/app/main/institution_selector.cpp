/*
 * A combo box whose items live in a QStandardItemModel shown as a tree in the drop-down. Each item
 * carries its institution's id in kIdRole. setInstitutions rebuilds the tree and selects the first
 * entry. selectItem sets the combo's row, the tree's current index and currentId_ together, and
 * current() maps currentId_ back to entries_. Closing the drop-down takes the tree's current item
 * as the selection and emits closedUp.
 */
#include "app/main/institution_selector.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeView>

#include <map>

namespace kmt3::app {

namespace {
constexpr int kIdRole = Qt::UserRole + 1;
}

InstitutionSelector::InstitutionSelector(QWidget* parent)
    : QComboBox(parent), model_(new QStandardItemModel(this)), tree_(new QTreeView(this)) {
    tree_->header()->hide();
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    setModel(model_);
    setView(tree_);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

void InstitutionSelector::setInstitutions(const std::vector<db::InstitutionEntry>& list) {
    entries_ = list;
    model_->clear();
    std::map<int, QStandardItem*> items;
    for (const auto& e : entries_) {
        auto* item = new QStandardItem(QString::fromStdString(e.name));
        item->setData(e.id, kIdRole);
        item->setEditable(false);
        // Entries with image 0 get the computer icon; all others get the folder icon.
        item->setIcon(style()->standardIcon(e.image == 0 ? QStyle::SP_ComputerIcon : QStyle::SP_DirIcon));
        items[e.id] = item;
    }
    // Heads (and institutions whose parent is not in the list) are roots;
    // branches go under their head.
    for (const auto& e : entries_) {
        auto* item = items[e.id];
        const auto parent = items.find(e.parentId);
        // For example, a head with id 1 and parentId 1 becomes a root, a branch with id 5 and
        // parentId 1 goes under it, and an entry with parentId 9 missing from the list becomes a
        // root. The self-parent test keeps an item from being appended under itself.
        if (e.parentId != e.id && parent != items.end())
            parent->second->appendRow(item);
        else
            model_->appendRow(item);
    }
    tree_->setRootIsDecorated(entries_.size() > 1);
    tree_->setItemsExpandable(entries_.size() > 1);
    tree_->expandAll();
    // Reset before locate, so a search that fails falls back to the first row.
    currentId_ = -1;
    if (!entries_.empty()) locate(entries_.front().id);
}

bool InstitutionSelector::locate(int id) {
    // MatchRecursive searches the branches too; the 1 stops at the first hit.
    const auto found = model_->match(model_->index(0, 0), kIdRole, id, 1, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty()) {
        // Falls back to the first root only when nothing is selected yet; otherwise the earlier
        // selection stays.
        if (currentId_ < 0 && model_->rowCount() > 0) selectItem(model_->index(0, 0));
        return false;
    }
    selectItem(found.front());
    return true;
}

void InstitutionSelector::selectItem(const QModelIndex& index) {
    // The combo shows only the rows under its root index. The root is set to the item's parent so
    // the row number picks the item, then reset so the drop-down shows the whole tree.
    setRootModelIndex(index.parent());
    setCurrentIndex(index.row());
    setRootModelIndex(QModelIndex());
    tree_->setCurrentIndex(index);
    currentId_ = index.data(kIdRole).toInt();
}

const db::InstitutionEntry* InstitutionSelector::current() const {
    for (const auto& e : entries_)
        if (e.id == currentId_) return &e;
    return nullptr;
}

void InstitutionSelector::showPopup() {
    setRootModelIndex(QModelIndex());
    tree_->expandAll();
    QComboBox::showPopup();
}

void InstitutionSelector::hidePopup() {
    const QModelIndex index = tree_->currentIndex();
    // The tree's current item, where the user clicked or moved with the keys, becomes the
    // selection. With none, the old one stays. closedUp is emitted even when nothing changed.
    if (index.isValid()) selectItem(index);
    QComboBox::hidePopup();
    emit closedUp();
}

}  // namespace kmt3::app
