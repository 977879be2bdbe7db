// One entry of a value (enterValue) for typing and pasting alike, the steps
// of editing taken back and redone (EditHistory), and the checks run in
// memory for the marks.

#include "core/checks/check_run.h"
#include "core/checks/live_check.h"
#include "core/entry/add_record.h"
#include "core/entry/edit_history.h"
#include "core/entry/enter_value.h"
#include "core/entry/totals_recomputation.h"
#include "core/form/cell_room.h"
#include "core/platform/failure.h"
#include "entry_fixture.h"
#include "fixtures/table_dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace kmt3;
using namespace kmt3::entry;
using test::EntryDb;
using test::kInstitution;

namespace {

RowKey total(int vo, int section, int row) { return RowKey{kInstitution, 22, vo, section, row, 0}; }

EntryCell cellOf(const RowKey& key, int column, std::string mask = "0.0", bool locked = false) {
    return EntryCell{key, column, std::move(mask), locked};
}

// A grid of one row for paste: block column c lands on GR(first + c).
PasteTarget rowTarget(const RowKey& key, int first, std::string mask = "0") {
    return [key, first, mask](int r, int c) -> std::optional<PasteCell> {
        if (r > 0) return std::nullopt;
        return cellOf(key, first + c, mask);
    };
}

TEST(EnterValue, TypingAndPastingTakeOneWay) {
    struct Case {
        const char* name;
        int section;
        const char* text;
        const char* mask;
        bool locked;
        Refusal refusal;
        double stored;  // what the cell holds afterwards (it held 7)
    };
    const Case cases[] = {
        {"a whole number", 6, "12", "0.0", false, Refusal::None, 12},
        {"a comma rounded to the mask", 6, "12,34", "0.0", false, Refusal::None, 12.3},
        {"a comma without a mask", 6, "12,34", "", false, Refusal::None, 12.34},
        {"an empty text stores 0", 6, "", "0.0", false, Refusal::None, 0},
        {"ten characters", 6, "1234567890", "0", false, Refusal::None, 1234567890},
        {"eleven characters", 6, "12345678901", "0", false, Refusal::TooLong, 7},
        {"a sign", 6, "-5", "0", false, Refusal::BadFormat, 7},
        {"a dot", 6, "1.5", "0.0", false, Refusal::BadFormat, 7},
        {"a 2 on the page of 1.1", 1, "2", "0", false, Refusal::BadFormat, 7},
        {"a 1 on the page of 1.1", 1, "1", "0", false, Refusal::None, 1},
        {"a locked cell", 6, "5", "0", true, Refusal::Locked, 7},
    };
    for (const Case& c : cases) {
        EntryDb f;
        const int vo = c.section == 1 ? 0 : 1;
        addRecord(f.db, kInstitution, 22, c.section, vo);
        const RowKey key = total(vo, c.section, 1);
        writeValue(f.db, key, 4, 7);
        const EnteredValue v = enterValue(f.db, cellOf(key, 4, c.mask, c.locked), c.text);
        EXPECT_EQ(v.refusal, c.refusal) << c.name;
        EXPECT_EQ(f.totalValue(vo, c.section, 1, 4), c.stored) << c.name;
        if (c.refusal == Refusal::None) {
            EXPECT_TRUE(v.message.empty()) << c.name;
            ASSERT_TRUE(v.row) << c.name;  // the row read back
            EXPECT_EQ(v.row->value(4), c.stored) << c.name;
            EXPECT_EQ(v.change.before, 7.0) << c.name;
            EXPECT_EQ(v.change.after, c.stored) << c.name;
        } else {
            EXPECT_FALSE(v.message.empty()) << c.name;
            EXPECT_FALSE(v.row) << c.name;
        }
        // A paste of the same text into the same cell ends the same way.
        writeValue(f.db, key, 4, 7);
        const PasteResult p = pasteBlock(f.db, {{c.text}}, [&](int, int) -> std::optional<PasteCell> {
            return cellOf(key, 4, c.mask, c.locked);
        });
        EXPECT_EQ(p.written, c.refusal == Refusal::None ? 1 : 0) << c.name;
        EXPECT_EQ(f.totalValue(vo, c.section, 1, 4), c.stored) << c.name;
    }
}

TEST(EnterValue, ARowThatHasGoneIsReportedNotCreated) {
    EntryDb f;
    const RowKey key = f.speciality(1, 3, 1, test::kFgosA, {{4, 5}});
    f.db.exec("DELETE FROM T_DATA WHERE DIC_VAL = ?1", test::kFgosA);
    const EnteredValue v = enterValue(f.db, cellOf(key, 4, "0"), "9");
    EXPECT_EQ(v.refusal, Refusal::MissingRow);
    EXPECT_EQ(v.message, kMissingRowMessage);
    EXPECT_FALSE(loadRow(f.db, key));
    EditHistory history(f.db, f.description);
    EXPECT_FALSE(history.enterValue(cellOf(key, 4, "0"), "9").written());
    EXPECT_FALSE(history.canUndo());
}

// The state after each step: type a value, paste a block into a speciality
// row, add a speciality row, type into it, delete the first one with its
// figures. Undo all gives the start back exactly, redo all the end.
TEST(EditHistory, UndoAllGivesTheStartAndRedoAllTheEnd) {
    EntryDb f;
    addRecord(f.db, kInstitution, 22, 6, 1);
    const RowKey first = f.speciality(1, 3, 1, test::kFgosA, {{4, 5}});
    updateDataR(f.db, kInstitution, 1);
    const std::string start = test::dumpTables(f.db);
    EditHistory history(f.db, f.description);

    EXPECT_TRUE(history.enterValue(cellOf(total(1, 6, 1), 3), "12").changed());
    EXPECT_EQ(history.paste({{"7", "3"}}, rowTarget(first, 4)).written, 2);
    // The totals follow each step at once, not only when the grid is left.
    EXPECT_EQ(f.totalValue(1, 3, 1, 4), 7);
    EXPECT_EQ(f.totalValue(1, 3, 3, 5), 3);
    const RowKey second = history.addSpeciality(kInstitution, 1, 3, 1, test::kFgosB);
    EXPECT_TRUE(history.enterValue(cellOf(second, 4, "0"), "4").changed());
    EXPECT_EQ(f.totalValue(1, 3, 1, 4), 11);
    EXPECT_TRUE(history.deleteSpeciality(first));
    EXPECT_EQ(f.totalValue(1, 3, 1, 4), 4);
    EXPECT_EQ(f.totalValue(1, 3, 1, 5), 0);
    const std::string end = test::dumpTables(f.db);

    std::vector<StepKind> undone;
    while (history.canUndo()) {
        const UndoResult r = history.undo(kInstitution);
        ASSERT_EQ(r.status, UndoStatus::Done) << r.message;
        undone.push_back(r.step->kind);
    }
    EXPECT_EQ(undone, (std::vector<StepKind>{StepKind::DeleteRow, StepKind::Value, StepKind::AddRow, StepKind::Paste,
                                             StepKind::Value}));
    EXPECT_EQ(test::dumpTables(f.db), start);
    EXPECT_EQ(history.undo(kInstitution).status, UndoStatus::Nothing);

    int redone = 0;
    while (history.canRedo()) {
        const UndoResult r = history.redo(kInstitution);
        ASSERT_EQ(r.status, UndoStatus::Done) << r.message;
        ++redone;
    }
    EXPECT_EQ(redone, 5);
    EXPECT_EQ(test::dumpTables(f.db), end);

    // A new step after an undo forgets what could be redone.
    history.undo(kInstitution);
    history.enterValue(cellOf(total(1, 6, 1), 3), "1");
    EXPECT_FALSE(history.canRedo());
}

TEST(EditHistory, AValueThatChangesNothingIsNoStep) {
    EntryDb f;
    addRecord(f.db, kInstitution, 22, 6, 1);
    writeValue(f.db, total(1, 6, 1), 3, 12);
    EditHistory history(f.db, f.description);
    EXPECT_TRUE(history.enterValue(cellOf(total(1, 6, 1), 3, "0"), "12,0").written());
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.enterValue(cellOf(total(1, 6, 1), 3, "0"), "x").written());
    EXPECT_FALSE(history.canUndo());
}

