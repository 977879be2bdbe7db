#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace kmt3::reports {

// The records a report lays out: named fields, values as text.
struct Dataset {
    QStringList fields;
    std::vector<QStringList> rows;

    // Field names match without regard to case, as the stored queries' do.
    int fieldIndex(const QString& field) const {
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].compare(field, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }
    bool hasField(const QString& field) const { return fieldIndex(field) >= 0; }
    QString value(std::size_t row, const QString& field) const {
        const int i = fieldIndex(field);
        return i >= 0 && row < rows.size() && i < rows[row].size() ? rows[row][i] : QString();
    }
};

}  // namespace kmt3::reports
