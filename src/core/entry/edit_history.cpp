/*
 * Wraps typing, pasting, and adding or deleting speciality rows so that each runs in one
 * transaction and, when it changes something, is recorded as an EditStep. The step holds the
 * before and after image of every cell and row it wrote, plus the total rows that updateDataR
 * rebuilt. done_ is a deque of steps and cut markers, held to kMaxSteps entries; undone_ is a
 * stack of steps taken back. Undo and redo first check the step's institution. Then, inside a
 * transaction, mismatch compares the database with the state the step expects, and only if it
 * matches does apply write the images back; the step then moves to the other stack. A new step
 * clears undone_, and a cut marker blocks undo from reaching the steps below it.
 */
#include "core/entry/edit_history.h"

#include "core/db/transaction.h"
#include "core/entry/dictionary.h"
#include "core/entry/speciality_rows.h"
#include "core/entry/totals_recomputation.h"
#include "core/form/cell_room.h"
#include "core/form/codes.h"
#include "core/form/fields.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <utility>

namespace kmt3::entry {

namespace {

using KeyTuple = std::tuple<int, int, int, int, int, int>;

// RowKey only has ==, so its six fields are turned into a tuple, which orders them for use as
// std::map and std::set keys.
KeyTuple tupleOf(const RowKey& k) { return {k.id, k.formId, k.vo, k.section, k.row, k.dicVal}; }

bool sameRow(const std::optional<DataRow>& a, const std::optional<DataRow>& b) {
    if (a.has_value() != b.has_value()) return false;
    // Two absent rows count as the same. Two present rows must match on their key and on every
    // value, and the values compare as optionals, so a NULL matches only a NULL.
    return !a || (a->key == b->key && a->values == b->values);
}

// The key always takes parameters ?1…?6; putValue binds its value as ?7, and putRow numbers its
// value markers from ?7 on.
const std::string kKeyCondition = "ID = ?1 AND ID_FORM = ?2 AND ID_VO = ?3 AND ID_SECTION = ?4 AND ID_ROW = ?5 AND DIC_VAL = ?6";

// Puts a row back as an image shows it: the row with these figures, or none.
void putRow(db::Database& db, const RowKey& key, const std::optional<DataRow>& image) {
    // An absent image means the row did not exist in that state, so it is deleted by its full key.
    if (!image) {
        db.exec("DELETE FROM T_DATA WHERE " + kKeyCondition, key.id, key.formId, key.vo, key.section, key.row,
                key.dicVal);
        return;
    }
    std::string markers;
    for (int i = 7; i < 7 + form::kValueColumnCount; ++i) markers += ", ?" + std::to_string(i);
    // INSERT OR REPLACE: a row that clashes with an existing one on a unique constraint replaces
    // it instead of failing the insert.
    auto st = db.prepare("INSERT OR REPLACE INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, " +
                         form::valueFieldList() + ") VALUES (?1, ?2, ?3, ?4, ?5, ?6" + markers + ")");
    st.bindAll(key.id, key.formId, key.vo, key.section, key.row, key.dicVal);
    // GR columns map to parameters in order: the first value column binds ?7, the next ?8, and so
    // on.
    for (int c = form::kFirstValueColumn; c <= form::kLastValueColumn; ++c)
        st.bind(7 + c - form::kFirstValueColumn, image->value(c));
    st.exec();
}

// Puts one value back (a NULL too, as a hand-edited database may hold).
void putValue(db::Database& db, const RowKey& key, int column, const std::optional<double>& value) {
    // Only the one column is set; when no row has this key, the UPDATE changes nothing.
    db.exec("UPDATE T_DATA SET " + form::valueFieldName(column) + " = ?7 WHERE " + kKeyCondition, key.id, key.formId,
            key.vo, key.section, key.row, key.dicVal, value);
}

}  // namespace

std::string EditStep::what() const {
    switch (kind) {
    case StepKind::Value: return "ввод значения";
    case StepKind::Paste: return "вставка значений";
    case StepKind::AddRow: return "добавление записи";
    case StepKind::DeleteRow: return "удаление записи";
    }
    // Reached only for a kind value outside the four enumerators.
    return {};
}

EditHistory::EditHistory(db::Database& db, const form::FormDescription& description)
    : db_(db), description_(description) {}

void EditHistory::push(EditStep step) {
    // Any new step makes the steps taken back unreachable, so redo is cleared. Once done_ holds
    // more than kMaxSteps entries, the oldest are dropped.
    undone_.clear();
    done_.push_back(Entry{std::move(step), {}});
    while (done_.size() > kMaxSteps) done_.pop_front();
}

// Reads the total rows before and after updateDataR and returns a RowChange for each key whose row
// appeared, vanished or changed. Unchanged total rows are left out of the step.
std::vector<RowChange> EditHistory::rebuildTotals(int institution, int vo) {
    // The total rows of every section with speciality rows, for this
    // institution and form of study: what the rebuild may touch.
    auto read = [&] {
        std::map<KeyTuple, DataRow> rows;
        for (const auto& section : description_.sections()) {
            // Sections with no inner pages are skipped; only those with inner pages are read as
            // holding speciality rows.
            if (section.innerPages.empty()) continue;
            for (auto& r : loadTotalRows(db_, institution, form::kFormId, vo, section.id))
                rows.emplace(tupleOf(r.key), std::move(r));
        }
        return rows;
    };
    const auto before = read();
    updateDataR(db_, institution, vo);
    const auto after = read();
    std::vector<RowChange> changes;
    // The keys of both snapshots are joined, so total rows that the rebuild created or deleted are
    // recorded as well.
    std::set<KeyTuple> keys;
    for (const auto& [k, r] : before) keys.insert(k);
    for (const auto& [k, r] : after) keys.insert(k);
    for (const auto& k : keys) {
        const auto b = before.find(k);
        const auto a = after.find(k);
        std::optional<DataRow> was = b != before.end() ? std::optional<DataRow>(b->second) : std::nullopt;
        std::optional<DataRow> now = a != after.end() ? std::optional<DataRow>(a->second) : std::nullopt;
        if (sameRow(was, now)) continue;
        // The key came from one of the two maps, so at least one of was and now is present here.
        const RowKey key = was ? was->key : now->key;
        changes.push_back(RowChange{key, std::move(was), std::move(now)});
    }
    return changes;
}

EnteredValue EditHistory::enterValue(const EntryCell& cell, std::string_view text) {
    db::Transaction tx(db_);
    EnteredValue entered = entry::enterValue(db_, cell, text);
    // Only a write that actually changed the value becomes a step. A refused or unchanged entry
    // still commits the transaction, but records nothing.
    if (entered.changed()) {
        EditStep step;
        step.kind = StepKind::Value;
        step.institution = cell.key.id;
        step.cells.push_back(entered.change);
        // Only speciality rows (dicVal ≠ 0) feed totals, so a total row's own cell needs no
        // rebuild.
        if (cell.key.dicVal != 0) step.totals = rebuildTotals(cell.key.id, cell.key.vo);
        tx.commit();
        // The step is pushed only after the commit returns, so a commit that throws records
        // nothing.
        push(std::move(step));
        return entered;
    }
    tx.commit();
    return entered;
}

PasteResult EditHistory::paste(const ClipboardRows& block, const PasteTarget& target) {
    db::Transaction tx(db_);
    PasteResult result = pasteBlock(db_, block, target);
    EditStep step;
    step.kind = StepKind::Paste;
    std::set<std::pair<int, int>> fed;  // (institution, form of study) of speciality rows changed
    for (const CellChange& c : result.changes) {
        // Cells that received the value they already held are left out of the step.
        if (c.before == c.after) continue;
        // The step takes the institution of the last changed cell.
        step.institution = c.key.id;
        step.cells.push_back(c);
        // A set, so that each institution and form of study is rebuilt once however many of its
        // cells changed.
        if (c.key.dicVal != 0) fed.insert({c.key.id, c.key.vo});
    }
    for (const auto& [institution, vo] : fed)
        for (auto& t : rebuildTotals(institution, vo)) step.totals.push_back(std::move(t));
    tx.commit();
    // The transaction commits even when nothing changed, but an empty step is not pushed.
    if (!step.cells.empty()) push(std::move(step));
    return result;
}

RowKey EditHistory::addSpeciality(int institution, int vo, int section, int row, int idDic) {
    db::Transaction tx(db_);
    const RowKey key = entry::addSpeciality(db_, description_, institution, vo, section, row, idDic);
    EditStep step;
    step.kind = StepKind::AddRow;
    step.institution = institution;
    // Before is absent and after is the row as read back, so undoing deletes it through putRow and
    // redoing inserts it with these figures.
    step.rows.push_back(RowChange{key, std::nullopt, loadRow(db_, key)});
    step.totals = rebuildTotals(institution, vo);
    tx.commit();
    push(std::move(step));
    return key;
}

bool EditHistory::deleteSpeciality(const RowKey& key) {
    db::Transaction tx(db_);
    // The row is read before it is deleted, so the step keeps the figures that undo restores.
    std::optional<DataRow> before = loadRow(db_, key);
    if (!entry::deleteSpeciality(db_, key)) {
        // Nothing was deleted: no step is made and undone_ is kept.
        tx.commit();
        return false;
    }
    EditStep step;
    step.kind = StepKind::DeleteRow;
    step.institution = key.id;
    step.rows.push_back(RowChange{key, std::move(before), std::nullopt});
    step.totals = rebuildTotals(key.id, key.vo);
    tx.commit();
    push(std::move(step));
    return true;
}

std::string EditHistory::institutionName(int id) const {
    auto st = db_.prepare("SELECT NAME FROM T_INSTITUTION WHERE ID = ?1");
    st.bind(1, id);
    if (st.step() && !st.isNull(0)) return st.getText(0);
    // With no such institution, or a NULL name, the text falls back to the code, e.g. "код 42".
    return "код " + std::to_string(id);
}

std::string EditHistory::mismatch(const EditStep& step, bool undoing) const {
    const std::string since = undoing ? " изменено после этого действия (" : " изменено после отмены действия (";
    for (const CellChange& c : step.cells) {
        const auto row = loadRow(db_, c.key);
        // Undoing expects the step's after values still in place; redoing expects the before
        // values, which the undo left.
        const std::optional<double> expected = undoing ? c.after : c.before;
        // A row that no longer exists counts as a mismatch as well.
        if (row && row->value(c.column) == expected) continue;
        std::string where = form::cellRoom(description_, c.key.section, c.key.row, c.column);
        if (c.key.dicVal != 0) where += ", «" + entryText(db_, c.key.dicVal) + "»";
        // The first mismatching cell ends the check; rows are looked at only when every cell
        // matches.
        return (row ? "значение" : "значение (его строки нет в базе данных)") + since + where + ").";
    }
    for (const RowChange& r : step.rows) {
        if (sameRow(loadRow(db_, r.key), undoing ? r.after : r.before)) continue;
        std::string room = "Раздел " + description_.sectionNumber(r.key.section) + ", строка " +
                           (r.key.row < 10 ? "0" : "") + std::to_string(r.key.row);
        const std::string entry = entryText(db_, r.key.dicVal);
        const std::string name = entry.empty() ? "с кодом справочника " + std::to_string(r.key.dicVal) : "«" + entry + "»";
        return "запись " + name + since + room + ").";
    }
    return {};
}

void EditHistory::apply(const EditStep& step, bool undoing) {
    auto image = [undoing](const RowChange& r) -> const std::optional<DataRow>& { return undoing ? r.before : r.after; };
    // The total rows are derived from the speciality rows. Where they still
    // hold what the step expects, they are put back exactly as they were;
    // where something else changed them since (another copy of the program
    // added a speciality row, a page re-created a total row), they are
    // rebuilt from the speciality rows as they now are.
    std::set<std::pair<int, int>> stale;  // (institution, form of study)
    // Staleness is judged before anything is written, because the writes below would change the
    // total rows being compared.
    for (const RowChange& r : step.totals)
        if (!sameRow(loadRow(db_, r.key), undoing ? r.after : r.before)) stale.insert({r.key.id, r.key.vo});
    if (undoing) {
        // Undo goes through the cells in reverse. A cell changed more than once in a step
        // therefore ends with the before value of its first change.
        for (auto it = step.cells.rbegin(); it != step.cells.rend(); ++it) putValue(db_, it->key, it->column, it->before);
    } else {
        for (const CellChange& c : step.cells) putValue(db_, c.key, c.column, c.after);
    }
    // Cells and speciality rows are put back first, so that updateDataR on the stale pairs sees
    // them as the step leaves them.
    for (const RowChange& r : step.rows) putRow(db_, r.key, image(r));
    for (const RowChange& r : step.totals)
        if (!stale.contains({r.key.id, r.key.vo})) putRow(db_, r.key, image(r));
    for (const auto& [institution, vo] : stale) updateDataR(db_, institution, vo);
}

UndoResult EditHistory::refused(UndoStatus status, std::string message, const EditStep* step) const {
    UndoResult result;
    result.status = status;
    result.message = std::move(message);
    // A refusal at a cut marker passes no step, so result.step stays empty.
    if (step != nullptr) result.step = *step;
    return result;
}

UndoResult EditHistory::undo(int institution) {
    // Nothing to undo gives the default result, with status Nothing.
    if (done_.empty()) return {};
    const Entry& top = done_.back();
    const std::string verb = "Отмена невозможна: ";
    // A cut marker at the top is refused and left in place, so undo stays blocked at it for as
    // long as it is on top.
    if (!top.step) return refused(UndoStatus::Replaced, verb + "после этого действия данные заменены (" + top.why + ").", nullptr);
    const EditStep& step = *top.step;
    // The institution is checked before a transaction is opened.
    if (step.institution != institution)
        return refused(UndoStatus::OtherInstitution,
                       verb + "действие сделано в данных другого ОУ — «" + institutionName(step.institution) +
                           "». Выберите его, чтобы отменить действие.",
                       &step);
    db::Transaction tx(db_);
    // The check and the writes run inside the same transaction; a refusal returns without
    // committing.
    if (const std::string why = mismatch(step, true); !why.empty())
        return refused(UndoStatus::Changed, verb + why, &step);
    apply(step, true);
    tx.commit();
    UndoResult result;
    result.status = UndoStatus::Done;
    result.step = step;
    // step refers to done_.back(), so it is copied into result and undone_ before pop_back
    // destroys it.
    undone_.push_back(step);
    done_.pop_back();
    return result;
}

UndoResult EditHistory::redo(int institution) {
    if (undone_.empty()) return {};
    const EditStep& step = undone_.back();
    const std::string verb = "Повтор невозможен: ";
    if (step.institution != institution)
        return refused(UndoStatus::OtherInstitution,
                       verb + "действие сделано в данных другого ОУ — «" + institutionName(step.institution) +
                           "». Выберите его, чтобы повторить действие.",
                       &step);
    db::Transaction tx(db_);
    if (const std::string why = mismatch(step, false); !why.empty())
        return refused(UndoStatus::Changed, verb + why, &step);
    apply(step, false);
    tx.commit();
    UndoResult result;
    result.status = UndoStatus::Done;
    result.step = step;
    // As in undo, step refers to undone_.back() and is copied into done_ before pop_back.
    done_.push_back(Entry{step, {}});
    undone_.pop_back();
    return result;
}

void EditHistory::cut(const std::string& why) {
    undone_.clear();
    // No marker is added on an empty history or on one that already ends in a cut, so markers
    // never stack.
    if (done_.empty() || !done_.back().step) return;
    done_.push_back(Entry{std::nullopt, why});
}

void EditHistory::clear() {
    done_.clear();
    undone_.clear();
}

const EditStep* EditHistory::nextUndo() const {
    // Null at a cut marker, even though canUndo is true there.
    return done_.empty() || !done_.back().step ? nullptr : &*done_.back().step;
}

const EditStep* EditHistory::nextRedo() const { return undone_.empty() ? nullptr : &undone_.back(); }

}  // namespace kmt3::entry