// Undo and redo never touch a cell that no longer holds what the step left:
// refused with a message naming it, the tables as they were.
TEST(EditHistory, ACellChangedUnderneathRefusesTheStep) {
    struct Case {
        const char* name;
        std::function<void(EntryDb&)> change;
        std::string named;
    };
    const Case cases[] = {
        {"another value", [](EntryDb& f) { writeValue(f.db, total(1, 6, 1), 3, 99); }, "Раздел 2.2, строка 01, графа 3"},
        {"the row deleted",
         [](EntryDb& f) { f.db.exec("DELETE FROM T_DATA WHERE ID_SECTION = 6 AND ID_ROW = 1"); },
         "Раздел 2.2, строка 01, графа 3"},
    };
    for (const Case& c : cases) {
        EntryDb f;
        addRecord(f.db, kInstitution, 22, 6, 1);
        EditHistory history(f.db, f.description);
        history.enterValue(cellOf(total(1, 6, 1), 3), "12");
        c.change(f);
        const std::string before = test::dumpTables(f.db);
        const UndoResult r = history.undo(kInstitution);
        EXPECT_EQ(r.status, UndoStatus::Changed) << c.name;
        EXPECT_NE(r.message.find("Отмена невозможна"), std::string::npos) << r.message;
        EXPECT_NE(r.message.find(c.named), std::string::npos) << r.message;
        EXPECT_EQ(test::dumpTables(f.db), before) << c.name;
        EXPECT_TRUE(history.canUndo()) << c.name;  // still there, still refused
    }

    // Redo checks the cell holds what the undo left.
    EntryDb f;
    addRecord(f.db, kInstitution, 22, 6, 1);
    EditHistory history(f.db, f.description);
    history.enterValue(cellOf(total(1, 6, 1), 3), "12");
    ASSERT_EQ(history.undo(kInstitution).status, UndoStatus::Done);
    writeValue(f.db, total(1, 6, 1), 3, 5);
    const UndoResult r = history.redo(kInstitution);
    EXPECT_EQ(r.status, UndoStatus::Changed);
    EXPECT_NE(r.message.find("Повтор невозможен"), std::string::npos) << r.message;
    EXPECT_EQ(f.totalValue(1, 6, 1, 3), 5);
    // Put back as the undo left it, the redo goes through.
    writeValue(f.db, total(1, 6, 1), 3, 0);
    EXPECT_EQ(history.redo(kInstitution).status, UndoStatus::Done);
    EXPECT_EQ(f.totalValue(1, 6, 1, 3), 12);
}

