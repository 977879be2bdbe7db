// The form description and the dictionaries that a fresh database carries,
// checked as a whole against what the form prints and what its control
// ratios, totals and printed cells need.

#include "core/db/database.h"
#include "core/form/codes.h"
#include "core/form/fields.h"
#include "core/form/form_description.h"
#include "fixtures/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace kmt3;
using form::FormColumn;
using form::FormDescription;

namespace {

// One database for the whole suite: the tests only read it.
class FormData : public ::testing::Test {
protected:
    // Runs once before the suite's first test and builds the shared state in dependency order: the
    // folder, then a database opened from it, then the form description loaded from that database.
    static void SetUpTestSuite() {
        folder_ = std::make_unique<test::TestFolder>();
        db_ = std::make_unique<db::Database>(folder_->open());
        form_ = std::make_unique<FormDescription>(FormDescription::load(*db_, form::kFormId));
    }
    // Releases in reverse order of creation, so the form goes before the database and the database
    // before the folder it was opened from.
    static void TearDownTestSuite() {
        form_.reset();
        db_.reset();
        folder_.reset();
    }
    static const FormDescription& form() { return *form_; }
    static const db::Database& db() { return *db_; }

    // Keeps the section's value columns in their form order and returns pointers into the form's
    // own storage, which stay valid while form_ lives.
    static std::vector<const FormColumn*> valueColumns(int section) {
        std::vector<const FormColumn*> result;
        for (const auto& c : form().columns(section))
            if (c.type == form::ColumnType::Value) result.push_back(&c);
        return result;
    }

private:
    // Static inline members give every test in the suite the same folder, database and form
    // without separate definitions.
    static inline std::unique_ptr<test::TestFolder> folder_;
    static inline std::unique_ptr<db::Database> db_;
    static inline std::unique_ptr<FormDescription> form_;
};

// The sections the tests expect to be designed pages; other checks use it to choose the caption
// field of column 2 and whether value columns start at 3 or 4.
bool isFixed(int section) { return section == 3 || section == 4 || section == 5 || section == 12 || section == 13; }

// Splits a title at every '|' into its levels, upper level first: "Выпуск|всего|8" gives
// {"Выпуск", "всего", "8"}. A title without a bar gives one element and a trailing bar gives a
// trailing empty one, so the result is never empty and back() is always valid.
std::vector<std::string> levels(const std::string& title) {
    std::vector<std::string> result;
    std::size_t start = 0;
    for (;;) {
        const auto bar = title.find('|', start);
        result.push_back(title.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return result;
        start = bar + 1;
    }
}

// Pads to at least two digits: 7 gives "07" and 12 stays "12"; %02d sets only a minimum width, so
// larger numbers are kept whole.
std::string twoDigits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// Rows of each section and the last value column, as the printed form lays
// out its cells. Section 2.9 prints only up to column 5 although its grid
// runs to column 9; its columns are checked with the designed pages below.
struct SectionShape {
    // Section id, as used by form().section().
    int section;
    // Number of rows form().rows() must return for the section.
    int rows;
    // Field number of the last value column; empty where only the start and consecutive numbering
    // are checked.
    std::optional<int> lastColumn;
};
// One entry per section id from 1 to 18, in id order.
const SectionShape kShapes[] = {
    {1, 5, 3},    {2, 3, 6},    {3, 3, 11},  {4, 4, 11},  {5, 9, 24},   {6, 17, 5},
    {7, 15, 18},  {8, 3, 5},    {9, 5, 7},   {10, 14, 8}, {11, 18, 8},  {12, 6, 15},
    {13, 6, {}},  {14, 22, 11}, {15, 20, 18}, {16, 5, 18}, {17, 7, 16},  {18, 7, 23},
};

}  // namespace

TEST_F(FormData, EverySectionHasItsRowsAndValueColumns) {
    // The count check catches extra or missing sections; the loop below checks only the ids listed
    // in kShapes.
    ASSERT_EQ(form().sections().size(), static_cast<std::size_t>(form::kSectionCount));
    for (const auto& shape : kShapes) {
        SCOPED_TRACE("section " + std::to_string(shape.section));
        const auto* s = form().section(shape.section);
        ASSERT_NE(s, nullptr);
        // The designed flag must match isFixed, so a page can neither gain nor lose its designed
        // layout unnoticed.
        EXPECT_EQ(s->designed(), isFixed(shape.section));
        EXPECT_EQ(form().rows(shape.section).size(), static_cast<std::size_t>(shape.rows));

        const auto values = valueColumns(shape.section);
        ASSERT_FALSE(values.empty());
        // Built pages start at column 3, the designed ones at column 4.
        const int first = isFixed(shape.section) ? 4 : 3;
        // Value columns must be numbered without gaps from the first one. Section 5, for example,
        // starts at 4 and ends at 24 (see kShapes), so it must have 21 value columns, GR4 through
        // GR24.
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(values[i]->field, form::valueFieldName(first + static_cast<int>(i)));
        // Section 13 has no last column here and is checked only for its start and consecutive
        // numbering.
        if (shape.lastColumn) {
            EXPECT_EQ(values.back()->field, form::valueFieldName(*shape.lastColumn));
        }
    }
}

TEST_F(FormData, CaptionColumnsComeFirstThenValueColumns) {
    for (const auto& s : form().sections()) {
        SCOPED_TRACE("section " + std::to_string(s.id));
        const auto& cols = form().columns(s.id);
        // Two caption columns plus at least one value column.
        ASSERT_GE(cols.size(), 3u);
        for (std::size_t i = 0; i < cols.size(); ++i) {
            // num is 1-based and equals the column's position; the first two columns are captions
            // and every later column is a value column.
            EXPECT_EQ(cols[i].num, static_cast<int>(i) + 1);
            EXPECT_EQ(cols[i].type, i < 2 ? form::ColumnType::Caption : form::ColumnType::Value) << cols[i].field;
        }
        EXPECT_EQ(cols[0].field, "ID_ROW_NAME");
        EXPECT_EQ(cols[0].alignment, form::Align::Left);
        // Designed pages show the row number through the display field; built pages use the raw
        // row id.
        EXPECT_EQ(cols[1].field, isFixed(s.id) ? "ID_ROW_NUM_Display" : "ID_ROW");
        EXPECT_EQ(cols[1].name, "№ строки|2");
        EXPECT_EQ(cols[1].width, 45);
        EXPECT_EQ(cols[1].alignment, form::Align::Center);
        if (isFixed(s.id)) {
            EXPECT_EQ(cols[0].width, 250);
            // Sections 12 and 13 carry a blank caption title; the other designed pages name their
            // indicators.
            EXPECT_EQ(cols[0].name, s.id == 12 || s.id == 13 ? " |1" : "Наименование показателей|1");
        }
    }
    // gtest evaluates the streamed message only on failure, so front() is reached only when
    // problems() is not empty.
    EXPECT_TRUE(form().problems().empty()) << form().problems().front();
}

TEST_F(FormData, ValueColumnTitlesEndInTheirNumberAndNeighboursSpellSharedLevelsAlike) {
    for (const auto& s : form().sections()) {
        SCOPED_TRACE("section " + std::to_string(s.id));
        const auto values = valueColumns(s.id);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto& c = *values[i];
            // The column number is taken from the field name. Because this is an ASSERT, one
            // unparsable field ends the whole test, not just this column.
            const int number = form::valueColumnNumber(c.field);
            ASSERT_GE(number, form::kFirstValueColumn) << c.field;
            const auto parts = levels(c.name);
            // The lowest level of a title is the column's own number; GR4's "Подано заявлений|4"
            // must end in "4".
            EXPECT_EQ(parts.back(), std::to_string(number)) << c.name;
            EXPECT_EQ(c.alignment, form::Align::Right) << c.field;
            EXPECT_EQ(c.displayFormat, "0") << c.field;
            EXPECT_EQ(c.editFormat, "0") << c.field;
            // The width range 60 to 135 covers every width listed for the designed pages below.
            EXPECT_GE(c.width, 60) << c.field;
            EXPECT_LE(c.width, 135) << c.field;
            // The first value column has no left neighbour to compare against.
            if (i == 0) continue;
            // An upper level that reads the same but for blanks or case is a
            // typo that keeps the grid from joining the two titles.
            const auto left = levels(values[i - 1]->name);
            // Removes every space and nothing else: "1 курс " and "1 курс" both become "1курс".
            auto fold = [](std::string t) {
                std::string r;
                for (char ch : t)
                    if (ch != ' ') r += ch;
                return r;
            };
            // Compared only when both titles have an upper level and that level differs; identical
            // levels, such as the shared level of GR6 and GR7 in section 3, join and are skipped.
            // Levels that differ only by blanks fail.
            if (left.size() > 1 && parts.size() > 1 && left[0] != parts[0]) {
                EXPECT_NE(fold(left[0]), fold(parts[0])) << values[i - 1]->name << " / " << c.name;
            }
        }
    }
}

