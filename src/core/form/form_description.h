#pragma once

#include "core/db/database.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kmt3::form {

// T_SECTION.ID_TYPE: how the section's page comes to be.
enum class SectionType {
    Designed = 1,  // designed into the main window: inner pages of speciality rows and totals
    Built = 2,     // built at run time from this description
};

// T_Form_Col.ID_Type_Col.
enum class ColumnType {
    Caption = 1,  // row name or number: read-only, frozen up to it
    Value = 2,    // a value column GR3 … GR28
};

// T_Form_Row.SECTION_TYPE: the table a row belongs to.
enum class RowPart {
    Main = 1,
    Appendix = 2,
};

struct AppendixInfo {
    SectionType type = SectionType::Designed;  // Built: the built page has an appendix grid
    std::string caption;  // heading of the appendix part
    std::string okei;     // unit-of-measure line
};

// A form of study a section is filled in for, with the caption of its radio
// button.
struct StudyForm {
    int vo = 0;
    std::string item;
};

// An inner page of a designed section: the speciality rows of one row, or the
// total rows.
struct InnerPage {
    int index = 0;
    std::string caption;              // tab caption
    int row = 0;                      // whose speciality rows it shows; 0 on the totals page
    std::string rowCaption;           // first of the two lines above the grid
    std::string dictionary;           // stored query of the classifier
    std::string classifierCaption;    // caption of the classifier window
    std::string classifierNameTitle;  // title of its name column

    bool isTotals() const { return row == 0; }
};

// The first column of a designed section's speciality grids: the dictionary
// entry of the row.
struct SpecialityColumn {
    std::string title;
    int width = 0;
    bool frozen = false;
};

struct SectionInfo {
    int id = 0;
    SectionType type = SectionType::Built;
    std::string name;       // tab caption ("Раздел 2.1.1")
    std::string nameShort;  // the section's number ("2.1.1")
    std::string caption;    // title
    std::optional<AppendixInfo> appendix;
    std::vector<StudyForm> studyForms;  // empty: not split by form of study (ID_VO 0)
    std::vector<InnerPage> innerPages;  // designed sections only, in tab order
    std::optional<SpecialityColumn> specialityColumn;

    std::string heading() const { return nameShort + ". " + caption; }
    bool designed() const { return type == SectionType::Designed; }
    // True when figures of this form of study belong to the section.
    bool takesStudyForm(int vo) const;
    // The page that shows the speciality rows of a row; nullptr when the row
    // has none.
    const InnerPage* pageOfRow(int row) const;
    // The page of total rows; nullptr for a built section.
    const InnerPage* totalsPage() const;
    const InnerPage* innerPage(int index) const;
};

struct FormRow {
    int rowNum = 0;           // = T_DATA.ID_ROW
    std::string display;      // "01", "02", …
    std::string name;         // NAME_ROW
    std::string tabName;      // NAME_TAB_ROW, as the grids show it
    int typeRow = 0;          // ID_TYPE_ROW, carried as it is
    RowPart part = RowPart::Main;
};

enum class Align { Default, Left, Center, Right };

struct FormColumn {
    int num = 0;              // 1-based position in the grid
    ColumnType type = ColumnType::Value;
    std::string name;         // title, levels separated by "|"
    int width = 0;
    std::string field;
    Align alignment = Align::Default;
    std::string displayFormat;
    std::string editFormat;
};

// A cell that may not be typed into (T_Cell_ReadOnly).
struct CellRef {
    int row = 0;                  // T_DATA.ID_ROW
    int col = 0;                  // the column's ID_COLUMN_NUM
    bool showValue = false;       // a computed value on a shaded face; else "X"
    bool specialityRows = false;  // every speciality row of `row`, not its total row
    bool operator==(const CellRef&) const = default;
};

// The description of the form kept in the database: sections, their forms of
// study and pages, rows, columns and locked cells.
class FormDescription {
public:
    static FormDescription load(const db::Database& db, int formId);

    const std::string& okud() const { return okud_; }
    int year() const { return year_; }

    const std::vector<SectionInfo>& sections() const { return sections_; }
    const SectionInfo* section(int id) const;
    // The section's number on the form ("2.1.1"); empty when unknown.
    std::string sectionNumber(int id) const;
    // What the information panel shows after a page caption for a form of
    // study (". Очная форма обучения"); empty for an unknown code.
    std::string voLabel(int vo) const;

    const std::vector<FormRow>& rows(int section) const;
    const std::vector<FormColumn>& columns(int section) const;
    const std::vector<FormColumn>& appendixColumns(int section) const;
    const std::vector<CellRef>& readOnlyCells(int section) const;
    // The locked cell at a total row (or, with specialityRow, at a speciality
    // row of that row) and column number; nullptr when the cell takes typing.
    const CellRef* lockedCell(int section, int row, int col, bool specialityRow) const;

    // Largest row number of the main table (0 when it has none) and smallest
    // of the appendix part (0 when there is none).
    int maxMainRow(int section) const;
    int minAppendixRow(int section) const;
    const FormRow* row(int section, int rowNum) const;

    // Problems a reader of the description must hear of once: columns whose
    // field is neither a value field nor a caption field.
    std::vector<std::string> problems() const;

private:
    std::string okud_;
    int year_ = 0;
    std::vector<SectionInfo> sections_;
    std::map<int, std::string> voLabels_;
    std::map<int, std::vector<FormRow>> rows_;
    std::map<int, std::vector<FormColumn>> columns_;
    std::map<int, std::vector<FormColumn>> appendixColumns_;
    std::map<int, std::vector<CellRef>> readOnly_;
};

}  // namespace kmt3::form
