#pragma once

#include "core/db/institutions.h"

#include <QComboBox>

#include <vector>

class QStandardItemModel;
class QTreeView;

namespace kmt3::app {

// "Выбрать ОУ": a drop-down tree of the institutions, the head with its
// branches under it. Tree lines only when there is more than one.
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
    // The drop-down closed (the page is rebound then).
    void closedUp();

private:
    void selectItem(const QModelIndex& index);

    QStandardItemModel* model_;
    QTreeView* tree_;
    std::vector<db::InstitutionEntry> entries_;
    int currentId_ = -1;
};

}  // namespace kmt3::app
