#pragma once

#include "core/db/database.h"

#include <QDialog>

class QPlainTextEdit;

namespace kmt3::app {

// The branch's name on the first run of a branch database.
class BranchNameDialog : public QDialog {
    Q_OBJECT
public:
    explicit BranchNameDialog(const db::Database& db, QWidget* parent = nullptr);
    QPlainTextEdit* nameEdit() const { return cxMemoNameFil; }

signals:
    // The name was saved: the main window comes next.
    void saved();

private:
    void btnSaveClick();

    const db::Database& db_;
    QPlainTextEdit* cxMemoNameFil;
};

}  // namespace kmt3::app
