#include "app/widgets/institution_selector.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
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
    // Installed after the drop-down's own filters, so they run first: the
    // choice is seen before the drop-down closes on it.
    tree_->installEventFilter(this);
    tree_->viewport()->installEventFilter(this);
}

bool InstitutionSelector::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex at = tree_->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && at.isValid()) chosen_ = at;
    } else if (watched == tree_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        // The drop-down takes Enter as early as its shortcut override.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && tree_->currentIndex().isValid())
            chosen_ = tree_->currentIndex();
    }
    return QComboBox::eventFilter(watched, event);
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

void InstitutionSelector::showPopup() {
    chosen_ = QPersistentModelIndex();
    setRootModelIndex(QModelIndex());
    tree_->expandAll();
    QComboBox::showPopup();
    // The highlight starts on the institution being edited.
    const auto found = positionOf_.find(currentId_);
    if (found != positionOf_.end()) tree_->setCurrentIndex(order_[found->second]->index());
}

void InstitutionSelector::hidePopup() {
    const int before = currentId_;
    const QModelIndex chosen = chosen_;
    chosen_ = QPersistentModelIndex();
    QComboBox::hidePopup();
    // What the closed selector shows is the institution: the one chosen, or
    // the one it had.
    const auto kept = positionOf_.find(before);
    if (chosen.isValid())
        selectItem(chosen);
    else if (kept != positionOf_.end())
        selectItem(order_[kept->second]->index());
    if (currentId_ != before) emit closedUp();
}

void InstitutionSelector::wheelEvent(QWheelEvent* event) {
    // A wheel turn over the closed selector goes on to what lies under it.
    event->ignore();
}

void InstitutionSelector::keyPressEvent(QKeyEvent* event) {
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Space:
    case Qt::Key_F4:
        if (mods == Qt::NoModifier || (mods == Qt::AltModifier && event->key() == Qt::Key_Down)) {
            showPopup();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        event->accept();
        return;
    default: break;
    }
    // Letters do not pick an institution by its name.
    const QString text = event->text();
    if (!text.isEmpty() && text.front().isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

}  // namespace kmt3::app
