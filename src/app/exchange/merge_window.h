#pragma once

#include "core/db/database.h"
#include "core/exchange/branch_merge.h"
#include "core/platform/program_folder.h"
#include "core/platform/settings.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QSplitter;
class QStandardItemModel;
class QTableView;

namespace kmt3::app {

// "Объединение данных филиала": a branch's file taken into the head
// institution's database, as a new branch or in place of a listed one.
class MergeWindow : public QDialog {
    Q_OBJECT
public:
    struct Context {
        db::Database& db;
        ProgramFolder folder;
        // Read when a file is chosen: the archive password kmt3.ini gives then.
        SettingsReader settings;
        // The PARENT_ID of the institution selected in the main window: the
        // head the branch is put under.
        std::function<int()> selectedParent;
    };
    explicit MergeWindow(Context context, QWidget* parent = nullptr);

    QAction* command(const QString& id) const;
    QTableView* fileGrid() const { return fileGrid_; }
    QTableView* branchGrid() const { return branchGrid_; }
    QFrame* filePanel() const { return panel3_; }
    QFrame* branchPanel() const { return panel2_; }
    // The line that says what to do while no file is read.
    QLabel* hint() const { return hint_; }
    QSplitter* splitter() const { return splitter_; }

private:
    // Lists the branches of the database (listBranchesInDb).
    void formShow();
    // Buttons and panels once a file's institutions are loaded.
    void afterOpen();
    void chooseFile();
    // Back to no file read: nothing of an earlier file stays to be taken.
    void clearFile();
    void addBranch();
    void replaceBranch();
    std::size_t currentFileInstitution() const;
    QString fileInstitutionName(std::size_t index) const;

    Context ctx_;
    QAction* chooseFile_;
    QAction* add_;
    QAction* replace_;
    QSplitter* splitter_;
    QLabel* hint_;
    QLabel* replaceInstruction_;
    QFrame* panel3_;
    QFrame* panel2_;
    QTableView* fileGrid_;
    QTableView* branchGrid_;
    QStandardItemModel* fileModel_;
    QStandardItemModel* branchModel_;
    std::optional<exchange::OutputFileTables> file_;
    std::vector<exchange::BranchInDb> branches_;
};

}  // namespace kmt3::app
