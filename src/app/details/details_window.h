#pragma once

#include "core/db/database.h"
#include "core/details/institution_details.h"
#include "core/platform/program_folder.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <set>
#include <vector>

class QAction;
class QComboBox;
class QLineEdit;
class QToolBar;

namespace kmt3::app {

class DateEdit;
class InstitutionSelector;
class OneLineMemo;

// "Реквизиты": the details of the institution chosen in its selector, each
// saved when its editor is left; "Добавить филиал" and "Удалить филиал".
class DetailsWindow : public QDialog {
    Q_OBJECT
public:
    struct Context {
        db::Database& db;
        ProgramFolder folder;
        // Has the main window record its selected institution in "Temp.txt".
        std::function<void()> rememberSelected;
    };
    explicit DetailsWindow(Context context, QWidget* parent = nullptr);

    InstitutionSelector* selector() const { return selector_; }
    QToolBar* commandBar() const { return bar_; }
    QAction* command(const QString& id) const;
    // The editor of a field: a QLineEdit, the memo, the date editor or a list.
    QWidget* editor(details::Field field) const;

    // "Выйти", the window's close button and Escape: a change still in an
    // editor is saved first.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Editor {
        details::Field field;
        QWidget* widget;
    };

    void buildEditors(QWidget* area);
    // Reads the lists and the institutions and selects the one of "Temp.txt".
    void formShow();
    void selectionChanged();
    void load(int id);
    void showButtonsFor(int id, std::optional<int> parentId);
    // The value an editor shows, as it would be stored.
    std::optional<std::string> editorValue(details::Field field) const;
    void showValue(details::Field field, const std::optional<std::string>& value);
    // Saves the field when its editor holds another value than the one
    // stored; the name is never left empty.
    void leave(details::Field field);
    // Saves every editor that holds a change (before a command or closing).
    void postEdits();
    void addBranch();
    void deleteBranch();

    Context ctx_;
    QToolBar* bar_;
    QAction* addFil_;
    QAction* deleteFil_;
    InstitutionSelector* selector_;
    std::vector<Editor> editors_;
    QLineEdit* name_ = nullptr;
    DateEdit* date_ = nullptr;
    QComboBox* region_ = nullptr;
    QComboBox* type_ = nullptr;
    OneLineMemo* post_ = nullptr;
    int storedType_ = 0;
    std::optional<details::InstitutionDetails> loaded_;
    // The editors the user changed since their value was shown; only they
    // are saved, so a value the lists do not show is never written over.
    std::set<details::Field> changed_;
    bool showing_ = false;
    bool saving_ = false;
};

}  // namespace kmt3::app
