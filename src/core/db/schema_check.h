#pragma once

#include "core/db/database.h"

#include <string>
#include <utility>
#include <vector>

namespace kmt3::db {

// What a database lacks of the tables, their columns and the stored queries
// this program works with: those of the databases it makes itself, built
// into the program from the same SQL.
struct SchemaGaps {
    std::vector<std::string> tables;
    std::vector<std::pair<std::string, std::vector<std::string>>> columns;  // table, its missing columns
    std::vector<std::string> queries;  // missing, or not runnable on these tables

    bool empty() const { return tables.empty() && columns.empty() && queries.empty(); }
    // "нет таблиц формы: …; в таблице T_DATA нет столбцов: …; …"
    std::string text() const;
};

SchemaGaps schemaGaps(const Database& db);

}  // namespace kmt3::db
