#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kmt3::reports {

// The records a report lays out: named fields, values as text.
struct Dataset {
    QStringList fields;
    std::vector<QStringList> rows;
    // Values behind figures that the texts round, by row and field index.
    std::vector<QHash<int, double>> figures;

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
    std::optional<double> figure(std::size_t row, const QString& field) const {
        const int i = fieldIndex(field);
        if (i < 0 || row >= figures.size()) return std::nullopt;
        const auto it = figures[row].constFind(i);
        return it == figures[row].cend() ? std::nullopt : std::optional<double>(*it);
    }
};

}  // namespace kmt3::reports
