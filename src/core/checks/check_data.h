#pragma once

#include "core/form/codes.h"
#include "core/form/fields.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kmt3::checks {

// One T_DATA row as the checks read it: its key within one institution and
// form, and GR3 … GR28 (a NULL of a hand-edited database reads as 0).
struct CheckRow {
    int vo = 0;
    int section = 0;
    int row = 0;
    int dicVal = 0;
    form::ValueColumns<double> values{};

    double value(int column) const {
        return column >= form::kFirstValueColumn && column <= form::kLastValueColumn ? values[form::valueIndex(column)]
                                                                                     : 0.0;
    }
    void set(int column, double v) { values[form::valueIndex(column)] = v; }
};

// The figures of one institution and form that one check run reads: the
// total rows (DIC_VAL = 0, the first phase) behind a keyed lookup by form of
// study, section and row, and the speciality rows (the second phase) in the
// order form of study, section, row, dictionary value.
class CheckData {
public:
    CheckData() = default;
    CheckData(std::vector<CheckRow> totalRows, std::vector<CheckRow> specialityRows);
    // Gives the memory of its rows back to the thread's spare storage.
    ~CheckData();
    CheckData(const CheckData&) = default;
    CheckData(CheckData&&) = default;
    CheckData& operator=(const CheckData&) = default;
    CheckData& operator=(CheckData&&) = default;

    // An empty vector for the rows of a load, with the memory of an earlier
    // load's rows where the thread keeps some. The rows of one institution
    // take about 200 KB: given back to the system after each run and faulted
    // in again page by page by the next, that memory would cost a tenth of
    // reading the rows. At most two vectors of at most 1 MB are kept.
    static std::vector<CheckRow> rowStorage();

    // The total row with this key, or nullptr. Where a hand-edited database
    // holds the key twice, the first row in the order read.
    const CheckRow* find(int vo, int section, int row) const;

    // The speciality rows of one section and form of study, in order.
    std::span<const CheckRow> specialityRows(int vo, int section) const;

    const std::vector<CheckRow>& totalRows() const { return totals_; }
    const std::vector<CheckRow>& specialityRows() const { return specialities_; }

private:
    // The keys the form uses (forms of study 0 to 7, sections up to 18, rows
    // below 32) are found in a table of positions, every ratio's operand by
    // one look; any other key (a database edited by hand) in a sorted index.
    static constexpr int kTableVos = 8;
    static constexpr int kTableSections = form::kSectionCount + 1;
    static constexpr int kTableRows = 32;
    static bool inTable(int vo, int section, int row) {
        return vo >= 0 && vo < kTableVos && section >= 0 && section < kTableSections && row >= 0 && row < kTableRows;
    }
    static std::size_t slot(int vo, int section, int row) {
        return static_cast<std::size_t>((vo * kTableSections + section) * kTableRows + row);
    }

    struct IndexEntry {
        int vo, section, row;
        std::uint32_t position;  // in totals_
    };

    std::vector<CheckRow> totals_;
    std::vector<CheckRow> specialities_;
    std::vector<std::uint32_t> table_;  // position in totals_ + 1, or 0
    std::vector<IndexEntry> index_;     // the keys outside the table, sorted
};

// Whether one of the rows holds a value sum greater than 0 (the columns added
// left to right in double, as the statement asking it adds them): what the
// run for one institution asks of its total rows before it evaluates anything.
bool anyValue(const std::vector<CheckRow>& rows);

}  // namespace kmt3::checks