TEST_F(FormData, DesignedPagesCarryExactlyTheirColumns) {
    struct Expected {
        int section;
        const char* field;
        const char* title;
        int width;
    };
    // Listed section by section in the order 3, 4, 5, 12, 13, and within a section in column
    // order, which is the order the loop below walks.
    const Expected expected[] = {
        {3, "GR4", "Подано заявлений|4", 70},
        {3, "GR5", "Принято* (сумма гр. 6-7; 8-11)|5", 70},
        {3, "GR6", "в том числе на уровень подготовки|базовый|6", 80},
        {3, "GR7", "в том числе на уровень подготовки|углубленный |7", 80},
        {3, "GR8", "в том числе за счет средств|федерального бюджета|8", 80},
        {3, "GR9", "в том числе за счет средств|бюджета субъекта Российской Федерации|9", 80},
        {3, "GR10", "в том числе за счет средств|местного бюджета|10", 80},
        {3, "GR11", "в том числе за счет средств|с полным возмещением стоимости обучения|11", 80},
        {4, "GR4", "Численность студентов по курсам|1 курс |4", 80},
        {4, "GR5", "Численность студентов по курсам|2 курс |5", 80},
        {4, "GR6", "Итого студентов на 1-2 курсах (сумма гр. 4-5; 7-8)|6", 80},
        {4, "GR7", "в том числе на уровне подготовки|базовом|7", 80},
        {4, "GR8", "в том числе на уровне подготовки|углубленном|8", 80},
        {4, "GR9", "Из них обучаются за счет средств (из гр.6)|федерального бюджета|9", 80},
        {4, "GR10", "Из них обучаются за счет средств (из гр.6)|с полным возмещением стоимости обучения|10", 80},
        {4, "GR11", "Из них (из гр.6) женщины|11", 80},
        {5, "GR4", "Численность студентов по курсам|3 курс|4", 60},
        {5, "GR5", "Численность студентов по курсам|4 курс|5", 60},
        {5, "GR6", "Численность студентов по курсам|5 курс|6", 60},
        {5, "GR7", "Численность студентов по курсам|6 курс|7", 60},
        {5, "GR8", "Итого обучается на 3-6 курсах (сумма гр. 4-7; 9-10)|8", 72},
        {5, "GR9", "в том числе на уровне подготовки|базовом|9", 80},
        {5, "GR10", "в том числе на уровне подготовки|углубленном|10", 80},
        {5, "GR11", "Из них обучаются за счет средств (из гр.8)|федерального бюджета|11", 80},
        {5, "GR12", "Из них обучаются за счет средств (из гр.8)|с полным возмещением стоимости обучения|12", 76},
        {5, "GR13", "Из них (из гр. 8) женщины|13", 80},
        {5, "GR14", "Численность студентов на всех курсах|14", 90},
        {5, "GR15",
         "Выпуск фактический с 01.10.2011 г. по 30.09.2012 г. с дипломом о среднем профессиональном "
         "образовании|базового уровня|15",
         105},
        {5, "GR16",
         "Выпуск фактический с 01.10.2011 г. по 30.09.2012 г. с дипломом о среднем профессиональном "
         "образовании|повышенного уровня|16",
         105},
        {5, "GR17", "Выпуск фактический - итого (сумма гр.15-16)|17", 80},
        {5, "GR18", "Из него за счет средств (из гр.17)|федерального бюджета|18", 80},
        {5, "GR19", "Из него за счет средств (из гр.17)|обучались с полным возмещением стоимости обучения|19", 118},
        {5, "GR20", "Выпуск ожидаемый с 01.10.2012 г. по 30.09.2013 г. (сумма гр. 21-24)|20", 98},
        {5, "GR21", "Из него (из гр. 20) за счет средств:|федерального бюджета|21", 90},
        {5, "GR22", "Из него (из гр. 20) за счет средств:|бюджета субъекта Российской Федерации|22", 80},
        {5, "GR23", "Из него (из гр. 20) за счет средств:|местного бюджета|23", 80},
        {5, "GR24", "Из него (из гр. 20) за счет средств:|с полным возмещением стоимости обучения|24", 80},
        {12, "GR4",
         "Выпуск по очной форме обучения (кроме обучавшихся с полным возмещением стоимости обучения)|Всего (сумма "
         "граф 7, 9, 12, 14, 15)|4",
         100},
        {12, "GR5",
         "Выпуск по очной форме обучения (кроме обучавшихся с полным возмещением стоимости обучения)|из них (из "
         "гр.4):|женщин|5",
         90},
        {12, "GR6",
         "Выпуск по очной форме обучения (кроме обучавшихся с полным возмещением стоимости обучения)|из них (из "
         "гр.4):|в рамках целевой подготовки|6",
         96},
        {12, "GR7", "Получили направление на работу|Всего|7", 100},
        {12, "GR8",
         "Получили направление на работу|из них в соответствии с заключенными контрактами в рамках целевой "
         "подготовки|8",
         90},
        {12, "GR9", "Не получили направление на работу|Всего|9", 62},
        {12, "GR10", "Не получили направление на работу|из них (из гр. 9):|женщин|10", 72},
        {12, "GR11", "Не получили направление на работу|из них (из гр. 9):|из-за отсутствия заявок|11", 90},
        {12, "GR12", "Предоставлено право свободного трудоустройства по желанию выпускника|всего|12", 85},
        {12, "GR13",
         "Предоставлено право свободного трудоустройства по желанию выпускника|из них из-за несогласия выпускника "
         "с предложенными условиями контракта работодателя|13",
         135},
        {12, "GR14", "Продолжают обучение на следующем уровне по очной форме обучения|14", 90},
        {12, "GR15", "Призваны в ряды Вооруженных Сил|15", 90},
        {13, "GR4", "Принято|всего|4", 60},
        {13, "GR5", "Принято|из них с полным возмещением затрат на обучение|5", 90},
        {13, "GR6", "Численность студентов|всего|6", 70},
        {13, "GR7", "Численность студентов|из них с полным возмещением стоимости обучения|7", 90},
        {13, "GR8", "Выпуск|всего|8", 60},
        {13, "GR9", "Выпуск|из них с полным возмещением стоимости обучения|9", 90},
    };
    // A single index through the whole table, so one column too many or too few shifts every later
    // comparison and shows up as a section or field mismatch.
    std::size_t next = 0;
    for (int section : {3, 4, 5, 12, 13}) {
        SCOPED_TRACE("section " + std::to_string(section));
        for (const auto* c : valueColumns(section)) {
            // Stops before reading past the table when the form has more value columns than are
            // listed.
            ASSERT_LT(next, std::size(expected));
            const auto& e = expected[next++];
            // Fails where one section's columns run into the entries of the next.
            EXPECT_EQ(e.section, section) << c->field;
            EXPECT_EQ(c->field, e.field);
            EXPECT_EQ(c->name, e.title);
            EXPECT_EQ(c->width, e.width) << c->field;
        }
    }
    // Every entry must have been consumed, so a form with fewer columns than listed also fails.
    EXPECT_EQ(next, std::size(expected));
}

