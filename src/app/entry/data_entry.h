#pragma once

#include "core/db/database.h"
#include "core/entry/edit_history.h"
#include "core/form/form_description.h"

#include <QObject>
#include <QString>

namespace kmt3::app {

// The one way the windows change figures: values typed and pasted,
// speciality rows added and deleted, each a step that can be taken back and
// redone (entry::EditHistory). Database failures go up to the caller as
// exceptions, with nothing written; what was written is announced.
class DataEntry : public QObject {
    Q_OBJECT
public:
    DataEntry(db::Database& db, const form::FormDescription& description, QObject* parent = nullptr);

    db::Database& database() const { return db_; }
    const entry::EditHistory& history() const { return history_; }

    entry::EnteredValue enterValue(const entry::EntryCell& cell, const QString& text);
    entry::PasteResult paste(const entry::ClipboardRows& block, const entry::PasteTarget& target);
    entry::RowKey addSpeciality(int institution, int vo, int section, int row, int idDic);
    bool deleteSpeciality(const entry::RowKey& key);
    entry::UndoResult undo(int institution);
    entry::UndoResult redo(int institution);
    // The data was replaced underneath (a merge, a restore, the details).
    void cut(const QString& why);

signals:
    // Something was written to the database for this institution.
    void written(int institution);
    // What undo and redo would do changed.
    void historyChanged();

private:
    db::Database& db_;
    entry::EditHistory history_;
};

}  // namespace kmt3::app
