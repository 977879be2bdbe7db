#pragma once

#include "core/form/codes.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kmt3::checks {

// The operator of a control ratio and its text in the values text.
enum class Op { Eq, Le, Ge };

inline std::string_view opText(Op op) {
    switch (op) {
    case Op::Eq: return " = ";
    case Op::Le: return " <= ";
    case Op::Ge: return " >= ";
    }
    return " = ";
}

// A cell of a total row: section, row and column (GRn) of the form.
struct Cell {
    int section = 0;
    int row = 0;
    int column = 0;
};

// The forms of study a table of ratios is evaluated for, in this order.
using StudyForms = std::span<const int>;
inline constexpr std::array<int, 1> kNoSplit = {0};
inline constexpr std::array<int, 1> kFullTimeOnly = {1};

// ---------------------------------------------------------------------------
// Ratios within one section (sections 1.2, 2.x and 3.x).

enum class SectionRatioKind {
    WithinRow,     // GRa op GRb (+ GRc …), repeated for each row of a range
    WithinColumn,  // row a op row b (+ row c …), repeated for each column of a range
    FixedCell,     // one cell <= one cell, not repeated
    CrossCell,     // cell a + cell b = cell c, each rounded before the addition
};

struct SectionRatio {
    SectionRatioKind kind = SectionRatioKind::WithinRow;
    int first = 0;           // the range: rows (within-row) or columns (within-column)
    int last = 0;
    int left = 0;            // the left column (within-row) or row (within-column)
    Op op = Op::Eq;
    std::vector<int> right;  // the right columns or rows; more than one make a sum
    Cell a, b, c;            // fixed-cell: a <= b; cross-cell: a + b = c
    std::string piece1;      // rule text: piece1 + number + piece2 + number,
    std::string piece2;      // or piece1 alone for a fixed text
};

// Row numbers in the rule text of a within-row ratio are two digits (01 …);
// column numbers of a within-column ratio are plain.
struct Rows { int first, last; };
struct Columns { int first, last; };

inline SectionRatio withinRow(Rows rows, int left, Op op, std::vector<int> right, std::string piece1,
                              std::string piece2) {
    return {SectionRatioKind::WithinRow, rows.first, rows.last, left, op, std::move(right), {}, {}, {},
            std::move(piece1), std::move(piece2)};
}

inline SectionRatio withinColumn(Columns columns, int left, Op op, std::vector<int> right, std::string piece1,
                                 std::string piece2) {
    return {SectionRatioKind::WithinColumn, columns.first, columns.last, left, op, std::move(right), {}, {}, {},
            std::move(piece1), std::move(piece2)};
}

inline SectionRatio fixedCell(Cell left, Cell right, std::string text) {
    return {SectionRatioKind::FixedCell, 0, 0, 0, Op::Le, {}, left, right, {}, std::move(text), {}};
}

inline SectionRatio crossCell(Cell a, Cell b, Cell c, std::string text) {
    return {SectionRatioKind::CrossCell, 0, 0, 0, Op::Eq, {}, a, b, c, std::move(text), {}};
}

struct SectionTable {
    int section = 0;  // ID_SECTION, also the check group
    StudyForms forms;
    std::vector<SectionRatio> ratios;
};

// ---------------------------------------------------------------------------
// Ratios across sections (check group 0).

// One operand: a column of a total row, or two columns of one row added or
// subtracted first (unrounded) to make one operand.
struct Operand {
    int section = 0;
    int row = 0;
    int column = 0;
    int sign2 = 0;    // +1 or -1 with column2, 0 for a single column
    int column2 = 0;
};

inline Operand gr(int section, int row, int column) { return {section, row, column, 0, 0}; }
inline Operand grPlus(int section, int row, int column, int column2) { return {section, row, column, +1, column2}; }
inline Operand grMinus(int section, int row, int column, int column2) { return {section, row, column, -1, column2}; }

enum class CrossShape {
    Equal,  // A = B
    Chain,  // A = B = C: one record when either equality fails
    Plus,   // A = B + C: B and C rounded separately, then added
};

struct CrossRatio {
    int no = 0;
    std::string name;  // the rule text
    Operand a;
    CrossShape shape = CrossShape::Equal;
    Operand b;
    Operand c;
};

struct CrossTable {
    StudyForms forms;
    std::vector<CrossRatio> ratios;
};

// ---------------------------------------------------------------------------
// Ratios between the columns of one speciality row.

struct SpecialityRatio {
    int no = 0;
    int left = 0;            // GRa
    Op op = Op::Eq;
    std::vector<int> right;  // GRb (+ GRc …)
    std::string piece1;      // rule text: piece1 + row + piece2 + row; both pieces
    std::string piece2;      // end in "0", so rows 1 … 9 read 01 … 09
};

struct SpecialityFamily {
    int section = 0;  // ID_SECTION, also the check group
    StudyForms forms;
    std::vector<SpecialityRatio> ratios;
};

}  // namespace kmt3::checks
