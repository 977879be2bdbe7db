#include "app/widgets/institution_selector.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeView>
#include <QWheelEvent>

namespace kmt3::app {

namespace {
constexpr int kIdRole = Qt::UserRole + 1;

void appendInTreeOrder(QStandardItem* item, std::vector<QStandardItem*>& order) {
    order.push_back(item);
    for (int r = 0; r < item->rowCount(); ++r) appendInTreeOrder(item->child(r), order);
}
}  // namespace

InstitutionSelector::InstitutionSelector(QWidget* parent)
    : QComboBox(parent), model_(new QStandardItemModel(this)), tree_(new QTreeView(this)) {
    tree_->header()->hide();
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setUniformRowHeights(true);
    setModel(model_);
    setView(tree_);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

void InstitutionSelector::setInstitutions(const std::vector<db::InstitutionEntry>& list) {
    entries_ = list;
    model_->clear();
    entryOf_.clear();
    order_.clear();
    positionOf_.clear();
    // Two icons for the whole list: an icon fetched per item holds its own
    // pixmaps, a hundred kilobytes and more each.
    const QIcon headIcon = style()->standardIcon(QStyle::SP_ComputerIcon);
    const QIcon branchIcon = style()->standardIcon(QStyle::SP_DirIcon);
    std::unordered_map<int, QStandardItem*> items;
    items.reserve(entries_.size());
    entryOf_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const auto& e = entries_[i];
        auto* item = new QStandardItem(e.image == 0 ? headIcon : branchIcon, QString::fromStdString(e.name));
        item->setData(e.id, kIdRole);
        item->setEditable(false);
        items.emplace(e.id, item);
        entryOf_.emplace(e.id, i);
    }
    // Heads (and institutions whose parent is not in the list) are roots;
    // branches go under their head.
    QList<QStandardItem*> roots;
    for (const auto& e : entries_) {
        auto* item = items[e.id];
        const auto parent = items.find(e.parentId);
        if (e.parentId != e.id && parent != items.end())
            parent->second->appendRow(item);
        else
            roots.append(item);
    }
    for (auto* root : roots) model_->appendRow(root);
    order_.reserve(entries_.size());
    for (auto* root : roots) appendInTreeOrder(root, order_);
    positionOf_.reserve(order_.size());
    for (std::size_t p = 0; p < order_.size(); ++p) positionOf_.emplace(order_[p]->data(kIdRole).toInt(), p);
    tree_->setRootIsDecorated(entries_.size() > 1);
    tree_->setItemsExpandable(entries_.size() > 1);
    tree_->expandAll();
    currentId_ = -1;
    if (!entries_.empty()) locate(entries_.front().id);
}

bool InstitutionSelector::locate(int id) {
    const auto found = positionOf_.find(id);
    if (found == positionOf_.end()) {
        if (currentId_ < 0 && !order_.empty()) selectItem(order_.front()->index());
        return false;
    }
    selectItem(order_[found->second]->index());
    return true;
}

void InstitutionSelector::selectItem(const QModelIndex& index) {
    setRootModelIndex(index.parent());
    setCurrentIndex(index.row());
    setRootModelIndex(QModelIndex());
    tree_->setCurrentIndex(index);
    currentId_ = index.data(kIdRole).toInt();
}

const db::InstitutionEntry* InstitutionSelector::current() const {
    const auto found = entryOf_.find(currentId_);
    return found != entryOf_.end() ? &entries_[found->second] : nullptr;
}

std::size_t InstitutionSelector::currentPosition() const {
    const auto found = positionOf_.find(currentId_);
    return found != positionOf_.end() ? found->second : 0;
}

void InstitutionSelector::moveTo(std::size_t position) {
    if (position >= order_.size() || (currentId_ >= 0 && position == currentPosition())) return;
    selectItem(order_[position]->index());
    emit closedUp();
}

void InstitutionSelector::showPopup() {
    setRootModelIndex(QModelIndex());
    tree_->expandAll();
    QComboBox::showPopup();
}

void InstitutionSelector::hidePopup() {
    const QModelIndex index = tree_->currentIndex();
    if (index.isValid()) selectItem(index);
    QComboBox::hidePopup();
    emit closedUp();
}

void InstitutionSelector::wheelEvent(QWheelEvent* event) {
    // The combo box would step through the siblings of its root level and
    // change the text alone; the selection moves through the tree instead.
    const int delta = event->angleDelta().y();
    if (order_.empty() || delta == 0 || !style()->styleHint(QStyle::SH_ComboBox_AllowWheelScrolling, nullptr, this)) {
        event->ignore();
        return;
    }
    const std::size_t at = currentPosition();
    moveTo(delta > 0 ? (at > 0 ? at - 1 : 0) : at + 1);
    event->accept();
}

void InstitutionSelector::keyPressEvent(QKeyEvent* event) {
    const bool plain = (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) == 0;
    const std::size_t at = currentPosition();
    if (plain && !order_.empty()) {
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_PageUp: moveTo(at > 0 ? at - 1 : 0); return;
        case Qt::Key_Down:
        case Qt::Key_PageDown: moveTo(at + 1); return;
        case Qt::Key_Home: moveTo(0); return;
        case Qt::Key_End: moveTo(order_.size() - 1); return;
        default: break;
        }
        // A letter goes to the next institution whose name starts with it.
        const QString text = event->text();
        if (!text.isEmpty() && text.front().isPrint() && !text.front().isSpace()) {
            for (std::size_t step = 1; step <= order_.size(); ++step) {
                const std::size_t p = (at + step) % order_.size();
                if (order_[p]->text().startsWith(text, Qt::CaseInsensitive)) {
                    moveTo(p);
                    break;
                }
            }
            event->accept();
            return;
        }
    }
    QComboBox::keyPressEvent(event);
}

}  // namespace kmt3::app
