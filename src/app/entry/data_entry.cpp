#include "app/entry/data_entry.h"

namespace kmt3::app {

DataEntry::DataEntry(db::Database& db, const form::FormDescription& description, QObject* parent)
    : QObject(parent), db_(db), history_(db, description) {}

entry::EnteredValue DataEntry::enterValue(const entry::EntryCell& cell, const QString& text) {
    entry::EnteredValue entered = history_.enterValue(cell, text.toStdString());
    if (entered.written()) {
        emit historyChanged();
        emit written(cell.key.id);
    }
    return entered;
}

entry::PasteResult DataEntry::paste(const entry::ClipboardRows& block, const entry::PasteTarget& target) {
    entry::PasteResult result = history_.paste(block, target);
    if (result.written > 0) {
        emit historyChanged();
        emit written(result.changes.front().key.id);
    }
    return result;
}

entry::RowKey DataEntry::addSpeciality(int institution, int vo, int section, int row, int idDic) {
    const entry::RowKey key = history_.addSpeciality(institution, vo, section, row, idDic);
    emit historyChanged();
    emit written(institution);
    return key;
}

bool DataEntry::deleteSpeciality(const entry::RowKey& key) {
    const bool deleted = history_.deleteSpeciality(key);
    if (deleted) {
        emit historyChanged();
        emit written(key.id);
    }
    return deleted;
}

entry::UndoResult DataEntry::undo(int institution) {
    entry::UndoResult result = history_.undo(institution);
    if (result.status == entry::UndoStatus::Done) {
        emit historyChanged();
        emit written(institution);
    }
    return result;
}

entry::UndoResult DataEntry::redo(int institution) {
    entry::UndoResult result = history_.redo(institution);
    if (result.status == entry::UndoStatus::Done) {
        emit historyChanged();
        emit written(institution);
    }
    return result;
}

void DataEntry::cut(const QString& why) {
    history_.cut(why.toStdString());
    emit historyChanged();
}

}  // namespace kmt3::app
