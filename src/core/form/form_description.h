#pragma once

#include "core/db/database.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kmt3::form {

struct AppendixInfo {
    int type = 0;
    std::string caption;  // heading of the appendix part
    std::string okei;     // unit-of-measure line
};

struct SectionInfo {
    int id = 0;
    int type = 0;  // 2: page built from this description
    std::string name;       // tab caption
    std::string nameShort;  // number part of the heading
    std::string caption;    // title part of the heading
    std::optional<AppendixInfo> appendix;

    std::string heading() const { return nameShort + ". " + caption; }
};

struct FormRow {
    int rowNum = 0;           // = T_DATA.ID_ROW
    std::string display;      // "01", "02", …
    std::string name;         // NAME_ROW
    std::string tabName;      // NAME_TAB_ROW, as the grids show it
    int typeRow = 0;
    int sectionType = 1;      // 1 main table, 2 appendix part
};

enum class Align { Default, Left, Center, Right };

struct FormColumn {
    int num = 0;              // 1-based position in the grid
    int typeCol = 0;          // 1 caption column, 2 value column
    std::string name;         // title, levels separated by "|"
    int width = 0;
    std::string field;
    Align alignment = Align::Default;
    std::string displayFormat;
    std::string editFormat;
};

struct CellRef {
    int row = 0;  // T_DATA.ID_ROW
    int col = 0;  // 1-based grid column
    bool operator==(const CellRef&) const = default;
};

// The description of the form kept in the database: sections, rows,
// columns and locked cells.
class FormDescription {
public:
    static FormDescription load(const db::Database& db, int formId);

    const std::vector<SectionInfo>& sections() const { return sections_; }
    const SectionInfo* section(int id) const;
    const std::vector<FormRow>& rows(int section) const;
    const std::vector<FormColumn>& columns(int section) const;
    const std::vector<FormColumn>& appendixColumns(int section) const;
    const std::vector<CellRef>& readOnlyCells(int section) const;

    // Largest row number of the main table (0 when it has none) and smallest
    // of the appendix part (0 when there is none).
    int maxMainRow(int section) const;
    int minAppendixRow(int section) const;
    const FormRow* row(int section, int rowNum) const;

    // Problems a reader of the description must hear of once: columns whose
    // field is neither a value field nor a caption field.
    std::vector<std::string> problems() const;

private:
    std::vector<SectionInfo> sections_;
    std::map<int, std::vector<FormRow>> rows_;
    std::map<int, std::vector<FormColumn>> columns_;
    std::map<int, std::vector<FormColumn>> appendixColumns_;
    std::map<int, std::vector<CellRef>> readOnly_;
};

}  // namespace kmt3::form