TEST(EditHistory, ADeletedRowThatCameBackOtherwiseIsNotDeletedAgain) {
    EntryDb f;
    EditHistory history(f.db, f.description);
    const RowKey key = history.addSpeciality(kInstitution, 1, 3, 1, test::kFgosA);
    writeValue(f.db, key, 4, 3);  // typed by another copy of the program
    const UndoResult r = history.undo(kInstitution);
    EXPECT_EQ(r.status, UndoStatus::Changed);
    EXPECT_NE(r.message.find("«99.01.01 Дизайн»"), std::string::npos) << r.message;
    EXPECT_TRUE(loadRow(f.db, key));
}

// The total rows follow the speciality rows as they are when a step is taken
// back or redone: put back exactly where nothing else changed them, rebuilt
// where something did, never left at a sum of rows that are not there.
TEST(EditHistory, TotalsChangedUnderneathAreRebuiltNotPutBack) {
    struct Case {
        const char* name;
        std::function<RowKey(EntryDb&, EditHistory&)> step;  // returns the speciality row the step touched
        std::function<void(EntryDb&)> underneath;
        int section, row, column;
        double afterUndo, afterRedo;  // the total afterwards
    };
    const Case cases[] = {
        {"another copy added a speciality row to the same total",
         [](EntryDb& f, EditHistory& h) {
             const RowKey a = f.speciality(1, 3, 1, test::kFgosA);
             updateDataR(f.db, kInstitution, 1);
             EXPECT_TRUE(h.enterValue(cellOf(a, 4, "0"), "5").changed());
             return a;
         },
         [](EntryDb& f) {
             f.speciality(1, 3, 1, test::kFgosB, {{4, 3}});
             updateDataR(f.db, kInstitution, 1);
         },
         3, 1, 4, 3, 8},
        {"a page re-created the total row the step removed",
         [](EntryDb& f, EditHistory& h) {
             const RowKey state = f.speciality(1, 13, 2, test::kStateA, {{4, 3}});
             addRecord(f.db, kInstitution, 22, 13, 1);
             updateDataR(f.db, kInstitution, 1);
             EXPECT_TRUE(h.deleteSpeciality(state));
             EXPECT_FALSE(f.total(1, 13, 2));
             return state;
         },
         [](EntryDb& f) { addRecord(f.db, kInstitution, 22, 13, 1); },
         13, 2, 4, 3, 0},
    };
    for (const Case& c : cases) {
        EntryDb f;
        EditHistory history(f.db, f.description);
        c.step(f, history);
        c.underneath(f);
        const UndoResult undone = history.undo(kInstitution);
        ASSERT_EQ(undone.status, UndoStatus::Done) << c.name << ": " << undone.message;
        EXPECT_EQ(f.totalValue(1, c.section, c.row, c.column), c.afterUndo) << c.name;
        const UndoResult redone = history.redo(kInstitution);
        ASSERT_EQ(redone.status, UndoStatus::Done) << c.name << ": " << redone.message;
        EXPECT_EQ(f.totalValue(1, c.section, c.row, c.column).value_or(0), c.afterRedo) << c.name;
    }
}

