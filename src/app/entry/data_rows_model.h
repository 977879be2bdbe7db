#pragma once

#include "app/entry/grid_column.h"
#include "app/widgets/grid_roles.h"
#include "core/db/database.h"
#include "core/entry/data_rows.h"
#include "core/entry/enter_value.h"
#include "core/entry/paste_block.h"
#include "core/form/form_description.h"

#include <QAbstractTableModel>

#include <functional>
#include <memory>
#include <vector>

namespace kmt3::app {

class DataEntry;
class ViolationMarks;

// How a cell is drawn and whether it takes typing.
struct CellState {
    CellShade shade = CellShade::None;
    bool locked = false;
};

// Rows of T_DATA in a grid: the total rows of a section (with their row
// names) or the speciality rows of one row (with their dictionary entries).
// Typed and pasted values are entered through DataEntry, straight into the
// database. A cell whose value was refused keeps its figure and is marked
// (RefusedRole) until a value is entered into it again; the refusal is
// reported through entryRefused. Cells that violated ratios read carry the
// marks set on the model.
class DataRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        entry::DataRow data;
        QString dicName;  // speciality rows only
    };
    // For a value cell: its state.
    using CellRule = std::function<CellState(const entry::DataRow& row, const GridColumn& column)>;

    DataRowsModel(DataEntry& entry, const form::FormDescription& description, QObject* parent = nullptr);

    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn>& columns() const { return columns_; }
    void setRows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return rows_; }
    void clear();
    void setCellRule(CellRule rule) { cellRule_ = std::move(rule); }
    // A footer under the grid: this text under the first column and the sum
    // of each value column (or fixedFooter's text for the columns it names).
    void setFooter(const QString& firstColumnText, std::map<int, QString> fixedFooter = {});
    // The row whose ID_ROW (total rows) or DIC_VAL (speciality rows) is this.
    int rowOf(int idRow, int dicVal) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    CellState cellState(int row, int column) const;
    // The value cell at a grid position as value entry takes it.
    entry::EntryCell entryCell(int row, int column) const;

    // The marks of violated ratios; the cells whose mark comes or goes are
    // repainted.
    void setMarks(std::shared_ptr<const ViolationMarks> marks);

    // Pastes a block of clipboard text from this cell on: every cell goes
    // through the key filter and value entry as if typed, locked cells are
    // skipped; accepted values are written in one transaction. The refused
    // cells of the grid are marked; returns the text listing what was
    // refused (empty when everything went in).
    QString paste(const QModelIndex& from, const QString& text);

    // What a screen reader says of a column ("Выпуск, всего, графа 8") and
    // of a row ("Строка 02, переведено …", or the speciality's name).
    static QString spokenTitle(const GridColumn& column);
    QString spokenRow(int row) const;
    // Whether a row shown has a cell whose value was refused.
    bool showsRefusedCells() const;

    // Where a cell is, for a message: "строка 02, графа 3", or the
    // speciality's name and the column.
    QString place(int row, int column) const;

signals:
    // A typed value was not written: what, where and why.
    void entryRefused(const QString& message);
    void databaseError(const QString& message);
    // A value was refused because its row is no longer in the database: the
    // page is to show what the database holds.
    void rowsGone();

private:
    QString valueText(const Row& row, const GridColumn& column) const;
    QString sumText(int column) const;

    bool marked(const Row& row, const GridColumn& column) const;
    // Why the value last entered into a cell was refused; empty when none was.
    QString refusal(const Row& row, const GridColumn& column) const;
    void setRefusal(int row, int column, const QString& why);

    DataEntry& entry_;
    db::Database& db_;
    const form::FormDescription& description_;
    std::shared_ptr<const ViolationMarks> marks_;
    std::vector<GridColumn> columns_;
    std::vector<Row> rows_;
    CellRule cellRule_;
    bool footer_ = false;
    QString footerFirst_;
    std::map<int, QString> footerFixed_;
    // The cells whose value was refused, by row key and GR number: they
    // stay marked while other rows are shown (another form of study).
    struct Refused {
        entry::RowKey key;
        int column = 0;
        QString why;
    };
    std::vector<Refused> refused_;
};

// The locked cells of a section as the form description lists them: for its
// total rows, or (specialityRows) for the speciality rows of each row.
DataRowsModel::CellRule lockedCellRule(const form::FormDescription& description, int section, bool specialityRows);

}  // namespace kmt3::app
