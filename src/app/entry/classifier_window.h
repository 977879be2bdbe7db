#pragma once

#include "core/db/database.h"
#include "core/entry/classifier_pages.h"
#include "core/entry/dictionary.h"

#include <QDialog>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace kmt3::app {

// The classifier: the dictionary of a speciality page, from which entries
// are added as speciality rows. Stays open for more after each addition.
class ClassifierWindow : public QDialog {
    Q_OBJECT
public:
    // `page` is nullptr on a totals page or another section: nothing is listed.
    ClassifierWindow(const db::Database& db, const entry::ClassifierPage* page, int institution, int vo,
                     QWidget* parent = nullptr);

    QTableView* grid() const { return DBGrid_Classifier; }
    const std::vector<entry::DictionaryEntry>& entries() const { return entries_; }
    // The entry of the selected row; nullptr when none.
    const entry::DictionaryEntry* selected() const;
    void selectRow(int row);
    // Sorts by a click on the title of column 0 (code) or 1 (name).
    void titleClick(int column);
    // Finds the next entry whose code or name contains the text, from the
    // row after the selected one, wrapping around; false when none has it.
    bool findNext(const QString& text);

    // "Добавить" (and a double click): adds the selected entry; closes the
    // window when the dictionary is empty.
    void btnAddRecClick();

signals:
    // A speciality row was added: its grid shows it at once.
    void added();

private:
    void fill();

    const db::Database& db_;
    const entry::ClassifierPage* page_;
    int institution_;
    int vo_;
    std::vector<entry::DictionaryEntry> entries_;
    entry::ClassifierSort sort_;
    QTableView* DBGrid_Classifier;
    QStandardItemModel* model_;
    QLineEdit* find_;
};

}  // namespace kmt3::app