TEST(EditHistory, AStepOfAnotherInstitutionWaitsUntilItIsSelected) {
    EntryDb f;
    f.db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (2, 1, 'Филиал')");
    addRecord(f.db, kInstitution, 22, 6, 1);
    EditHistory history(f.db, f.description);
    history.enterValue(cellOf(total(1, 6, 1), 3), "12");
    const UndoResult r = history.undo(2);
    EXPECT_EQ(r.status, UndoStatus::OtherInstitution);
    EXPECT_NE(r.message.find("«Колледж»"), std::string::npos) << r.message;
    EXPECT_EQ(f.totalValue(1, 6, 1, 3), 12);
    EXPECT_EQ(history.undo(kInstitution).status, UndoStatus::Done);
    EXPECT_EQ(f.totalValue(1, 6, 1, 3), 0);
    EXPECT_EQ(history.redo(2).status, UndoStatus::OtherInstitution);
}

TEST(EditHistory, StepsBeforeTheDataWasReplacedAreRefused) {
    EntryDb f;
    addRecord(f.db, kInstitution, 22, 6, 1);
    EditHistory history(f.db, f.description);
    history.enterValue(cellOf(total(1, 6, 1), 3), "12");
    history.undo(kInstitution);
    history.redo(kInstitution);
    history.cut("загружены данные филиала");
    EXPECT_FALSE(history.canRedo());
    history.enterValue(cellOf(total(1, 6, 1), 4), "5");
    EXPECT_EQ(history.undo(kInstitution).status, UndoStatus::Done);  // the step after the cut
    const UndoResult r = history.undo(kInstitution);
    EXPECT_EQ(r.status, UndoStatus::Replaced);
    EXPECT_EQ(r.message, "Отмена невозможна: после этого действия данные заменены (загружены данные филиала).");
    EXPECT_EQ(f.totalValue(1, 6, 1, 3), 12);
    EXPECT_EQ(history.undo(kInstitution).status, UndoStatus::Replaced);  // the same answer again
}

