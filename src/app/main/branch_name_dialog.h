#pragma once

#include "core/db/database.h"

#include <QDialog>

class QPlainTextEdit;

namespace kmt3::app {

// The branch's name on the first run of a branch database. "Сохранить"
// stores it and closes the dialog (accepted); "Отмена" closes it (rejected).
class BranchNameDialog : public QDialog {
    Q_OBJECT
public:
    explicit BranchNameDialog(db::Database& db, QWidget* parent = nullptr);
    QPlainTextEdit* nameEdit() const { return nameEdit_; }

signals:
    // The name was saved: the main window comes next.
    void saved();

private:
    void btnSaveClick();

    db::Database& db_;
    QPlainTextEdit* nameEdit_;
};

}  // namespace kmt3::app
