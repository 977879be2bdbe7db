#pragma once

#include "core/db/database.h"
#include "core/entry/dictionary.h"
#include "core/form/form_description.h"

#include <QDialog>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace kmt3::app {

class DataEntry;

// The classifier: the dictionary of a speciality page, from which entries
// are added as speciality rows. Stays open for more after each addition.
class ClassifierWindow : public QDialog {
    Q_OBJECT
public:
    // Where the entries go: the speciality rows of one inner page.
    struct Target {
        const form::FormDescription& description;
        int section = 0;
        const form::InnerPage* page = nullptr;  // nullptr or the totals page: nothing is listed
        int institution = 0;
        int vo = 0;
    };
    ClassifierWindow(DataEntry& entry, Target target, QWidget* parent = nullptr);

    QTableView* grid() const { return grid_; }
    const std::vector<entry::DictionaryEntry>& entries() const { return entries_; }
    // The entry of the selected row; nullptr when none.
    const entry::DictionaryEntry* selected() const;
    void selectRow(int row);
    // Sorts by a click on the title of column 0 (code) or 1 (name).
    void sortByTitle(int column);
    // Finds the next entry whose code or name contains the text, from the
    // row after the selected one, wrapping around; false when none has it.
    bool findNext(const QString& text);

    // "Добавить" (and a double click): adds the selected entry; closes the
    // window when the dictionary is empty.
    void addChosenSpeciality();

signals:
    // A speciality row was added: its grid shows it at once.
    void added(int idDic);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill();

    DataEntry& entry_;
    db::Database& db_;
    Target target_;
    std::vector<entry::DictionaryEntry> entries_;
    entry::ClassifierSort sort_;
    QTableView* grid_;
    QStandardItemModel* model_;
    QLineEdit* find_;
};

}  // namespace kmt3::app