// Each undo is one transaction: a failure halfway leaves everything as it
// was, and the step can be taken back once the failure is gone.
TEST(EditHistory, AFailedUndoChangesNothing) {
    EntryDb f;
    EditHistory history(f.db, f.description);
    const RowKey key = history.addSpeciality(kInstitution, 1, 3, 1, test::kFgosA);
    history.enterValue(cellOf(key, 4, "0"), "6");
    ASSERT_EQ(history.undo(kInstitution).status, UndoStatus::Done);
    // Taking back the row deletes it, then puts the total rows back as they
    // were (none): the last of them is refused.
    f.db.execScript(
        "CREATE TRIGGER refuse_totals BEFORE DELETE ON T_DATA WHEN OLD.DIC_VAL = 0 AND OLD.ID_SECTION = 5 "
        "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END;");
    const std::string before = test::dumpTables(f.db);
    EXPECT_THROW(history.undo(kInstitution), Failure);
    EXPECT_EQ(test::dumpTables(f.db), before);
    f.db.execScript("DROP TRIGGER refuse_totals;");
    EXPECT_EQ(history.undo(kInstitution).status, UndoStatus::Done);
    EXPECT_FALSE(loadRow(f.db, key));
}

TEST(EditHistory, KeepsTheLastThousandSteps) {
    EntryDb f;
    addRecord(f.db, kInstitution, 22, 6, 1);
    EditHistory history(f.db, f.description);
    for (int i = 1; i <= static_cast<int>(EditHistory::kMaxSteps) + 5; ++i)
        history.enterValue(cellOf(total(1, 6, 1), 3), std::to_string(i));
    int undone = 0;
    while (history.undo(kInstitution).status == UndoStatus::Done) ++undone;
    EXPECT_EQ(undone, static_cast<int>(EditHistory::kMaxSteps));
    EXPECT_EQ(f.totalValue(1, 6, 1, 3), 5);
}

TEST(CellRoom, NamesSectionRowAndColumnAsTheFormPrintsThem) {
    EntryDb f;
    EXPECT_EQ(form::cellRoom(f.description, 6, 1, 3), "Раздел 2.2, строка 01, графа 3");
    EXPECT_EQ(form::cellRoom(f.description, 3, 2, 14), "Раздел 2.1.1, строка 02, графа 14");
}

// The marks' check: every ratio in memory, T_ERROR as it was, and the cells
// of both sides of each violated ratio.
TEST(CheckInMemory, NamesTheCellsOfBothSidesAndLeavesTheProtocolAlone) {
    EntryDb f;
    f.db.exec("INSERT INTO T_ERROR (ID, Form_ID, VO_ID, Section_ID, STRK, DIC_VAL, Name, ERR) "
              "VALUES (1, 22, 0, 0, 0, 0, 'earlier', '1 = 2')");
    EditHistory history(f.db, f.description);
    const RowKey key = history.addSpeciality(kInstitution, 1, 3, 1, test::kFgosA);
    history.enterValue(cellOf(key, 5, "0"), "10");
    const std::string before = test::dumpTables(f.db, {"T_ERROR", "T_DATA"});

    const checks::Protocol records = checks::checkInMemory(f.db, kInstitution);
    EXPECT_EQ(test::dumpTables(f.db, {"T_ERROR", "T_DATA"}), before);
    const auto cross = std::find_if(records.begin(), records.end(), [](const checks::ProtocolRecord& r) {
        return r.name == "Раздел 2.3 Графа 3 строка 01 = Раздел 2.1.1 Графа 5 строка 01" && r.vo == 1;
    });
    ASSERT_NE(cross, records.end());
    EXPECT_EQ(cross->err, "0 = 10");
    EXPECT_EQ(cross->cells, (std::vector<checks::ProtocolRecord::Cell>{{7, 1, 3}, {3, 1, 5}}));
    // A ratio between the columns of the speciality row names its columns.
    const auto own = std::find_if(records.begin(), records.end(),
                                  [](const checks::ProtocolRecord& r) { return r.dicVal == test::kFgosA; });
    ASSERT_NE(own, records.end());
    ASSERT_GE(own->cells.size(), 2u);
    for (const auto& c : own->cells) {
        EXPECT_EQ(c.section, 3);
        EXPECT_EQ(c.row, 1);
    }
    // The same records as the run that fills T_ERROR, cell lists aside.
    const checks::CheckRunResult run = checks::runChecksForInstitution(f.db, kInstitution);
    EXPECT_EQ(run.records, records);
}

}  // namespace
