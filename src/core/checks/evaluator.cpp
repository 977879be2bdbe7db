#include "core/checks/evaluator.h"

#include "core/checks/cross_section_ratios.h"
#include "core/checks/rounding.h"
#include "core/checks/section_ratios.h"
#include "core/checks/speciality_ratios.h"
#include "core/form/codes.h"

#include <optional>
#include <string>

namespace kmt3::checks {

namespace {

constexpr int kFirstGroup = 0;
constexpr int kLastGroup = form::kSectionCount;

bool compare(Op op, long double left, long double right) {
    switch (op) {
    case Op::Eq: return left == right;
    case Op::Le: return left <= right;
    case Op::Ge: return left >= right;
    }
    return false;
}

// Whether a relation holds between two operands, each rounded to tenths.
// Rounding keeps order and equality, so a relation that holds between the
// values as they are holds between them rounded: only one that fails is
// rounded and compared again.
bool holds(Op op, long double left, long double right) {
    return compare(op, left, right) || compare(op, roundTenths(left), roundTenths(right));
}

// The text of a value in a values text.
std::string valueText(long double value) { return wholeNumberText(value); }

// A row number as two digits: "01" … "09", then "10", "11" …
std::string twoDigits(int row) { return (row >= 0 && row < 10 ? "0" : "") + std::to_string(row); }

ProtocolRecord::Cell at(const Cell& c) { return {c.section, c.row, c.column}; }
ProtocolRecord::Cell at(const Operand& o) { return {o.section, o.row, o.column}; }

using Cells = std::vector<ProtocolRecord::Cell>;

// The cells of one operand: one column, or the two of a same-row sum.
void addCells(Cells& cells, const Operand& o) {
    cells.push_back(at(o));
    if (o.sign2 != 0) cells.push_back({o.section, o.row, o.column2});
}

// The columns of one row that a ratio between its columns reads.
Cells rowCells(int section, int row, int left, const std::vector<int>& right) {
    Cells cells{{section, row, left}};
    for (const int c : right) cells.push_back({section, row, c});
    return cells;
}

// Everything one evaluation needs to append a record.
struct Sink {
    int id;
    int formId;
    Protocol& out;

