#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace kmt3::db {

// A prepared statement: move-only, finalized on destruction. Parameters are
// positional (1-based, in the order of their markers); reads are 0-based.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, std::nullptr_t);
    Statement& bind(int index, const std::optional<double>& value);

    // Binds every argument in order, starting at parameter 1.
    template <typename... Args>
    Statement& bindAll(const Args&... args) {
        int i = 0;
        (bind(++i, args), ...);
        return *this;
    }

    // Advances to the next row; false when there is none left.
    bool step();
    // Runs the statement to its end (for statements without a result).
    void exec();
    // Rewinds the statement; bindings are kept.
    void reset();
    void clearBindings();

    int columnCount() const;
    std::string columnName(int column) const;
    // Index of the result column with this name (case-insensitive), or -1.
    int columnIndex(std::string_view name) const;
    bool isNull(int column) const;
    std::int64_t getInt64(int column) const;
    // Throws a Failure when the stored integer does not fit in 32 bits (a file
    // edited by hand): cut short, it would name another institution or row.
    int getInt(int column) const;
    double getDouble(int column) const;
    std::optional<double> getOptionalDouble(int column) const;
    std::string getText(int column) const;
    std::optional<std::string> getOptionalText(int column) const;

    int parameterCount() const;
    sqlite3_stmt* handle() const noexcept { return stmt_.get(); }

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* handle) const noexcept;
    };

    void check(int rc) const;

    sqlite3* db_ = nullptr;  // the connection it was prepared on, not owned
    std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
};

}  // namespace kmt3::db
