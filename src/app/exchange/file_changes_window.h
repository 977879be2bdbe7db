#pragma once

#include "core/db/database.h"
#include "core/exchange/file_changes.h"
#include "core/form/form_description.h"

#include <QDialog>

#include <filesystem>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace kmt3::app {

// "Сравнить с выходным файлом": every cell of the selected institution whose
// figure differs from an output archive (form of study, section, row,
// speciality, column, the value in the file and now). "Другой файл…"
// compares with another archive; Enter or a double click on a cell closes
// the window and leads to it.
class FileChangesWindow : public QDialog {
    Q_OBJECT
public:
    struct Context {
        const db::Database& db;
        const form::FormDescription& description;
        std::string archivePassword;
        int institution = -1;
        QString institutionName;
        std::filesystem::path outputFolder;  // where "Другой файл…" starts
    };
    FileChangesWindow(Context context, QWidget* parent = nullptr);

    // Compares with the archive and shows what differs, or why nothing is
    // listed (nothing changed, the institution is not in the file, the file
    // cannot be read: said in the window, the error also in a message).
    void compare(const std::filesystem::path& archive);
    // Asks for another archive and compares with it.
    void pickArchive();

    QTreeWidget* changes() const { return list_; }
    QLabel* summary() const { return summary_; }
    const std::optional<std::filesystem::path>& archive() const { return archive_; }
    // The cell the user chose to go to.
    const std::optional<exchange::CellChange>& chosen() const { return chosen_; }

private:
    Context ctx_;
    QLabel* file_;
    QLabel* summary_;
    QTreeWidget* list_;
    QPushButton* goTo_;
    std::optional<std::filesystem::path> archive_;
    exchange::FileChanges result_;
    std::optional<exchange::CellChange> chosen_;
};

}  // namespace kmt3::app