TEST_F(FormData, RowsAreNumberedFromOneAndAppendixRowsFollowTheMainTable) {
    for (const auto& s : form().sections()) {
        SCOPED_TRACE("section " + std::to_string(s.id));
        const auto& rows = form().rows(s.id);
        // Zero means none seen yet; row numbers start at 1, so zero can never be a real row.
        int lastMain = 0;
        int firstAppendix = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& r = rows[i];
            // Rows are numbered 1, 2, 3 and so on, each equal to its position.
            EXPECT_EQ(r.rowNum, static_cast<int>(i) + 1);
            // The shown number is the zero-padded row number: row 7 is "07".
            EXPECT_EQ(r.display, twoDigits(r.rowNum));
            EXPECT_FALSE(r.name.empty());
            EXPECT_FALSE(r.tabName.empty());
            // typeRow is limited to 1 through 4; the locked-cells test treats 1 as a total row.
            EXPECT_GE(r.typeRow, 1);
            EXPECT_LE(r.typeRow, 4);
            if (r.part == form::RowPart::Main) {
                // Once an appendix row has appeared, a later main row fails; main rows therefore
                // form one leading block.
                EXPECT_EQ(firstAppendix, 0) << "main row " << r.rowNum << " after an appendix row";
                lastMain = r.rowNum;
            } else if (firstAppendix == 0) {
                firstAppendix = r.rowNum;
            }
        }
        // Both accessors must report 0 when the section has no rows of that part.
        EXPECT_EQ(form().maxMainRow(s.id), lastMain);
        EXPECT_EQ(form().minAppendixRow(s.id), firstAppendix);
        // An appendix part has rows, a heading and columns, or none of them.
        EXPECT_EQ(firstAppendix != 0, s.appendix.has_value());
        EXPECT_EQ(firstAppendix != 0, !form().appendixColumns(s.id).empty());
    }
    // Section 5 has 9 rows: rows 1 to 4 are main and rows 5 to 9 form the appendix.
    EXPECT_EQ(form().minAppendixRow(5), 5);
    EXPECT_EQ(form().maxMainRow(5), 4);
    ASSERT_TRUE(form().section(5)->appendix.has_value());
    EXPECT_EQ(form().section(5)->appendix->type, form::SectionType::Designed);
    EXPECT_EQ(form().section(5)->appendix->okei, "Код по ОКЕИ: человек-792");
    // At least one built page has an appendix grid of its own.
    bool builtAppendix = false;
    // Set when any non-designed section has an appendix of the Built type.
    for (const auto& s : form().sections())
        builtAppendix |= !s.designed() && s.appendix && s.appendix->type == form::SectionType::Built;
    EXPECT_TRUE(builtAppendix);
}

