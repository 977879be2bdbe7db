#pragma once

#include <QDialog>

#include <filesystem>
#include <functional>

class QFileSystemModel;
class QLabel;
class QTreeView;

namespace kmt3::app {

// The folder window of the output files and the backup: a tree of the file
// system's folders with "OK" and "Отмена". Its caption is the folder chosen.
// "OK" runs the work on that folder; when the work fails its message is
// shown and the window stays for another choice or "Отмена".
class FolderWindow : public QDialog {
    Q_OBJECT
public:
    // The work takes the folder and throws on failure.
    using Work = std::function<void(const std::filesystem::path& folder)>;

    // `start` is the default folder: created when missing (one level; a
    // failure is not reported) and selected. `written` says in a line, above
    // the folders, what "OK" writes into the folder chosen.
    FolderWindow(const std::filesystem::path& start, const QString& written, Work work, QWidget* parent = nullptr);

    QTreeView* tree() const { return tree_; }
    QLabel* writtenLine() const { return written_; }
    // The folder selected, as an absolute path without a trailing separator.
    QString selectedPath() const;
    void selectPath(const QString& path);

private:
    void writeIntoChosenFolder();

    Work work_;
    QFileSystemModel* model_;
    QTreeView* tree_;
    QLabel* written_;
};

}  // namespace kmt3::app
