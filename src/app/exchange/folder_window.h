#pragma once

#include <QDialog>

#include <filesystem>
#include <functional>

class QFileSystemModel;
class QLabel;
class QTreeView;

namespace kmt3::app {

// The folder window of the output files and the backup: a tree of the file
// system's folders with "Создать папку", "OK" and "Отмена", titled by what it
// is for, the folder chosen named under the tree. "OK" runs the work on that
// folder; when the work fails its message is shown and the window stays for
// another choice or "Отмена".
class FolderWindow : public QDialog {
    Q_OBJECT
public:
    // The work takes the folder and throws on failure.
    using Work = std::function<void(const std::filesystem::path& folder)>;

    // `start` is the folder in use: created when missing (one level; a
    // failure is not reported) and selected. `written` says in a line, above
    // the folders, what "OK" writes into the folder chosen; `title` what the
    // folder is for, in words.
    FolderWindow(const std::filesystem::path& start, const QString& title, const QString& written, Work work,
                 QWidget* parent = nullptr);

    QTreeView* tree() const { return tree_; }
    QLabel* writtenLine() const { return written_; }
    QLabel* chosenLine() const { return chosen_; }
    // The folder selected, as an absolute path without a trailing separator.
    QString selectedPath() const;
    void selectPath(const QString& path);

private:
    void writeIntoChosenFolder();
    // "Создать папку": a new folder in the one selected, its name to type.
    void newFolder();

    Work work_;
    QFileSystemModel* model_;
    QTreeView* tree_;
    QLabel* written_;
    QLabel* chosen_;
};

}  // namespace kmt3::app