TEST_F(FormData, AppendixColumnsOfSection213) {
    // Section 5's appendix grid is two caption columns and one value column.
    const auto& cols = form().appendixColumns(5);
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_EQ(cols[0].field, "ID_ROW_NAME");
    EXPECT_EQ(cols[0].name, " |1");
    EXPECT_EQ(cols[0].width, 419);
    EXPECT_EQ(cols[1].field, "ID_ROW_NUM_Display");
    EXPECT_EQ(cols[1].width, 45);
    EXPECT_EQ(cols[2].field, "GR4");
    EXPECT_EQ(cols[2].name, " | ");
    EXPECT_EQ(cols[2].type, form::ColumnType::Value);
    // A built appendix shows value columns of its own section's main grid.
    for (const auto& s : form().sections()) {
        // Only built pages with an appendix are checked; designed appendices, like section 5's,
        // have their own columns.
        if (s.designed() || !s.appendix) continue;
        SCOPED_TRACE("section " + std::to_string(s.id));
        std::set<std::string> mainFields;
        // The field names of the main grid's value columns, to look appendix fields up in.
        for (const auto* c : valueColumns(s.id)) mainFields.insert(c->field);
        for (const auto& c : form().appendixColumns(s.id))
            if (c.type == form::ColumnType::Value) {
                // A nonzero count means the appendix value field also appears in the main grid.
                EXPECT_TRUE(mainFields.count(c.field)) << c.field;
            }
    }
}

