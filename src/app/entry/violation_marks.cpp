#include "app/entry/violation_marks.h"

#include "core/form/cell_room.h"

#include <QStringList>

#include <algorithm>

namespace kmt3::app {

ViolationMarks::ViolationMarks(int institution, checks::Protocol records, const form::FormDescription& description)
    : institution_(institution), records_(std::move(records)), description_(&description) {
    std::size_t named = 0;
    for (const auto& r : records_) named += r.cells.size();
    cells_.reserve(named);
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const auto& r = records_[i];
        for (const auto& c : r.cells) {
            // A speciality ratio reads the columns of its own speciality row;
            // every other ratio reads total rows.
            cells_.emplace_back(Key{r.vo, c.section, c.row, r.dicVal, c.column}, static_cast<int>(i));
        }
    }
    // In record order within a cell; a record that reads a cell twice (a
    // ratio with the same cell on both sides) once.
    std::sort(cells_.begin(), cells_.end());
    cells_.erase(std::unique(cells_.begin(), cells_.end()), cells_.end());
    // The pages, forms of study and inner pages: once for each row marked.
    const Key* previous = nullptr;
    for (const auto& [key, record] : cells_) {
        const auto& [vo, section, row, dicVal, column] = key;
        if (previous != nullptr && std::get<0>(*previous) == vo && std::get<1>(*previous) == section &&
            std::get<2>(*previous) == row && std::get<3>(*previous) == dicVal)
            continue;
        previous = &key;
        sections_.insert(section);
        forms_.insert({section, vo});
        if (dicVal != 0)
            specialities_.insert({section, vo, row});
        else
            totals_.insert({section, vo});
    }
}

ViolationMarks::Range ViolationMarks::recordsAt(const entry::RowKey& key, int column) const {
    if (key.id != institution_) return {cells_.end(), cells_.end()};
    const Key k{key.vo, key.section, key.row, key.dicVal, column};
    const auto lo = std::lower_bound(cells_.begin(), cells_.end(), k,
                                     [](const std::pair<Key, int>& e, const Key& v) { return e.first < v; });
    auto hi = lo;
    while (hi != cells_.end() && hi->first == k) ++hi;
    return {lo, hi};
}

bool ViolationMarks::marked(const entry::RowKey& key, int column) const {
    const auto [lo, hi] = recordsAt(key, column);
    return lo != hi;
}

QString ViolationMarks::toolTip(const entry::RowKey& key, int column) const {
    QStringList parts;
    const auto [lo, hi] = recordsAt(key, column);
    for (auto it = lo; it != hi; ++it) {
        const auto& r = records_[static_cast<std::size_t>(it->second)];
        QString text = QString::fromStdString(r.name) + QLatin1Char('\n') + QString::fromStdString(r.err);
        if (description_ != nullptr && r.cell.section > 0)
            text += QLatin1Char('\n') +
                    QString::fromStdString(form::cellRoom(*description_, r.cell.section, r.cell.row, r.cell.column));
        parts << text;
    }
    return parts.join(QStringLiteral("\n\n"));
}

}  // namespace kmt3::app
