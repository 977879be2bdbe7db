#pragma once

#include "core/db/database.h"
#include "core/entry/clipboard_block.h"
#include "core/entry/data_rows.h"
#include "core/entry/enter_value.h"
#include "core/entry/paste_block.h"
#include "core/form/form_description.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kmt3::entry {

// A T_DATA row as a step found it and left it (nullopt: not there).
struct RowChange {
    RowKey key;
    std::optional<DataRow> before;
    std::optional<DataRow> after;
};

enum class StepKind { Value, Paste, AddRow, DeleteRow };

// One step of editing, taken back and redone as a whole.
struct EditStep {
    StepKind kind = StepKind::Value;
    int institution = 0;
    std::vector<CellChange> cells;  // values typed or pasted
    std::vector<RowChange> rows;    // a speciality row added or deleted, with its figures
    std::vector<RowChange> totals;  // total rows the step rebuilt from the speciality rows

    // What the step did, as a command's hint names it ("ввод значения").
    std::string what() const;
};

enum class UndoStatus {
    Done,              // taken back, or redone
    Nothing,           // no step to take back (or to redo)
    OtherInstitution,  // the step is in another institution's figures: it is to be selected first
    Replaced,          // the data was replaced after the step (a merge, a restore, the details)
    Changed,           // a cell or row of the step no longer holds what the step left there
};

struct UndoResult {
    UndoStatus status = UndoStatus::Nothing;
    std::string message;           // why not, as the user reads it; empty when done or nothing
    std::optional<EditStep> step;  // the step done or refused
};

// Editing of the figures in steps that can be taken back and redone within
// the running program: a typed value, a pasted block, a speciality row added
// or deleted with its figures. Each operation and each undo or redo is one
// transaction; where speciality rows change, the totals they feed are rebuilt
// (updateDataR) in it and belong to the step; taking it back or redoing it
// puts them back as they were, or rebuilds them when something else changed
// them meanwhile. A step is taken back only when every cell and row it wrote
// still holds what it left there, so it is never applied to a cell that has
// changed since; a step of another institution than the one being edited, or
// one made before the data was replaced (cut), is refused with a message that
// says why.
class EditHistory {
public:
    static constexpr std::size_t kMaxSteps = 1000;

    EditHistory(db::Database& db, const form::FormDescription& description);

    // enterValue, pasteBlock, addSpeciality and deleteSpeciality, each made
    // a step when it changed something.
    EnteredValue enterValue(const EntryCell& cell, std::string_view text);
    PasteResult paste(const ClipboardRows& block, const PasteTarget& target);
    RowKey addSpeciality(int institution, int vo, int section, int row, int idDic);
    bool deleteSpeciality(const RowKey& key);

    // Takes back the last step, or redoes the last one taken back, when it is
    // in the figures of `institution` (the one being edited).
    UndoResult undo(int institution);
    UndoResult redo(int institution);

    // The data changed underneath: the steps before cannot be taken back.
    // `why` completes "данные заменены (…)": "загружены данные филиала".
    void cut(const std::string& why);
    void clear();

    bool canUndo() const { return !done_.empty(); }
    bool canRedo() const { return !undone_.empty(); }
    // The step undo would take back (nullptr after a cut or with none), and
    // the one redo would do again.
    const EditStep* nextUndo() const;
    const EditStep* nextRedo() const;

private:
    struct Entry {
        std::optional<EditStep> step;  // none: a cut
        std::string why;
    };

    void push(EditStep step);
    std::vector<RowChange> rebuildTotals(int institution, int vo);
    // Where the step's cells and rows do not hold `after` (the state the
    // change left) or `before` (undone): the message; empty when they do.
    std::string mismatch(const EditStep& step, bool undoing) const;
    void apply(const EditStep& step, bool undoing);
    UndoResult refused(UndoStatus status, std::string message, const EditStep* step) const;
    std::string institutionName(int id) const;

    db::Database& db_;
    const form::FormDescription& description_;
    std::deque<Entry> done_;
    std::vector<EditStep> undone_;
};

}  // namespace kmt3::entry