TEST_F(FormData, LockedCellsLieOnValueCellsAndXNeverOnATotal) {
    std::size_t count = 0;
    for (const auto& s : form().sections()) {
        SCOPED_TRACE("section " + std::to_string(s.id));
        // Each entry names a cell by row number and 1-based column number.
        const auto& cells = form().readOnlyCells(s.id);
        const auto& cols = form().columns(s.id);
        for (const auto& cell : cells) {
            // Looks the row up by its number, giving null when no such row exists.
            const auto* row = form().row(s.id, cell.row);
            ASSERT_NE(row, nullptr) << "row " << cell.row;
            EXPECT_EQ(row->part, form::RowPart::Main) << "row " << cell.row;
            ASSERT_GE(cell.col, 1);
            // Column bounds are asserted before cols[col - 1] is read, so an out-of-range column
            // stops the test instead of indexing past the end.
            ASSERT_LE(cell.col, static_cast<int>(cols.size())) << "row " << cell.row;
            EXPECT_EQ(cols[static_cast<std::size_t>(cell.col - 1)].type, form::ColumnType::Value) << "column " << cell.col;
            // A figure the form does not ask for is never part of a total row;
            // computed values are shown only on the designed pages.
            if (!cell.showValue && !cell.specialityRows) {
                EXPECT_NE(row->typeRow, 1) << "a total row is never closed: row " << cell.row;
            }
            // Either flag may appear only on a designed page.
            if (cell.showValue || cell.specialityRows) {
                EXPECT_TRUE(s.designed());
            }
        }
        count += cells.size();
    }
    // The sum over all sections must be nonzero, so lists that are empty everywhere also fail.
    EXPECT_GT(count, 0u);
    EXPECT_FALSE(form().readOnlyCells(14).empty());  // age and sex
}

