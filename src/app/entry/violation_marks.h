#pragma once

#include "core/checks/evaluator.h"
#include "core/entry/data_rows.h"
#include "core/form/form_description.h"

#include <QString>

#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace kmt3::app {

// The cells of one institution that violated control ratios read, as the
// pages mark them: which cells, which pages, forms of study and inner pages
// hold one, and the tool tip of a cell (each ratio's text, its two sides'
// values and its room).
class ViolationMarks {
public:
    ViolationMarks() = default;
    ViolationMarks(int institution, checks::Protocol records, const form::FormDescription& description);

    int institution() const { return institution_; }
    int count() const { return static_cast<int>(records_.size()); }
    const checks::Protocol& records() const { return records_; }

    bool marked(const entry::RowKey& key, int column) const;
    // Empty for a cell without a mark.
    QString toolTip(const entry::RowKey& key, int column) const;

    // A mark somewhere on the section's page, in one form of study of it, or
    // in the speciality rows of one row (dicVal != 0) or the total rows.
    bool sectionMarked(int section) const { return sections_.count(section) > 0; }
    bool studyFormMarked(int section, int vo) const { return forms_.count({section, vo}) > 0; }
    bool specialityRowsMarked(int section, int vo, int row) const { return specialities_.count({section, vo, row}) > 0; }
    bool totalRowsMarked(int section, int vo) const { return totals_.count({section, vo}) > 0; }

private:
    // Form of study, section, row, dictionary value, column.
    using Key = std::tuple<int, int, int, int, int>;
    using Range = std::pair<std::vector<std::pair<Key, int>>::const_iterator,
                            std::vector<std::pair<Key, int>>::const_iterator>;
    Range recordsAt(const entry::RowKey& key, int column) const;

    int institution_ = -1;
    checks::Protocol records_;
    const form::FormDescription* description_ = nullptr;
    // Each cell with a record that reads it, sorted: looked up by halving.
    std::vector<std::pair<Key, int>> cells_;
    std::set<int> sections_;
    std::set<std::pair<int, int>> forms_;
    std::set<std::tuple<int, int, int>> specialities_;
    std::set<std::pair<int, int>> totals_;
};

}  // namespace kmt3::app
