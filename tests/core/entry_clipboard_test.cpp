// Clipboard blocks: reading and writing spreadsheet text, and pasting a
// block into a grid.

#include "core/entry/add_record.h"
#include "core/entry/clipboard_block.h"
#include "core/entry/paste_block.h"
#include "core/form/form_description.h"
#include "core/platform/failure.h"
#include "entry_fixture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kmt3;
using namespace kmt3::entry;
using test::EntryDb;
using test::kInstitution;

namespace {

struct ParseCase {
    std::string text;
    ClipboardRows rows;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class ClipboardParse : public testing::TestWithParam<ParseCase> {};

TEST_P(ClipboardParse, SplitsCellsAndLines) { EXPECT_EQ(parseClipboardBlock(GetParam().text), GetParam().rows); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ClipboardParse,
    testing::Values(
        ParseCase{"", {}}, ParseCase{"5", {{"5"}}}, ParseCase{"5\n", {{"5"}}}, ParseCase{"5\r\n", {{"5"}}},
        ParseCase{"\n", {{""}}},  // one empty cell copied
        ParseCase{"1\t2\r\n3\t4\r\n", {{"1", "2"}, {"3", "4"}}}, ParseCase{"1\t2\n3\t4", {{"1", "2"}, {"3", "4"}}},
        ParseCase{"1\t\t3", {{"1", "", "3"}}}, ParseCase{"12,5\t", {{"12,5", ""}}},
        ParseCase{"1\n\n2\n", {{"1"}, {""}, {"2"}}}, ParseCase{"1\t2\n3", {{"1", "2"}, {"3"}}},
        ParseCase{"a\rb", {{"a\rb"}}},  // a lone carriage return is no line break
        // quoted cells, as spreadsheets write cells with tabs, line breaks, quotes
        ParseCase{"\"a\tb\"\tc", {{"a\tb", "c"}}}, ParseCase{"\"line 1\nline 2\"\n7", {{"line 1\nline 2"}, {"7"}}},
        ParseCase{"\"say \"\"hi\"\"\"", {{"say \"hi\""}}}, ParseCase{"\"\"\t1", {{"", "1"}}},
        ParseCase{"\"unclosed\t1", {{"\"unclosed", "1"}}}, ParseCase{"x\"y\"", {{"x\"y\""}}},
        // Figures separated by blanks, as a text editor or a PDF reader copies them.
        ParseCase{"12 5  7\n3 4\n", {{"12", "5", "7"}, {"3", "4"}}}, ParseCase{" 12,5 ", {{" 12,5 "}}},
        ParseCase{"-3 4", {{"-3", "4"}}},
        // A line with words, or with tabs, keeps its blanks.
        ParseCase{"Прибыло студентов 12", {{"Прибыло студентов 12"}}}, ParseCase{"1 2\t3", {{"1 2", "3"}}}));

TEST(ClipboardFormat, WritesValuesWithCommaDecimalsAndQuotesTexts) {
    const std::vector<std::vector<CopiedCell>> cells = {
        {std::string("01"), 12.5, 3.0, std::monostate{}},
        {std::string("Очная\tвечерняя"), 0.1, 1e20, std::string("\"X\"")},
    };
    const std::string text = formatClipboardBlock(cells);
    EXPECT_EQ(text, "01\t12,5\t3\t\n\"Очная\tвечерняя\"\t0,1\t1E20\t\"\"\"X\"\"\"\n");
    EXPECT_EQ(parseClipboardBlock(text),
              (ClipboardRows{{"01", "12,5", "3", ""}, {"Очная\tвечерняя", "0,1", "1E20", "\"X\""}}));
}

// A built page of section 6 (or 1): grid columns 1-2 are captions, 3 … hold
// GR3 …; block cell (r, c) lands on grid row r + 1, grid column c + 4.
struct Grid {
    const EntryDb& f;
    int section;
    int columns = 3;  // the block may not go past grid column 6
    form::FormDescription description;

