#pragma once

#include "core/db/database.h"
#include "core/form/codes.h"
#include "core/form/fields.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace kmt3::entry {

// The key of a T_DATA row.
struct RowKey {
    int id = 0;       // institution
    int formId = form::kFormId;
    int vo = 0;
    int section = 0;
    int row = 0;
    int dicVal = 0;   // 0 for a total row
    bool operator==(const RowKey&) const = default;
};

// One T_DATA row: its key and GR3 … GR28 (nullopt for a NULL a hand-edited
// database may hold).
struct DataRow {
    RowKey key;
    form::RowValues values{};

    std::optional<double> value(int column) const { return values[form::valueIndex(column)]; }
    double valueOr0(int column) const { return value(column).value_or(0.0); }
    void set(int column, std::optional<double> v) { values[form::valueIndex(column)] = v; }
};

// A speciality row with the display text of its dictionary entry.
struct SpecialityRow {
    DataRow data;
    std::string kodName;  // KOD_NAME of the entry, empty when it is not in the dictionary
};

// Total rows (DIC_VAL = 0) of one section, ordered by ID_ROW.
std::vector<DataRow> loadTotalRows(const db::Database& db, int institution, int formId, int vo, int section);

// Speciality rows (DIC_VAL <> 0) of one row of a section, ordered by DIC_VAL,
// with the KOD_NAME of each entry.
std::vector<SpecialityRow> loadSpecialityRows(const db::Database& db, int institution, int formId, int vo,
                                              int section, int row);

// Reads one row by its key; nullopt when it does not exist.
std::optional<DataRow> loadRow(const db::Database& db, const RowKey& key);

// Writes one value of an existing row (column 3 … 28). Returns false when
// the row does not exist (a grid never creates rows); throws a Failure for a
// value that is not a finite number, which never enters the file.
bool writeValue(db::Database& db, const RowKey& key, int column, double value);

}  // namespace kmt3::entry
