#include "app/entry/data_rows_model.h"

#include "app/entry/data_entry.h"
#include "app/entry/violation_marks.h"
#include "app/ui/failure_guard.h"
#include "app/ui/plain_text.h"
#include "core/entry/clipboard_block.h"
#include "core/platform/failure.h"
#include "core/platform/number_text.h"

namespace kmt3::app {

DataRowsModel::DataRowsModel(DataEntry& entry, const form::FormDescription& description, QObject* parent)
    : QAbstractTableModel(parent), entry_(entry), db_(entry.database()), description_(description) {}

void DataRowsModel::setColumns(std::vector<GridColumn> columns) {
    beginResetModel();
    columns_ = std::move(columns);
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

void DataRowsModel::setRows(std::vector<Row> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void DataRowsModel::clear() { setRows({}); }

void DataRowsModel::setFooter(const QString& firstColumnText, std::map<int, QString> fixedFooter) {
    footer_ = true;
    footerFirst_ = firstColumnText;
    footerFixed_ = std::move(fixedFooter);
}

int DataRowsModel::rowOf(int idRow, int dicVal) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const auto& k = rows_[i].data.key;
        if ((dicVal == 0 && k.dicVal == 0 && k.row == idRow) || (dicVal != 0 && k.dicVal == dicVal && k.row == idRow))
            return static_cast<int>(i);
    }
    return -1;
}

int DataRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DataRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

CellState DataRowsModel::cellState(int row, int column) const {
    const auto& c = columns_[static_cast<std::size_t>(column)];
    if (c.kind != GridColumn::Kind::Value || !cellRule_) return {};
    return cellRule_(rows_[static_cast<std::size_t>(row)].data, c);
}

entry::EntryCell DataRowsModel::entryCell(int row, int column) const {
    const auto& col = columns_[static_cast<std::size_t>(column)];
    entry::EntryCell cell;
    cell.key = rows_[static_cast<std::size_t>(row)].data.key;
    if (col.kind != GridColumn::Kind::Value) {
        cell.locked = true;
        return cell;
    }
    cell.column = col.valueColumn;
    cell.mask = col.mask.toStdString();
    cell.locked = col.readOnly || cellState(row, column).locked;
    return cell;
}

bool DataRowsModel::marked(const Row& row, const GridColumn& column) const {
    return marks_ != nullptr && column.kind == GridColumn::Kind::Value && marks_->marked(row.data.key, column.valueColumn);
}

void DataRowsModel::setMarks(std::shared_ptr<const ViolationMarks> marks) {
    // The marks the rows already show (a page shown again): nothing to repaint.
    if (marks == marks_) return;
    const auto old = std::move(marks_);
    marks_ = std::move(marks);
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            const auto& column = columns_[c];
            if (column.kind != GridColumn::Kind::Value) continue;
            const auto& key = rows_[r].data.key;
            const bool was = old != nullptr && old->marked(key, column.valueColumn);
            const bool is = marks_ != nullptr && marks_->marked(key, column.valueColumn);
            if (was == is) continue;
            const QModelIndex i = index(static_cast<int>(r), static_cast<int>(c));
            emit dataChanged(i, i, {ViolationRole, Qt::ToolTipRole});
        }
    }
}

QString DataRowsModel::valueText(const Row& row, const GridColumn& column) const {
    const auto v = row.data.value(column.valueColumn);
    if (!v) return {};
    return QString::fromStdString(formatWithMask(*v, column.mask.toStdString()));
}

QVariant DataRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const auto& row = rows_[static_cast<std::size_t>(index.row())];
    const auto& column = columns_[static_cast<std::size_t>(index.column())];
    auto caption = [&]() -> QString {
        switch (column.kind) {
        case GridColumn::Kind::RowName:
        case GridColumn::Kind::RowNumDisplay: {
            const auto* r = description_.row(row.data.key.section, row.data.key.row);
            if (r == nullptr) return column.kind == GridColumn::Kind::RowNumDisplay ? QString::number(row.data.key.row) : QString();
            return QString::fromStdString(column.kind == GridColumn::Kind::RowName ? r->tabName : r->display);
        }
        case GridColumn::Kind::DicName: return row.dicName;
        case GridColumn::Kind::Value: break;
        }
        return {};
    };
    switch (role) {
    case Qt::DisplayRole:
        if (column.kind != GridColumn::Kind::Value) return caption();
        if (cellState(index.row(), index.column()).shade == CellShade::ShadedX) return QStringLiteral("X");
        return valueText(row, column);
    case Qt::EditRole:
        if (column.kind != GridColumn::Kind::Value) return caption();
        return valueText(row, column);
    case Qt::ToolTipRole:
        if (column.tooltip) return plainToolTip(caption());
        if (marked(row, column)) return plainToolTip(marks_->toolTip(row.data.key, column.valueColumn));
        return {};
    case ViolationRole: return marked(row, column);
    case Qt::TextAlignmentRole: return static_cast<int>(column.alignment);
    case ShadeRole: return static_cast<int>(cellState(index.row(), index.column()).shade);
    case EllipsisRole: return column.kind == GridColumn::Kind::DicName;
    case RawValueRole:
        if (column.kind == GridColumn::Kind::Value)
            if (const auto v = row.data.value(column.valueColumn)) return *v;
        return {};
    default: return {};
    }
}

