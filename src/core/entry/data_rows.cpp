/*
 * Reads and updates rows of T_DATA keyed by institution, form, form of study, section, row and
 * DIC_VAL. Total rows have DIC_VAL 0; speciality rows carry a dictionary id and are joined to
 * T_DICTIONARY for a label. Every query selects the same column list, so readRow can read any
 * result by position: six key columns, then the value columns.
 */
#include "core/entry/data_rows.h"

#include "core/platform/failure.h"

#include <cmath>
#include <stdexcept>

namespace kmt3::entry {

namespace {

// The key columns and GR3 … GR28, each with the given table prefix.
std::string columnList(const std::string& prefix) {
    std::string list;
    for (const char* key : {"ID", "ID_FORM", "ID_VO", "ID_SECTION", "ID_ROW", "DIC_VAL"})
        list += (list.empty() ? "" : ", ") + prefix + key;
    // The prefix goes on the value columns too, so the join can tell T_DATA's columns from
    // T_DICTIONARY's.
    return list + ", " + form::valueFieldList({.before = prefix});
}

DataRow readRow(const db::Statement& st) {
    DataRow r;
    // Same order as columnList: ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL.
    r.key = RowKey{st.getInt(0), st.getInt(1), st.getInt(2), st.getInt(3), st.getInt(4), st.getInt(5)};
    for (int c = form::kFirstValueColumn; c <= form::kLastValueColumn; ++c)
        r.set(c, st.getOptionalDouble(6 + c - form::kFirstValueColumn));
    return r;
}

}  // namespace

std::vector<DataRow> loadTotalRows(const db::Database& db, int institution, int formId, int vo, int section) {
    auto st = db.prepare("SELECT " + columnList("") +
                         " FROM T_DATA WHERE ID = ?1 AND ID_FORM = ?2 AND ID_VO = ?3 AND ID_SECTION = ?4 "
                         "AND DIC_VAL = 0 ORDER BY ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW");
    // Bound in placeholder order, with vo (?3) before section (?4).
    st.bindAll(institution, formId, vo, section);
    std::vector<DataRow> rows;
    while (st.step()) rows.push_back(readRow(st));
    return rows;
}

std::vector<SpecialityRow> loadSpecialityRows(const db::Database& db, int institution, int formId, int vo,
                                              int section, int row) {
    // The LEFT JOIN keeps a speciality row even when its DIC_VAL has no dictionary entry.
    std::string sql = "SELECT " + columnList("d.") + ", k.KOD || ' ' || k.NAME FROM T_DATA d LEFT JOIN T_DICTIONARY k ON k.ID_DIC = d.DIC_VAL "
           "WHERE d.ID = ?1 AND d.ID_FORM = ?2 AND d.ID_VO = ?3 AND d.ID_SECTION = ?4 AND d.ID_ROW = ?5 "
           "AND d.DIC_VAL <> 0 ORDER BY d.ID, d.ID_FORM, d.ID_VO, d.ID_SECTION, d.ID_ROW, d.DIC_VAL";
    auto st = db.prepare(sql);
    st.bindAll(institution, formId, vo, section, row);
    std::vector<SpecialityRow> rows;
    while (st.step()) rows.push_back(SpecialityRow{readRow(st), st.getText(6 + form::kValueColumnCount)});
    return rows;
}

std::optional<DataRow> loadRow(const db::Database& db, const RowKey& key) {
    auto st = db.prepare("SELECT " + columnList("") +
                         " FROM T_DATA WHERE ID = ?1 AND ID_FORM = ?2 AND ID_VO = ?3 AND ID_SECTION = ?4 "
                         "AND ID_ROW = ?5 AND DIC_VAL = ?6");
    st.bindAll(key.id, key.formId, key.vo, key.section, key.row, key.dicVal);
    // nullopt when no row has exactly this key, DIC_VAL included.
    if (!st.step()) return std::nullopt;
    return readRow(st);
}

bool writeValue(db::Database& db, const RowKey& key, int column, double value) {
    // An out-of-range column throws invalid_argument; a NaN or infinite value throws a Failure
    // with a message for the user.
    if (column < form::kFirstValueColumn || column > form::kLastValueColumn)
        throw std::invalid_argument("no value column " + std::to_string(column));
    if (!std::isfinite(value))
        throw Failure(FailureKind::Database,
                      "Значение графы " + std::to_string(column) + " не является числом и не записано");
    // The column name comes from our own numbering, never from outside text.
    db.exec("UPDATE T_DATA SET " + form::valueFieldName(column) +
                " = ?1 WHERE ID = ?2 AND ID_FORM = ?3 AND ID_VO = ?4 AND ID_SECTION = ?5 AND ID_ROW = ?6 "
                "AND DIC_VAL = ?7",
            value, key.id, key.formId, key.vo, key.section, key.row, key.dicVal);
    // False when no row matches the key, so nothing was written; changes() here counts only this
    // UPDATE.
    return db.changes() > 0;
}

}  // namespace kmt3::entry