    void add(int vo, int section, int strk, int dicVal, std::string name, std::string err,
             ProtocolRecord::Cell cell, Cells cells) const {
        out.push_back({id, formId, vo, section, strk, dicVal, std::move(name), std::move(err), cell, std::move(cells)});
    }
};

// ---------------------------------------------------------------------------
// Within one section.

// GRa op GRb (+ GRc …) between the columns of one row: nothing when it
// holds, else its values text (the addends joined by "+").
std::optional<std::string> rowRelation(int leftColumn, Op op, const std::vector<int>& rightColumns,
                                       const CheckRow& row) {
    const long double left = row.value(leftColumn);
    long double sum = 0;
    for (const int c : rightColumns) sum += row.value(c);
    if (holds(op, left, sum)) return std::nullopt;
    std::string right;
    for (const int c : rightColumns) right += (right.empty() ? "" : "+") + valueText(row.value(c));
    return valueText(left) + std::string(opText(op)) + right;
}

// A within-row ratio on one row, which exists.
void withinRow(const SectionRatio& r, const CheckRow& row, int vo, int section, const Sink& sink) {
    if (auto err = rowRelation(r.left, r.op, r.right, row)) {
        const std::string nn = twoDigits(row.row);
        sink.add(vo, section, row.row, 0, r.piece1 + nn + r.piece2 + nn, std::move(*err), {section, row.row, r.left},
                 rowCells(section, row.row, r.left, r.right));
    }
}

// The rows a within-column ratio reads, looked up once per form of study.
struct ColumnRows {
    const CheckRow* left = nullptr;
    std::vector<const CheckRow*> right;
};

ColumnRows columnRows(const CheckData& data, const SectionRatio& r, int vo, int section) {
    ColumnRows rows{data.find(vo, section, r.left), {}};
    for (const int row : r.right) rows.right.push_back(data.find(vo, section, row));
    return rows;
}

// Row a op row b (+ row c …) in column `column`. A missing row counts as 0:
// with an empty text on either side, as "+0" inside a sum.
void withinColumn(const SectionRatio& r, const ColumnRows& rows, int column, int vo, int section,
                  const Sink& sink) {
    const long double left = rows.left ? rows.left->value(column) : 0.0;
    long double right = 0;
    for (const CheckRow* row : rows.right)
        if (row) right += row->value(column);
    if (holds(r.op, left, right)) return;

    const std::string leftText = rows.left ? valueText(left) : std::string();
    std::string rightText;
    if (rows.right.size() == 1) {
        if (rows.right[0]) rightText = valueText(rows.right[0]->value(column));
    } else {
        for (const CheckRow* row : rows.right) rightText += row ? "+" + valueText(row->value(column)) : std::string("+0");
        if (!rightText.empty() && rightText[0] == '+') rightText.erase(0, 1);
    }
    const std::string c = std::to_string(column);
    Cells cells{{section, r.left, column}};
    for (const int row : r.right) cells.push_back({section, row, column});
    sink.add(vo, section, 0, 0, r.piece1 + c + r.piece2 + c, leftText + std::string(opText(r.op)) + rightText,
             {section, r.left, column}, std::move(cells));
}

// One cell <= another; a missing row gives 0 and an empty text.
void fixedCell(const CheckData& data, const SectionRatio& r, int vo, int section, const Sink& sink) {
    const CheckRow* a = data.find(vo, r.a.section, r.a.row);
    const CheckRow* b = data.find(vo, r.b.section, r.b.row);
    const long double left = a ? a->value(r.a.column) : 0.0;
    const long double right = b ? b->value(r.b.column) : 0.0;
    if (holds(Op::Le, left, right)) return;
    const std::string leftText = a ? valueText(left) : std::string();
    const std::string rightText = b ? valueText(right) : std::string();
    sink.add(vo, section, 0, 0, r.piece1, leftText + std::string(opText(Op::Le)) + rightText, at(r.a),
             {at(r.a), at(r.b)});
}

// a + b = c with each cell rounded before the addition; a missing cell is 0
// and shows as "0". Recorded as a ratio across sections.
void crossCell(const CheckData& data, const SectionRatio& r, int vo, const Sink& sink) {
    auto cell = [&](const Cell& c) -> long double {
        const CheckRow* row = data.find(vo, c.section, c.row);
        return row ? row->value(c.column) : 0.0;
    };
    const long double a = cell(r.a), b = cell(r.b), c = cell(r.c);
    if (roundTenths(a) + roundTenths(b) == roundTenths(c)) return;
    sink.add(vo, 0, 0, 0, r.piece1, valueText(a) + " + " + valueText(b) + " = " + valueText(c), at(r.a),
             {at(r.a), at(r.b), at(r.c)});
}

bool sameRange(const SectionRatio& a, const SectionRatio& b) {
    return a.kind == b.kind &&
           (a.kind == SectionRatioKind::WithinRow || a.kind == SectionRatioKind::WithinColumn) &&
           a.first == b.first && a.last == b.last;
}

// The ratios [begin, end) of one range, evaluated in one pass: for each row
// or column of the range, each ratio in table order.
void evaluatePass(const CheckData& data, const SectionTable& table, std::size_t begin, std::size_t end, int vo,
                  const Sink& sink) {
    const SectionRatio& first = table.ratios[begin];
    switch (first.kind) {
    case SectionRatioKind::WithinRow:
        for (int r = first.first; r <= first.last; ++r) {
            const CheckRow* row = data.find(vo, table.section, r);
            if (!row) continue;  // a missing row is not evaluated
            for (std::size_t i = begin; i < end; ++i) withinRow(table.ratios[i], *row, vo, table.section, sink);
        }
        break;
    case SectionRatioKind::WithinColumn: {
        std::vector<ColumnRows> rows;
        for (std::size_t i = begin; i < end; ++i) rows.push_back(columnRows(data, table.ratios[i], vo, table.section));
        for (int c = first.first; c <= first.last; ++c)
            for (std::size_t i = begin; i < end; ++i)
                withinColumn(table.ratios[i], rows[i - begin], c, vo, table.section, sink);
        break;
    }
    case SectionRatioKind::FixedCell:
        for (std::size_t i = begin; i < end; ++i) fixedCell(data, table.ratios[i], vo, table.section, sink);
        break;
    case SectionRatioKind::CrossCell:
        for (std::size_t i = begin; i < end; ++i) crossCell(data, table.ratios[i], vo, sink);
        break;
    }
}

void evaluateSection(const CheckData& data, const SectionTable& table, const Sink& sink) {
    for (const int vo : table.forms) {
        std::size_t begin = 0;
        while (begin < table.ratios.size()) {
            std::size_t end = begin + 1;
            while (end < table.ratios.size() && sameRange(table.ratios[begin], table.ratios[end])) ++end;
            evaluatePass(data, table, begin, end, vo, sink);
            begin = end;
        }
    }
}

// ---------------------------------------------------------------------------
// Across sections.

// An operand's unrounded value: 0 when its row is missing.
long double operand(const CheckData& data, int vo, const Operand& o) {
    const CheckRow* row = data.find(vo, o.section, o.row);
    if (!row) return 0;
    long double v = row->value(o.column);
    if (o.sign2 > 0) v += row->value(o.column2);
    if (o.sign2 < 0) v -= row->value(o.column2);
    return v;
}

// The cells of a ratio across sections: its two or three operands.
Cells crossCells(const CrossRatio& r) {
    Cells cells;
    addCells(cells, r.a);
    addCells(cells, r.b);
    if (r.shape != CrossShape::Equal) addCells(cells, r.c);
    return cells;
}

void evaluateCross(const CheckData& data, const CrossRatio& r, int vo, const Sink& sink) {
    const long double a = operand(data, vo, r.a);
    const long double b = operand(data, vo, r.b);
    switch (r.shape) {
    case CrossShape::Equal:
        if (!holds(Op::Eq, a, b))
            sink.add(vo, 0, 0, 0, r.name, valueText(a) + " = " + valueText(b), at(r.a), crossCells(r));
        break;
    case CrossShape::Chain: {
        const long double c = operand(data, vo, r.c);
        if (!holds(Op::Eq, a, b) || !holds(Op::Eq, b, c))
            sink.add(vo, 0, 0, 0, r.name, valueText(a) + " = " + valueText(b) + " = " + valueText(c), at(r.a),
                     crossCells(r));
        break;
    }
    case CrossShape::Plus: {
        // Each side's operands rounded before they are added.
        const long double c = operand(data, vo, r.c);
        if (roundTenths(a) != roundTenths(b) + roundTenths(c))
            sink.add(vo, 0, 0, 0, r.name, valueText(a) + " = " + valueText(b) + " + " + valueText(c), at(r.a),
                     crossCells(r));
        break;
    }
    }
}

// The balance of section 2.2: the terms added unrounded and rounded once;
// their text shows each term with ties to even, the right side with halves
// away from zero.
void evaluateBalance(const CheckData& data, const BalanceRatio& r, int vo, const Sink& sink) {
    long double sum = 0;
    for (const BalanceTerm& t : r.terms) {
        if (const CheckRow* row = data.find(vo, t.cell.section, t.cell.row)) {
            const long double v = row->value(t.cell.column);
            sum += t.sign < 0 ? -v : v;
        }
    }
    const CheckRow* rightRow = data.find(vo, r.right.section, r.right.row);
    const long double right = rightRow ? rightRow->value(r.right.column) : 0.0;
    if (holds(Op::Eq, sum, right)) return;
    std::string terms;
    for (const BalanceTerm& t : r.terms) {
        const char* sign = t.sign < 0 ? "-" : "+";
        const CheckRow* row = data.find(vo, t.cell.section, t.cell.row);
        terms += row ? sign + wholeNumberTextEven(row->value(t.cell.column)) : std::string(sign) + "0";
    }
    if (!terms.empty() && terms[0] == '+') terms.erase(0, 1);
    Cells cells;
    for (const BalanceTerm& t : r.terms) cells.push_back(at(t.cell));
    cells.push_back(at(r.right));
    sink.add(vo, 0, 0, 0, r.name, terms + " = " + valueText(right), at(r.right), std::move(cells));
}

void evaluateAcrossSections(const CheckData& data, const Sink& sink) {
    const CrossTable& a = crossTableA();
    for (const int vo : a.forms)
        for (const CrossRatio& r : a.ratios) evaluateCross(data, r, vo, sink);
    for (const int vo : form::kStudyForms) {
        for (const CrossTable& t : crossTablesB()) {
            bool listed = false;
            for (const int f : t.forms) listed = listed || f == vo;
            if (!listed) continue;
            for (const CrossRatio& r : t.ratios) evaluateCross(data, r, vo, sink);
        }
        evaluateBalance(data, balanceRatio(), vo, sink);
    }
}

// ---------------------------------------------------------------------------
// One speciality row.

void evaluateSpeciality(const SpecialityRatio& r, const CheckRow& row, int section, const Sink& sink) {
    if (auto err = rowRelation(r.left, r.op, r.right, row)) {
        const std::string n = std::to_string(row.row);
        sink.add(row.vo, section, row.row, row.dicVal, r.piece1 + n + r.piece2 + n, std::move(*err),
                 {section, row.row, r.left}, rowCells(section, row.row, r.left, r.right));
    }
}

}  // namespace

void evaluateGroup(const CheckData& data, int institutionId, int formId, int group, Protocol& out) {
    const Sink sink{institutionId, formId, out};
    if (group == 0) {
        evaluateAcrossSections(data, sink);
        return;
    }
    if (const SectionTable* table = sectionTable(group)) evaluateSection(data, *table, sink);
}

void evaluateSpecialityGroup(const CheckData& data, int institutionId, int formId, int group, Protocol& out) {
    const SpecialityFamily* family = specialityFamily(group);
    if (!family) return;
    const Sink sink{institutionId, formId, out};
    for (const int vo : family->forms)
        for (const CheckRow& row : data.specialityRows(vo, group))
            for (const SpecialityRatio& r : family->ratios) evaluateSpeciality(r, row, group, sink);
}

Protocol evaluateChecks(const CheckData& data, int institutionId, int formId) {
    Protocol out;
    for (int g = kFirstGroup; g <= kLastGroup; ++g) evaluateGroup(data, institutionId, formId, g, out);
    for (int g = kFirstGroup + 1; g <= kLastGroup; ++g) evaluateSpecialityGroup(data, institutionId, formId, g, out);
    return out;
}

}  // namespace kmt3::checks
