#include "app/entry/data_rows_model.h"

#include "app/entry/data_entry.h"
#include "app/entry/violation_marks.h"
#include "app/ui/failure_guard.h"
#include "app/ui/plain_text.h"
#include "core/entry/clipboard_block.h"
#include "core/platform/failure.h"
#include "core/platform/number_text.h"

#include <algorithm>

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

QString DataRowsModel::refusal(const Row& row, const GridColumn& column) const {
    if (column.kind != GridColumn::Kind::Value) return {};
    for (const auto& r : refused_)
        if (r.column == column.valueColumn && r.key == row.data.key) return r.why;
    return {};
}

void DataRowsModel::setRefusal(int row, int column, const QString& why) {
    const auto& c = columns_[static_cast<std::size_t>(column)];
    if (c.kind != GridColumn::Kind::Value) return;
    const auto& key = rows_[static_cast<std::size_t>(row)].data.key;
    const auto it = std::find_if(refused_.begin(), refused_.end(),
                                 [&](const Refused& r) { return r.column == c.valueColumn && r.key == key; });
    if (why.isEmpty()) {
        if (it == refused_.end()) return;
        refused_.erase(it);
    } else if (it != refused_.end()) {
        it->why = why;
    } else {
        refused_.push_back({key, c.valueColumn, why});
    }
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i, {RefusedRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
}

bool DataRowsModel::showsRefusedCells() const {
    for (const auto& refused : refused_)
        for (const auto& row : rows_)
            if (row.data.key == refused.key) return true;
    return false;
}

QString DataRowsModel::place(int row, int column) const {
    const auto& c = columns_[static_cast<std::size_t>(column)];
    const QString graph = c.kind == GridColumn::Kind::Value ? QStringLiteral("графа %1").arg(c.valueColumn)
                                                             : c.title.section(QLatin1Char('|'), -1);
    const auto& r = rows_[static_cast<std::size_t>(row)];
    if (r.data.key.dicVal != 0) return QStringLiteral("«%1», %2").arg(r.dicName, graph);
    const auto* described = description_.row(r.data.key.section, r.data.key.row);
    const QString number = described != nullptr ? QString::fromStdString(described->display) : QString::number(r.data.key.row);
    return QStringLiteral("строка %1, %2").arg(number, graph);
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
    case Qt::ToolTipRole: {
        if (column.tooltip) return plainToolTip(caption());
        QStringList tips;
        if (const QString why = refusal(row, column); !why.isEmpty()) tips << why;
        if (marked(row, column)) tips << marks_->toolTip(row.data.key, column.valueColumn);
        if (tips.isEmpty()) return {};
        return plainToolTip(tips.join(QStringLiteral("\n")));
    }
    case ViolationRole: return marked(row, column);
    case RefusedRole: return refusal(row, column);
    case Qt::AccessibleTextRole: {
        // A screen reader reads a cell by its row, its column and its figure.
        const QString shown = data(index, Qt::DisplayRole).toString();
        if (column.kind != GridColumn::Kind::Value) return shown;
        return QStringLiteral("%1; %2: %3")
            .arg(spokenRow(index.row()), spokenTitle(column), shown.isEmpty() ? QStringLiteral("пусто") : shown);
    }
    case Qt::AccessibleDescriptionRole: {
        if (column.kind != GridColumn::Kind::Value) return {};
        QStringList about;
        if (!(flags(index) & Qt::ItemIsEditable))
            about << (cellState(index.row(), index.column()).shade == CellShade::ShadedX
                          ? QStringLiteral("не заполняется")
                          : QStringLiteral("недоступна для ввода"));
        if (const QString why = refusal(row, column); !why.isEmpty()) about << why;
        if (marked(row, column)) about << QStringLiteral("нарушено контрольное соотношение: ") + marks_->toolTip(row.data.key, column.valueColumn);
        return about.join(QStringLiteral("; "));
    }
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

QString DataRowsModel::spokenTitle(const GridColumn& column) {
    // "Выпуск|всего|8": "Выпуск, всего, графа 8".
    QStringList levels = column.title.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    bool number = false;
    if (!levels.isEmpty()) levels.back().toInt(&number);
    if (number) levels.back() = QStringLiteral("графа ") + levels.back();
    return levels.join(QStringLiteral(", "));
}

QString DataRowsModel::spokenRow(int row) const {
    const auto& r = rows_[static_cast<std::size_t>(row)];
    if (r.data.key.dicVal != 0) return r.dicName;
    const auto* described = description_.row(r.data.key.section, r.data.key.row);
    if (described == nullptr) return QStringLiteral("Строка %1").arg(r.data.key.row);
    return QStringLiteral("Строка %1, %2").arg(QString::fromStdString(described->display), QString::fromStdString(described->tabName));
}

QVariant DataRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The rows' titles, for a screen reader only (the grid shows its rows'
    // names in columns of their own).
    if (orientation == Qt::Vertical && role == Qt::AccessibleTextRole && section >= 0 && section < rowCount())
        return spokenRow(section);
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const auto& c = columns_[static_cast<std::size_t>(section)];
    switch (role) {
    case Qt::DisplayRole: return c.title;
    case Qt::AccessibleTextRole: return spokenTitle(c);
    // The whole title, all its levels: read where the titles are cut short.
    case Qt::ToolTipRole: return plainToolTip(c.title.split(QLatin1Char('|'), Qt::SkipEmptyParts).join(QStringLiteral(" — ")));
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
    // An edit that changes nothing is cancelled, not posted: the cell holds
    // what was entered.
    if (typed == valueText(row, column)) {
        setRefusal(index.row(), index.column(), {});
        return false;
    }
    entry::EnteredValue entered;
    // The message comes once the grid has finished with its editor: the
    // window shows it while the cursor goes on where the key sent it.
    auto refuse = [&](const QString& why, bool database) {
        setRefusal(index.row(), index.column(), QStringLiteral("Не записано «%1»: %2").arg(typed, why));
        const QString message = QStringLiteral("Не записано: %1, «%2» — %3").arg(place(index.row(), index.column()), typed, why);
        QMetaObject::invokeMethod(
            this,
            [this, message, why, database] {
                if (database)
                    emit databaseError(why);
                else
                    emit entryRefused(message);
            },
            Qt::QueuedConnection);
    };
    if (!guarded([&] { entered = entry_.enterValue(entryCell(index.row(), index.column()), typed); },
                 [&](const Message& why) { refuse(QString::fromStdString(why.text), true); }))
        return false;
    if (!entered.written()) {
        refuse(QString::fromStdString(entered.message), false);
        if (entered.refusal == entry::Refusal::MissingRow)
            QMetaObject::invokeMethod(this, &DataRowsModel::rowsGone, Qt::QueuedConnection);
        return false;
    }
    if (entered.row) row.data = *entered.row;
    setRefusal(index.row(), index.column(), {});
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
    // Every cell of the block in the grid now holds what was pasted, or is
    // marked as refused.
    for (std::size_t r = 0; r < block.size(); ++r)
        for (std::size_t c = 0; c < block[r].size(); ++c)
            if (top + static_cast<int>(r) < rowCount() && left + static_cast<int>(c) < columnCount())
                setRefusal(top + static_cast<int>(r), left + static_cast<int>(c), {});
    if (result.refusals.empty()) return {};
    QStringList lines;
    lines << QStringLiteral("Вставлено значений: %1. Не вставлены:").arg(result.written);
    for (const auto& refusal : result.refusals) {
        const int row = top + refusal.row, column = left + refusal.column;
        // What the clipboard gave for the cell, as it was.
        const auto r = static_cast<std::size_t>(refusal.row), c = static_cast<std::size_t>(refusal.column);
        const QString got = r < block.size() && c < block[r].size() ? QString::fromStdString(block[r][c]) : QString();
        const QString why = QString::fromStdString(refusal.message);
        const bool inGrid = row < rowCount() && column < columnCount();
        if (inGrid && refusal.reason != entry::Refusal::Locked)
            setRefusal(row, column, QStringLiteral("Не вставлено «%1»: %2").arg(got, why));
        const QString where = inGrid ? place(row, column) : QStringLiteral("за пределами таблицы");
        lines << where + QStringLiteral(": «") + got + QStringLiteral("» — ") + why;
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
