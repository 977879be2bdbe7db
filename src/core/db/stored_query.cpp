/*
 * Looks up a stored query by name and prepares it with positional text parameters. storedSql first
 * reads the SQL from T_QUERY, then falls back to a view of that name (matched without regard to
 * case), wrapped in a SELECT. prepareStored turns an empty result into a Failure and checks the
 * parameter count before binding. The two public runners differ in connection constness and in
 * whether the statement is handed back for stepping or executed for its changed-row count.
 */
#include "core/db/stored_query.h"

#include "core/platform/failure.h"

#include <algorithm>
#include <cctype>

namespace kmt3::db {

namespace {

// True only for a non-empty name of characters isalnum accepts plus underscores, so the name can
// go inside double quotes without escaping.
bool isIdentifier(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '_';
    });
}

// The SQL text of a stored query, or an empty string when there is none.
std::string storedSql(const Database& db, std::string_view name) {
    Statement q = db.prepare("SELECT SQL FROM T_QUERY WHERE NAME = ?1");
    q.bind(1, name);
    if (q.step()) return q.getText(0);
    Statement v = db.prepare("SELECT name FROM sqlite_master WHERE type = 'view' AND name = ?1 COLLATE NOCASE");
    v.bind(1, name);
    // The view's stored spelling, not the name asked for, goes into the text; a view name with any
    // other character gives no query at all.
    if (v.step() && isIdentifier(v.getText(0))) return "SELECT * FROM \"" + v.getText(0) + "\"";
    return {};
}

// DB is a const or a non-const connection: reading or writing.
template <typename DB>
Statement prepareStored(DB& db, std::string_view name, const std::vector<std::string>& params) {
    const std::string sql = storedSql(db, name);
    if (sql.empty())
        throw Failure(FailureKind::Database, "Хранимый запрос " + std::string(name) + " не найден в базе данных");
    Statement st = db.prepare(sql);
    // A count mismatch is refused instead of leaving parameters unbound: a query using ?1 and ?2
    // given three values throws "ожидает параметров: 2, передано: 3".
    if (static_cast<std::size_t>(st.parameterCount()) != params.size())
        throw Failure(FailureKind::Database, "Хранимый запрос " + std::string(name) +
                                                 " ожидает параметров: " + std::to_string(st.parameterCount()) +
                                                 ", передано: " + std::to_string(params.size()));
    // Parameters are numbered from 1, so params[0] fills ?1.
    for (std::size_t i = 0; i < params.size(); ++i) st.bind(static_cast<int>(i + 1), params[i]);
    return st;
}

}  // namespace

bool storedQueryExists(const Database& db, std::string_view name) { return !storedSql(db, name).empty(); }

Statement openStoredQuery(const Database& db, std::string_view name, const std::vector<std::string>& params) {
    return prepareStored(db, name, params);
}

int execStoredQuery(Database& db, std::string_view name, const std::vector<std::string>& params) {
    Statement st = prepareStored(db, name, params);
    st.exec();
    // Read straight after exec so the count belongs to this statement.
    return db.changes();
}

}  // namespace kmt3::db
