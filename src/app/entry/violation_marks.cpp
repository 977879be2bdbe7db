#include "app/entry/violation_marks.h"

#include "core/form/cell_room.h"

#include <QStringList>

namespace kmt3::app {

ViolationMarks::ViolationMarks(int institution, checks::Protocol records, const form::FormDescription& description)
    : institution_(institution), records_(std::move(records)), description_(&description) {
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const auto& r = records_[i];
        for (const auto& c : r.cells) {
            // A speciality ratio reads the columns of its own speciality row;
            // every other ratio reads total rows.
            std::vector<int>& at = cells_[Key{r.vo, c.section, c.row, r.dicVal, c.column}];
            if (at.empty() || at.back() != static_cast<int>(i)) at.push_back(static_cast<int>(i));
            sections_.insert(c.section);
            forms_.insert({c.section, r.vo});
            if (r.dicVal != 0)
                specialities_.insert({c.section, r.vo, c.row});
            else
                totals_.insert({c.section, r.vo});
        }
    }
}

std::vector<int> ViolationMarks::recordsAt(const entry::RowKey& key, int column) const {
    if (key.id != institution_) return {};
    const auto it = cells_.find(Key{key.vo, key.section, key.row, key.dicVal, column});
    return it != cells_.end() ? it->second : std::vector<int>{};
}

bool ViolationMarks::marked(const entry::RowKey& key, int column) const {
    if (key.id != institution_) return false;
    return cells_.count(Key{key.vo, key.section, key.row, key.dicVal, column}) > 0;
}

QString ViolationMarks::toolTip(const entry::RowKey& key, int column) const {
    QStringList parts;
    for (const int i : recordsAt(key, column)) {
        const auto& r = records_[static_cast<std::size_t>(i)];
        QString text = QString::fromStdString(r.name) + QLatin1Char('\n') + QString::fromStdString(r.err);
        if (description_ != nullptr && r.cell.section > 0)
            text += QLatin1Char('\n') +
                    QString::fromStdString(form::cellRoom(*description_, r.cell.section, r.cell.row, r.cell.column));
        parts << text;
    }
    return parts.join(QStringLiteral("\n\n"));
}

}  // namespace kmt3::app
