/*
 * Wraps one SQLite prepared statement. The constructor compiles the SQL, bind calls set positional
 * parameters, and step moves through the rows while the get functions read the current one. Every
 * engine error code is turned into a thrown Failure.
 */
#include "core/db/statement.h"

#include "core/db/engine_error.h"
#include "core/db/sqlite.h"
#include "core/platform/failure.h"
#include "core/platform/utf8_text.h"

#include <limits>

namespace kmt3::db {

void Statement::Finalizer::operator()(sqlite3_stmt* handle) const noexcept { sqlite3_finalize(handle); }

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    // A closed connection is refused here, before any engine call.
    if (db_ == nullptr) throw Failure(FailureKind::Database, "Нет подключения к базе данных");
    const char* tail = nullptr;
    sqlite3_stmt* handle = nullptr;
    // The length is passed explicitly, so the string_view need not be null-terminated.
    const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &handle, &tail);
    // The handle is owned before rc is checked, so it is finalized even when an error is thrown.
    stmt_.reset(handle);
    if (rc != SQLITE_OK) throw engineError(db_, rc);
    // SQL holding only whitespace or comments compiles with SQLITE_OK but yields a null handle.
    if (stmt_ == nullptr) throw Failure(FailureKind::Database, "Пустой текст запроса");
}

void Statement::check(int rc) const {
    if (rc != SQLITE_OK) throw engineError(db_, rc);
}

Statement& Statement::bind(int index, std::int64_t value) {
    check(sqlite3_bind_int64(stmt_.get(), index, value));
    return *this;
}

Statement& Statement::bind(int index, double value) {
    check(sqlite3_bind_double(stmt_.get(), index, value));
    return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes the engine copy the bytes, so the view may end right after binding.
    check(sqlite3_bind_text(stmt_.get(), index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bind(int index, std::nullptr_t) {
    check(sqlite3_bind_null(stmt_.get(), index));
    return *this;
}

Statement& Statement::bind(int index, const std::optional<double>& value) {
    // An empty optional binds SQL NULL rather than a number.
    return value ? bind(index, *value) : bind(index, nullptr);
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_.get());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The engine's message is captured before the reset. The reset then leaves the statement ready
    // for another run.
    Failure error = engineError(db_, rc);
    sqlite3_reset(stmt_.get());
    throw error;
}

void Statement::exec() {
    while (step()) {
    }
}

void Statement::reset() { sqlite3_reset(stmt_.get()); }

void Statement::clearBindings() { sqlite3_clear_bindings(stmt_.get()); }

int Statement::columnCount() const { return sqlite3_column_count(stmt_.get()); }

std::string Statement::columnName(int column) const {
    const char* name = sqlite3_column_name(stmt_.get(), column);
    return name != nullptr ? name : std::string();
}

// This is a linear scan over the result columns. On duplicate names the first one wins, and no
// match gives -1.
int Statement::columnIndex(std::string_view name) const {
    const int n = columnCount();
    for (int i = 0; i < n; ++i) {
        const char* c = sqlite3_column_name(stmt_.get(), i);
        if (c != nullptr && equalsNoCase(c, name)) return i;
    }
    return -1;
}

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_.get(), column) == SQLITE_NULL; }

std::int64_t Statement::getInt64(int column) const { return sqlite3_column_int64(stmt_.get(), column); }

int Statement::getInt(int column) const {
    const std::int64_t value = getInt64(column);
    // For example, a stored 3000000000 exceeds 2147483647, so this throws with the value and the
    // column name instead of wrapping around.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw Failure(FailureKind::Database,
                      "Значение " + std::to_string(value) + " поля " + columnName(column) +
                          " в базе данных вне допустимого диапазона целых чисел (от -2147483648 до 2147483647)");
    return static_cast<int>(value);
}

double Statement::getDouble(int column) const { return sqlite3_column_double(stmt_.get(), column); }

std::optional<double> Statement::getOptionalDouble(int column) const {
    // One call into the engine (and one turn of its lock) for both the type
    // and the value: rows of figures are read a value at a time.
    sqlite3_value* value = sqlite3_column_value(stmt_.get(), column);
    if (sqlite3_value_type(value) == SQLITE_NULL) return std::nullopt;
    return sqlite3_value_double(value);
}

std::string Statement::getText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), column));
    // NULL reads as an empty string; getOptionalText tells the two apart.
    if (text == nullptr) return {};
    // The length comes from column_bytes, taken after column_text, so embedded NUL bytes are kept.
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), column)));
}

std::optional<std::string> Statement::getOptionalText(int column) const {
    if (isNull(column)) return std::nullopt;
    return getText(column);
}

int Statement::parameterCount() const { return sqlite3_bind_parameter_count(stmt_.get()); }

}  // namespace kmt3::db