QString DataRowsModel::sumText(int column) const {
    const auto& c = columns_[static_cast<std::size_t>(column)];
    long double sum = 0;
    for (const auto& r : rows_) sum += r.data.valueOr0(c.valueColumn);
    return QString::fromStdString(formatWithMask(static_cast<double>(sum), c.mask.toStdString()));
}

QVariant DataRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const auto& c = columns_[static_cast<std::size_t>(section)];
    switch (role) {
    case Qt::DisplayRole: return c.title;
    case Qt::TextAlignmentRole: return static_cast<int>(c.alignment);
    case FooterRole:
        if (!footer_) return {};
        if (section == 0) return footerFirst_;
        if (const auto it = footerFixed_.find(c.valueColumn); it != footerFixed_.end()) return it->second;
        return c.kind == GridColumn::Kind::Value ? sumText(section) : QString();
    default: return {};
    }
}

Qt::ItemFlags DataRowsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const auto& c = columns_[static_cast<std::size_t>(index.column())];
    if (c.kind == GridColumn::Kind::Value && !c.readOnly && !cellState(index.row(), index.column()).locked)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DataRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    auto& row = rows_[static_cast<std::size_t>(index.row())];
    const auto& column = columns_[static_cast<std::size_t>(index.column())];
    const QString typed = value.toString();
    // An edit that changes nothing is cancelled, not posted.
    if (typed == valueText(row, column)) return false;
    entry::EnteredValue entered;
    if (!guarded([&] { entered = entry_.enterValue(entryCell(index.row(), index.column()), typed); },
                 [this](const Message& why) {
                     QMetaObject::invokeMethod(
                         this, [this, message = QString::fromStdString(why.text)] { emit databaseError(message); },
                         Qt::QueuedConnection);
                 }))
        return false;
    if (!entered.written()) {
        // The message comes once the grid has finished with its editor: a
        // message box taking the focus now would close the editor while the
        // grid is still committing it.
        const bool gone = entered.refusal == entry::Refusal::MissingRow;
        QString message = QString::fromStdString(entered.message);
        if (gone) message = QStringLiteral("Значение не записано. ") + message;
        QMetaObject::invokeMethod(
            this,
            [this, message, gone] {
                emit entryRefused(message);
                if (gone) emit rowsGone();
            },
            Qt::QueuedConnection);
        return false;
    }
    if (entered.row) row.data = *entered.row;
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    if (footer_) emit headerDataChanged(Qt::Horizontal, index.column(), index.column());
    return true;
}

QString DataRowsModel::paste(const QModelIndex& from, const QString& text) {
    const auto block = entry::parseClipboardBlock(text.toStdString());
    const int top = from.row(), left = from.column();
    auto target = [&](int r, int c) -> std::optional<entry::PasteCell> {
        const int row = top + r, column = left + c;
        if (row >= rowCount() || column >= columnCount()) return std::nullopt;
        return entryCell(row, column);
    };
    entry::PasteResult result;
    if (!guarded([&] { result = entry_.paste(block, target); },
                 [this](const Message& why) { emit databaseError(QString::fromStdString(why.text)); }))
        return {};
    // Show what the database now holds.
    for (auto& r : rows_)
        if (const auto stored = entry::loadRow(db_, r.data.key)) r.data = *stored;
    emit dataChanged(index(0, 0), index(std::max(0, rowCount() - 1), std::max(0, columnCount() - 1)));
    if (footer_) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (result.refusals.empty()) return {};
    QStringList lines;
    lines << QStringLiteral("Вставлено значений: %1. Не вставлены:").arg(result.written);
    for (const auto& refusal : result.refusals) {
        const int row = top + refusal.row, column = left + refusal.column;
        QString where;
        if (row < rowCount() && column < columnCount()) {
            const QModelIndex first = index(row, 0);
            const auto& col = columns_[static_cast<std::size_t>(column)];
            where = QStringLiteral("«%1», графа %2")
                        .arg(first.data().toString(),
                             col.kind == GridColumn::Kind::Value ? QString::number(col.valueColumn)
                                                                 : col.title.section(QLatin1Char('|'), -1));
        } else {
            where = QStringLiteral("за пределами таблицы");
        }
        // What the clipboard gave for the cell, as it was.
        const auto r = static_cast<std::size_t>(refusal.row), c = static_cast<std::size_t>(refusal.column);
        const QString got = r < block.size() && c < block[r].size() ? QString::fromStdString(block[r][c]) : QString();
        lines << where + QStringLiteral(": «") + got + QStringLiteral("» — ") + QString::fromStdString(refusal.message);
    }
    return lines.join(QStringLiteral("\r\n"));
}

DataRowsModel::CellRule lockedCellRule(const form::FormDescription& description, int section, bool specialityRows) {
    return [&description, section, specialityRows](const entry::DataRow& row, const GridColumn& column) {
        const auto* cell = description.lockedCell(section, row.key.row, column.num, specialityRows);
        if (cell == nullptr) return CellState{};
        return CellState{cell->showValue ? CellShade::Shaded : CellShade::ShadedX, true};
    };
}

}  // namespace kmt3::app
