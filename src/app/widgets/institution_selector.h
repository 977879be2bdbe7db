#pragma once

#include "core/db/institutions.h"

#include <QComboBox>

#include <unordered_map>
#include <vector>

class QStandardItem;
class QStandardItemModel;
class QTreeView;

namespace kmt3::app {

// "Выбрать ОУ": a drop-down tree of the institutions, the head with its
// branches under it. Tree lines only when there is more than one. The
// institution changes only by a deliberate choice: a click on an item of the
// open list, or Enter on the item highlighted there. Escape, closing the list
// otherwise, hovering and moving the highlight keep it; over the closed
// selector the wheel scrolls what lies under it, and keys change nothing
// (Down, Space, F4 and Alt+Down open the list).
class InstitutionSelector : public QComboBox {
    Q_OBJECT
public:
    explicit InstitutionSelector(QWidget* parent = nullptr);

    void setInstitutions(const std::vector<db::InstitutionEntry>& list);
    // Selects the institution with this id; false (and the selection kept
    // on the first institution) when there is none.
    bool locate(int id);
    // The selected institution, or nullptr when the list is empty.
    const db::InstitutionEntry* current() const;
    int count() const { return static_cast<int>(entries_.size()); }
    QTreeView* tree() const { return tree_; }

    void showPopup() override;
    void hidePopup() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The list closed: on another institution when one was chosen.
    void closedUp();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void selectItem(const QModelIndex& index);

    QStandardItemModel* model_;
    QTreeView* tree_;
    std::vector<db::InstitutionEntry> entries_;
    std::unordered_map<int, std::size_t> entryOf_;     // id → entries_
    std::vector<QStandardItem*> order_;                // the items in the order the tree lists them
    std::unordered_map<int, std::size_t> positionOf_;  // id → order_
    int currentId_ = -1;
    // The item chosen in the open list (a click, Enter); none when it closes
    // otherwise.
    QPersistentModelIndex chosen_;
};

}  // namespace kmt3::app