    std::optional<PasteCell> operator()(int r, int c) const {
        const int gridColumn = c + 4;
        if (gridColumn > 3 + columns) return std::nullopt;
        PasteCell cell;
        cell.key = RowKey{kInstitution, 22, section == 1 ? 0 : 1, section, r + 1, 0};
        cell.column = gridColumn;  // GR number = grid position here
        cell.mask = "0.0";
        cell.locked = description.lockedCell(section, r + 1, gridColumn, false) != nullptr;
        return cell;
    }
};

TEST(PasteBlock, WritesAcceptedCellsAndListsTheRefusals) {
    EntryDb f;
    f.db.exec("INSERT INTO T_Cell_ReadOnly (ID_Form, ID_Section, ID_Row, ID_Col) VALUES (22, 6, 1, 5)");
    addRecord(f.db, kInstitution, 22, 6, 1);
    writeValue(f.db, RowKey{kInstitution, 22, 1, 6, 1, 0}, 5, 42);
    const Grid grid{f, 6, 3, form::FormDescription::load(f.db, 22)};

    const auto result = pasteBlock(f.db, parseClipboardBlock("1\t2\t3\n4\t-5\t6,25\t7\n"), grid);
    EXPECT_EQ(result.written, 4);
    EXPECT_EQ(f.totalValue(1, 6, 1, 4), 1);
    EXPECT_EQ(f.totalValue(1, 6, 1, 5), 42);  // the locked cell keeps its value, its neighbours take theirs
    EXPECT_EQ(f.totalValue(1, 6, 1, 6), 3);
    EXPECT_EQ(f.totalValue(1, 6, 2, 4), 4);
    EXPECT_EQ(f.totalValue(1, 6, 2, 5), 0);
    EXPECT_EQ(f.totalValue(1, 6, 2, 6), 6.3);

    ASSERT_EQ(result.refusals.size(), 3u);
    EXPECT_EQ(result.refusals[0].row, 0);
    EXPECT_EQ(result.refusals[0].column, 1);
    EXPECT_EQ(result.refusals[0].reason, Refusal::Locked);
    EXPECT_EQ(result.refusals[1].row, 1);
    EXPECT_EQ(result.refusals[1].column, 1);
    EXPECT_EQ(result.refusals[1].reason, Refusal::BadFormat);
    EXPECT_EQ(result.refusals[1].message, "Неверный формат или значение вне допустимого диапазона");
    EXPECT_EQ(result.refusals[2].column, 3);
    EXPECT_EQ(result.refusals[2].reason, Refusal::OutsideGrid);
}

TEST(PasteBlock, TextIsTakenAsIfTyped) {
    EntryDb f;
    addRecord(f.db, kInstitution, 22, 1, 0);
    const Grid grid{f, 1, 3, {}};
    // section 1.1 takes only 0 and 1; an empty cell clears; 11 characters are too long
    const auto result = pasteBlock(f.db, {{"1", "2", "0"}, {"", "10000000000", "1,0"}}, grid);
    EXPECT_EQ(f.totalValue(0, 1, 1, 4), 1);
    EXPECT_EQ(f.totalValue(0, 1, 1, 6), 0);
    ASSERT_EQ(result.refusals.size(), 3u);
    EXPECT_EQ(result.refusals[0].reason, Refusal::BadFormat);  // "2"
    EXPECT_EQ(result.refusals[1].reason, Refusal::TooLong);
    EXPECT_EQ(result.refusals[1].message, "Значение превышает предельно допустимое.");
    EXPECT_EQ(result.refusals[2].reason, Refusal::BadFormat);  // the comma is no key of 1.1
    EXPECT_EQ(result.written, 3);
}

TEST(PasteBlock, ARussianSpreadsheetsFiguresAreTakenAsItMeantThem) {
    EntryDb f;
    addRecord(f.db, kInstitution, 22, 6, 1);
    const Grid grid{f, 6, 3, {}};
    // Thousands with a no-break and a narrow no-break space, blanks around a
    // figure; a plain blank inside a cell could be two figures and is refused.
    const std::string nbsp = "\u00A0", narrow = "\u202F";
    const auto result = pasteBlock(
        f.db, parseClipboardBlock("1" + nbsp + "234\t 56 \t12" + narrow + "345,5\n1 234\t7\t8\n"), grid);
    EXPECT_EQ(f.totalValue(1, 6, 1, 4), 1234);
    EXPECT_EQ(f.totalValue(1, 6, 1, 5), 56);
    EXPECT_EQ(f.totalValue(1, 6, 1, 6), 12345.5);
    EXPECT_EQ(f.totalValue(1, 6, 2, 4), 0);
    EXPECT_EQ(f.totalValue(1, 6, 2, 5), 7);
    ASSERT_EQ(result.refusals.size(), 1u);
    EXPECT_EQ(result.refusals[0].reason, Refusal::BadFormat);
    EXPECT_EQ(result.refusals[0].row, 1);
    EXPECT_EQ(result.refusals[0].column, 0);
}

TEST(PasteBlock, ARowMissingFromTheDatabaseIsRefusedNotCreated) {
    EntryDb f;
    const Grid grid{f, 6, 3, {}};
    const auto result = pasteBlock(f.db, {{"5"}}, grid);
    EXPECT_EQ(result.written, 0);
    ASSERT_EQ(result.refusals.size(), 1u);
    EXPECT_EQ(result.refusals[0].reason, Refusal::MissingRow);
    EXPECT_FALSE(f.total(1, 6, 1));
}

TEST(PasteBlock, ADatabaseFailureWritesNothing) {
    EntryDb f;
    addRecord(f.db, kInstitution, 22, 6, 1);
    f.db.execScript(
        "CREATE TRIGGER refuse_row2 BEFORE UPDATE ON T_DATA WHEN NEW.ID_ROW = 2 "
        "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END;");
    const Grid grid{f, 6, 3, {}};
    EXPECT_THROW(pasteBlock(f.db, {{"1", "2"}, {"3"}}, grid), Failure);
    EXPECT_EQ(f.totalValue(1, 6, 1, 4), 0);
    EXPECT_EQ(f.totalValue(1, 6, 1, 5), 0);
}

}  // namespace

TEST(PasteBlock, AValueThatIsNotANumberNeverEntersTheFile) {
    EntryDb f;
    addRecord(f.db, kInstitution, 22, 6, 1);
    const RowKey key{kInstitution, 22, 1, 6, 1, 0};
    writeValue(f.db, key, 4, 7);
    const Grid grid{f, 6, 3, form::FormDescription::load(f.db, 22)};
    // What a copy of an infinite value puts on the clipboard, and other ways
    // of spelling one: each refused.
    const double inf = std::numeric_limits<double>::infinity();
    const std::string copied = formatClipboardBlock({{inf}});
    EXPECT_EQ(copied, "#ЧИСЛО!\n");
    for (const std::string& text : {copied, std::string("inf\n"), std::string("nan\n"), std::string("1e999\n"),
                                     std::string("9999999999\n")}) {
        const auto result = pasteBlock(f.db, parseClipboardBlock(text), grid);
        if (text == "9999999999\n") {
            EXPECT_EQ(result.written, 1);  // the longest figure that can be typed is finite
            continue;
        }
        EXPECT_EQ(result.written, 0) << text;
        ASSERT_EQ(result.refusals.size(), 1u) << text;
        EXPECT_EQ(result.refusals[0].reason, Refusal::BadFormat) << text;
    }
    writeValue(f.db, key, 4, 7);
    for (const double v : {inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_THROW(writeValue(f.db, key, 4, v), Failure);
        EXPECT_EQ(f.totalValue(1, 6, 1, 4), 7);
    }
}