TEST_F(FormData, SectionsKnowTheirFormsOfStudyAndDesignedPagesTheirInnerPages) {
    // The four study form codes a section may take.
    const std::vector<int> all = {1, 3, 5, 7};
    for (const auto& s : form().sections()) {
        SCOPED_TRACE("section " + std::to_string(s.id));
        std::vector<int> forms;
        for (const auto& f : s.studyForms) forms.push_back(f.vo);
        // Sections 1, 2 and those from 15 up take no study form, sections 8, 9 and 12 take only
        // form 1, and every other section takes all four; section 3, for example, expects {1, 3,
        // 5, 7}.
        const std::vector<int> expected = s.id <= 2 || s.id >= 15                 ? std::vector<int>{}
                                          : s.id == 8 || s.id == 9 || s.id == 12 ? std::vector<int>{1}
                                                                                 : all;
        EXPECT_EQ(forms, expected);
        // A section that lists no study forms is the one that accepts 0 as its form.
        EXPECT_EQ(s.takesStudyForm(0), forms.empty());
        // A designed page: speciality pages with a dictionary, then the totals.
        EXPECT_EQ(s.designed(), !s.innerPages.empty());
        EXPECT_EQ(s.designed(), s.specialityColumn.has_value());
        if (!s.designed()) continue;
        ASSERT_NE(s.totalsPage(), nullptr);
        // The totals page must be the last inner page, and it is captioned with the section's
        // name.
        EXPECT_EQ(s.totalsPage(), &s.innerPages.back());
        EXPECT_EQ(s.totalsPage()->rowCaption, s.name);
        for (const auto& p : s.innerPages) {
            if (p.isTotals()) continue;
            EXPECT_FALSE(p.dictionary.empty());
            // rfind at position 0 acts as a starts-with test: a page for row 3 must begin with
            // "Стр.03. ".
            EXPECT_EQ(p.rowCaption.rfind("Стр.0" + std::to_string(p.row) + ". ", 0), 0u) << p.rowCaption;
            // Looking up the page by its row must return this very object, not a copy.
            EXPECT_EQ(s.pageOfRow(p.row), &p);
        }
    }
    // The trailing blank in section 3's study form item is part of the expected value.
    EXPECT_EQ(form().section(3)->studyForms.front().item, "Очная ");
    EXPECT_EQ(form().section(12)->studyForms.front().item, "Очная");
    EXPECT_EQ(form().section(13)->heading(), "2.9. Распределение численности студентов, приема и выпуска по гражданству");
    EXPECT_EQ(form().voLabel(1), ". Очная форма обучения");
    EXPECT_EQ(form().voLabel(7), ". Экстернат");
    EXPECT_EQ(form().sectionNumber(14), "2.10");
}

