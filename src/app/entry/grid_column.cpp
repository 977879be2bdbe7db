/*
 * Turns the form description's columns into grid columns and finds the name column in a column
 * list. For each description entry, columnsFromDescription picks a kind through form::captionField
 * and form::valueColumnNumber. It then derives width, alignment, read-only state and tooltip from
 * that kind and the description's type and alignment. Entries whose field maps to no kind are
 * dropped and, if asked, reported.
 */
#include "app/entry/grid_column.h"

#include "core/form/fields.h"

namespace kmt3::app {

// The first RowName or DicName column wins. For {RowNumDisplay, RowName, Value} the result is 1.
int nameColumnOf(const std::vector<GridColumn>& columns) {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].kind == GridColumn::Kind::RowName || columns[i].kind == GridColumn::Kind::DicName)
            return static_cast<int>(i);
    return -1;
}

std::vector<GridColumn> columnsFromDescription(const std::vector<form::FormColumn>& description,
                                               std::vector<QString>* unknown) {
    std::vector<GridColumn> columns;
    for (const auto& d : description) {
        GridColumn c;
        c.num = d.num;
        c.title = QString::fromStdString(d.name);
        // A zero or negative width falls back to 64, the struct's default.
        c.width = d.width > 0 ? d.width : 64;
        switch (form::captionField(d.field)) {
        case form::CaptionField::RowName: c.kind = GridColumn::Kind::RowName; break;
        case form::CaptionField::RowNumDisplay:
        // Both row-number fields show as the same display kind.
        case form::CaptionField::RowNum: c.kind = GridColumn::Kind::RowNumDisplay; break;
        case form::CaptionField::None: {
            const int n = form::valueColumnNumber(d.field);
            // A field that is neither a caption nor a value column is skipped, so every later
            // column moves one place left. It is reported as, for example, "столбец 7 («…»)".
            if (n < 0) {
                if (unknown != nullptr)
                    unknown->push_back(QStringLiteral("столбец %1 («%2»)").arg(d.num).arg(QString::fromStdString(d.field)));
                continue;
            }
            c.kind = GridColumn::Kind::Value;
            c.valueColumn = n;
            c.mask = QString::fromStdString(d.displayFormat);
            break;
        }
        }
        // Any non-value kind counts as a caption. Caption columns align left by default and value
        // columns align right.
        const bool caption = c.kind != GridColumn::Kind::Value;
        switch (d.alignment) {
        case form::Align::Left: c.alignment = Qt::AlignLeft | Qt::AlignVCenter; break;
        case form::Align::Center: c.alignment = Qt::AlignCenter; break;
        case form::Align::Right: c.alignment = Qt::AlignRight | Qt::AlignVCenter; break;
        case form::Align::Default:
            c.alignment = caption ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter;
        }
        // Caption kinds are always read-only. A value column whose type is Caption is read-only
        // too, and it also gets the tooltip.
        c.readOnly = caption || d.type == form::ColumnType::Caption;
        c.tooltip = d.type == form::ColumnType::Caption;
        columns.push_back(std::move(c));
    }
    return columns;
}

}  // namespace kmt3::app
