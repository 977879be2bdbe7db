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
// branches under it. Tree lines only when there is more than one. What the
// closed selector shows is always the selected institution: a wheel turn or
// a key on it moves the selection through the tree (in the order the
// drop-down lists it) and says so like a closed drop-down.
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

signals:
    // The selection was made: the drop-down closed, or the closed selector
    // moved (the page is rebound then).
    void closedUp();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void selectItem(const QModelIndex& index);
    // Selects the item at this place of the tree order and says so.
    void moveTo(std::size_t position);
    std::size_t currentPosition() const;

    QStandardItemModel* model_;
    QTreeView* tree_;
    std::vector<db::InstitutionEntry> entries_;
    std::unordered_map<int, std::size_t> entryOf_;     // id → entries_
    std::vector<QStandardItem*> order_;                // the items in the order the tree lists them
    std::unordered_map<int, std::size_t> positionOf_;  // id → order_
    int currentId_ = -1;
};

}  // namespace kmt3::app