TEST_F(FormData, DictionariesAreFilled) {
    // Appends the table or view name to a count query, so each call counts every row of it.
    auto count = [&](const char* query) { return db().scalarInt(std::string("SELECT count(*) FROM ") + query, -1); };
    EXPECT_EQ(count("Q_Republic_Str_2"), 16);
    EXPECT_EQ(count("Q_Republic_Str_4"), 16);
    EXPECT_GE(count("Q_Republic_Str_5"), 150);

    // Codes unique within one dictionary, names never empty; specialities have six digits.
    for (int type : {1, 2, 3, 4}) {
        SCOPED_TRACE("DIC_TYPE " + std::to_string(type));
        // count(*) counts every row, but count(DISTINCT KOD) counts only distinct non-null codes,
        // so a repeated or null code makes the difference nonzero.
        EXPECT_EQ(db().scalarInt("SELECT count(*) - count(DISTINCT KOD) FROM T_DICTIONARY WHERE DIC_TYPE = ?1", -1,
                                 type),
                  0);
        EXPECT_EQ(db().scalarInt("SELECT count(*) FROM T_DICTIONARY WHERE DIC_TYPE = ?1 AND NAME = ''", -1, type), 0);
    }
    // GLOB with six digit classes accepts exactly six ASCII digits, so "60109" or "060109a" fails.
    for (int type : {1, 2})
        EXPECT_EQ(db().scalarInt("SELECT count(*) FROM T_DICTIONARY WHERE DIC_TYPE = ?1 AND KOD NOT GLOB "
                                 "'[0-9][0-9][0-9][0-9][0-9][0-9]'",
                                 -1, type),
                  0);
    // A state's id is 300000 + its three-digit code, whichever list holds it.
    EXPECT_EQ(db().scalarInt("SELECT count(*) FROM T_DICTIONARY WHERE DIC_TYPE IN (3, 4) AND "
                             "(KOD NOT GLOB '[0-9][0-9][0-9]' OR ID_DIC <> 300000 + CAST(KOD AS INTEGER))",
                             -1),
              0);
    // Both codes must be present in the list behind Q_Republic_Str_2.
    EXPECT_EQ(db().scalarInt("SELECT count(*) FROM Q_Republic_Str_2 WHERE KOD IN ('895', '896')", -1), 2);
    // Code 643 must appear in neither state list, types 3 or 4.
    EXPECT_EQ(db().scalarInt("SELECT count(*) FROM T_DICTIONARY WHERE DIC_TYPE IN (3, 4) AND KOD = '643'", -1), 0);
    // The two state lists share no code.
    EXPECT_EQ(db().scalarInt("SELECT count(*) FROM Q_Republic_Str_5 WHERE KOD IN "
                             "(SELECT KOD FROM Q_Republic_Str_2)",
                             -1),
              0);
    // Entries as the lists and the classifier of countries name them.
    const std::pair<const char*, const char*> named[] = {
        {"Q_DIC_OKSO", "060109 Сестринское дело"},
        {"Q_DIC_OKSO", "190604 Техническое обслуживание и ремонт автомобильного транспорта"},
        {"Q_DIC_FGOS", "190631 Техническое обслуживание и ремонт автомобильного транспорта"},
        {"Q_Republic_Str_2", "498 Молдова, Республика"},
        {"Q_Republic_Str_5", "410 Корея, Республика"},
    };
    // KOD_NAME joins code and name with a blank, as in "060109 Сестринское дело", and each must
    // occur exactly once.
    for (const auto& [query, kodName] : named)
        EXPECT_EQ(db().scalarInt(std::string("SELECT count(*) FROM ") + query + " WHERE KOD_NAME = ?1", -1, kodName), 1)
            << query << ": " << kodName;

    // TER codes are counted as distinct values, so regions that share a code count once.
    EXPECT_EQ(db().scalarInt("SELECT count(DISTINCT TER) FROM T_REGION", -1), 83);
    EXPECT_EQ(db().scalarInt("SELECT count(*) FROM T_REGION WHERE TER IN ('45', '40')", -1), 2);
    EXPECT_GE(db().scalarInt("SELECT count(*) FROM T_TITUL_TYPE", -1), 3);
}

