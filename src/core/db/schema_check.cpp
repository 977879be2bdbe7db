#include "core/db/schema_check.h"

#include "core/db/engine_error.h"
#include "core/db/sqlite.h"

#include <algorithm>
#include <memory>
#include <set>
#include <strings.h>

namespace kmt3::db {

namespace {

// The SQL of the tables and stored queries (data/sql/0*.sql, 5*.sql).
constexpr const char* kSchemaSql =
#include "schema_sql.inc"
    ;

struct ConnectionClose {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionClose>;

struct StatementFinalize {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using Query = std::unique_ptr<sqlite3_stmt, StatementFinalize>;

struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};
using Names = std::set<std::string, NoCase>;

// A statement on a connection, or none when it does not compile there.
Query prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return nullptr;
    }
    return Query(st);
}

// Column `column` of every row; what came before a failure.
std::vector<std::string> texts(sqlite3* db, const std::string& sql, const std::string& parameter = {}, int column = 0) {
    std::vector<std::string> out;
    Query st = prepare(db, sql);
    if (!st) return out;
    if (!parameter.empty()) sqlite3_bind_text(st.get(), 1, parameter.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st.get()) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), column));
        out.emplace_back(text != nullptr ? text : "");
    }
    return out;
}

// The columns of a table or view, in order; none when it does not compile
// (a view over a missing column). The name is one of the program's own.
std::vector<std::string> columnList(sqlite3* db, const std::string& table) {
    std::string quoted = "\"";
    for (const char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return texts(db, "PRAGMA table_info(" + quoted + "\")", {}, 1);
}

Names columnsOf(sqlite3* db, const std::string& table) {
    const auto list = columnList(db, table);
    return Names(list.begin(), list.end());
}

// The program's own database, in memory: its tables and stored queries, no
// rows.
Connection reference() {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Connection db(raw);
    if (rc != SQLITE_OK) throw engineError(raw, rc);
    char* error = nullptr;
    if (const int exec = sqlite3_exec(db.get(), kSchemaSql, nullptr, nullptr, &error); exec != SQLITE_OK) {
        sqlite3_free(error);
        throw engineError(db.get(), exec);
    }
    return db;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

}  // namespace

std::string SchemaGaps::text() const {
    std::vector<std::string> parts;
    if (!tables.empty()) parts.push_back("нет таблиц формы: " + joined(tables));
    for (const auto& [table, missing] : columns)
        parts.push_back("в таблице " + table + " нет столбцов: " + joined(missing));
    if (!queries.empty()) parts.push_back("нет запросов формы или они не выполняются: " + joined(queries));
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "; ") + p;
    return out;
}

SchemaGaps schemaGaps(const Database& db) {
    const Connection ref = reference();
    sqlite3* other = db.handle();
    SchemaGaps gaps;
    const auto tables = texts(other, "SELECT name FROM sqlite_master WHERE type IN ('table', 'view')");
    const Names present(tables.begin(), tables.end());
    for (const auto& table : texts(ref.get(), "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                              "'sqlite\\_%' ESCAPE '\\' ORDER BY rowid")) {
        if (!present.contains(table)) {
            gaps.tables.push_back(table);
            continue;
        }
        const Names has = columnsOf(other, table);
        std::vector<std::string> missing;
        for (const auto& column : columnList(ref.get(), table))
            if (!has.contains(column)) missing.push_back(column);
        if (!missing.empty()) gaps.columns.emplace_back(table, std::move(missing));
    }
    // The views must compile on these tables and give what the program reads.
    for (const auto& view : texts(ref.get(), "SELECT name FROM sqlite_master WHERE type = 'view' ORDER BY rowid")) {
        const Names has = columnsOf(other, view);
        const auto wanted = columnList(ref.get(), view);
        if (!present.contains(view) ||
            std::any_of(wanted.begin(), wanted.end(), [&](const std::string& c) { return !has.contains(c); }))
            gaps.queries.push_back(view);
    }
    // The stored queries with parameters must be there and compile.
    if (present.contains("T_QUERY")) {
        for (const auto& name : texts(ref.get(), "SELECT NAME FROM T_QUERY ORDER BY rowid")) {
            const auto sql = texts(other, "SELECT SQL FROM T_QUERY WHERE NAME = ?1", name);
            if (sql.empty() || !prepare(other, sql.front())) gaps.queries.push_back(name);
        }
    }
    return gaps;
}

}  // namespace kmt3::db
