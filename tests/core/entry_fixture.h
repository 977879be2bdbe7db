#pragma once

// A database with the bundled form description, one head institution and a
// few dictionary entries of its own.

#include "core/db/database.h"
#include "core/entry/data_rows.h"
#include "core/form/form_description.h"
#include "fixtures/test_support.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kmt3::test {

inline constexpr int kInstitution = 1;

// Dictionary entries of the fixture (ID_DIC far from the bundled ones).
inline constexpr int kFgosA = 990001;  // list of specialities
inline constexpr int kFgosB = 990002;
inline constexpr int kOksoA = 990101;  // OKSO
inline constexpr int kOksoB = 990102;
inline constexpr int kStateA = 990201;  // states of rows 2 and 4 of 2.9
inline constexpr int kStateB = 990301;  // states of row 5 of 2.9

struct EntryDb {
    TestFolder folder;
    db::Database db = folder.open();
    form::FormDescription description = form::FormDescription::load(db, 22);

    EntryDb() {
        db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (?1, ?1, 'Колледж')", kInstitution);
        db.exec("INSERT INTO T_DICTIONARY (ID_DIC, DIC_TYPE, KOD, NAME) VALUES "
                "(?1, 1, '99.01.01', 'Дизайн'), (?2, 1, '99.01.02', 'Архитектура'), "
                "(?3, 2, '990101', 'Механика'), (?4, 2, '990102', 'Экономика'), "
                "(?5, 3, '999', 'Абхазия'), (?6, 4, '998', 'Чили')",
                kFgosA, kFgosB, kOksoA, kOksoB, kStateA, kStateB);
    }

    // Adds a speciality row with the given values (GR number → value).
    entry::RowKey speciality(int vo, int section, int row, int dic, const std::map<int, double>& values = {}) {
        const entry::RowKey key{kInstitution, 22, vo, section, row, dic};
        db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL) VALUES (?1, 22, ?2, ?3, ?4, ?5)",
                kInstitution, vo, section, row, dic);
        for (const auto& [column, value] : values) entry::writeValue(db, key, column, value);
        return key;
    }

    std::optional<entry::DataRow> total(int vo, int section, int row) const {
        return entry::loadRow(db, entry::RowKey{kInstitution, 22, vo, section, row, 0});
    }

    // One value of a total row; nullopt when the row is missing.
    std::optional<double> totalValue(int vo, int section, int row, int column) const {
        const auto r = total(vo, section, row);
        if (!r) return std::nullopt;
        return r->valueOr0(column);
    }

    // Every row of T_DATA as text, to compare states of the table.
    std::vector<std::string> snapshot() const {
        std::vector<std::string> rows;
        auto st = db.prepare("SELECT * FROM T_DATA ORDER BY ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL");
        while (st.step()) {
            std::string line;
            for (int c = 0; c < st.columnCount(); ++c) line += (st.isNull(c) ? "NULL" : st.getText(c)) + "|";
            rows.push_back(line);
        }
        return rows;
    }
};

// True when every value of the row is 0.
inline bool allZero(const entry::DataRow& row) {
    for (const auto& v : row.values)
        if (!v || *v != 0.0) return false;
    return true;
}

}  // namespace kmt3::test
