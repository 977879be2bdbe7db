#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace kmt3::reports {

// The records a report lays out: named fields, values as text.
struct Dataset {
    QStringList fields;
    std::vector<QStringList> rows;

    int fieldIndex(const QString& name) const { return fields.indexOf(name, 0); }
    QString value(std::size_t row, const QString& field) const {
        const int i = fields.indexOf(name(field));
        return i >= 0 && row < rows.size() && i < rows[row].size() ? rows[row][i] : QString();
    }

private:
    // Field names match without regard to case, as the stored queries' do.
    QString name(const QString& field) const {
        for (const auto& f : fields)
            if (f.compare(field, Qt::CaseInsensitive) == 0) return f;
        return field;
    }
};

}  // namespace kmt3::reports
