#pragma once

#include "core/db/database.h"

#include <QDialog>

#include <functional>
#include <string>

class QPlainTextEdit;

namespace kmt3::app {

// "Введите наименование филиала": the name of a branch, on one line.
// "Сохранить" stores it and closes the dialog (accepted); a blank name is
// refused with a message and the dialog stays; "Отмена" closes it
// (rejected). The branch's first run and "Добавить филиал" of the details
// share it; they differ in how the name is stored.
class BranchNameDialog : public QDialog {
    Q_OBJECT
public:
    // Stores the name as typed; false, writing nothing, when it is blank.
    // Throws on a database failure (shown, the dialog stays).
    using Save = std::function<bool(const std::string& name)>;
    explicit BranchNameDialog(Save save, QWidget* parent = nullptr);
    // The branch's own record of a branch database's first run.
    explicit BranchNameDialog(db::Database& db, QWidget* parent = nullptr);
    QPlainTextEdit* nameEdit() const { return nameEdit_; }

signals:
    // The name was saved.
    void saved();

private:
    void saveName();

    Save save_;
    QPlainTextEdit* nameEdit_;
};

}  // namespace kmt3::app