// The speciality dictionaries are the bundled lists entry for entry, and an
// id is the list's prefix and the code: 1000000 + code in the list of
// specialities, 2000000 + code in OKSO. Output files carry these ids.
TEST_F(FormData, SpecialityDictionariesAreTheBundledListsWithIdsFromTheirCodes) {
    // type is the list's DIC_TYPE and the millions prefix of its ids; file is the bundled list it
    // must match.
    struct List {
        int type;
        const char* query;
        const char* file;
    };
    for (const List& list : {List{1, "Q_DIC_FGOS", "specialities_spo_list_2009.tsv"},
                             List{2, "Q_DIC_OKSO", "specialities_okso_spo.tsv"}}) {
        SCOPED_TRACE(list.file);
        // The lists are read from the dictionaries folder under the data directory set at build
        // time.
        std::ifstream in(std::filesystem::path(KMT3_DATA_DIR) / "dictionaries" / list.file);
        ASSERT_TRUE(in);
        std::string line;
        // The first line is the header and is not counted as an entry.
        std::getline(in, line);
        EXPECT_EQ(line, "code\tname\tsources");
        std::map<std::string, std::string> bundled;
        std::size_t lines = 0;
        while (std::getline(in, line)) {
            ++lines;
            const auto tab = line.find('\t');
            // The code is the text before the first tab and the name the text up to the second
            // tab; the sources column is dropped. A repeated code overwrites the earlier entry, so
            // the map shrinks and the size check below catches it.
            bundled[line.substr(0, tab)] = line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1);
        }
        std::map<std::string, std::string> stored;
        auto st = db().prepare(std::string("SELECT ID_DIC, KOD, Name FROM ") + list.query);
        while (st.step()) {
            const std::string kod = st.getText(1);
            // For example, type 2 with code "060109" gives stoi 60109 and the id 2060109; the
            // leading zero does not survive the conversion.
            EXPECT_EQ(st.getInt64(0), list.type * 1000000 + std::stoi(kod)) << kod;
            // emplace returns false for a code already present, so a code stored twice is reported
            // by name.
            EXPECT_TRUE(stored.emplace(kod, st.getText(2)).second) << "code twice: " << kod;
        }
        // Equal sizes mean the file has no repeated codes and the database holds exactly as many
        // entries.
        EXPECT_EQ(bundled.size(), lines);
        EXPECT_EQ(stored.size(), lines);
        // With equal sizes, finding every bundled code with its exact name makes the two lists
        // match one to one.
        for (const auto& [kod, name] : bundled) {
            const auto it = stored.find(kod);
            EXPECT_TRUE(it != stored.end() && it->second == name) << "not as listed: " << kod << " " << name;
        }
    }
}
