#pragma once

#include "core/db/lock_file.h"
#include "core/db/statement.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

struct sqlite3;

namespace kmt3::db {

// The version of the tables this program reads and writes, stamped into the
// file by the database builder (`PRAGMA user_version`) and checked on every
// open. Any change of data/sql/00_schema.sql raises it.
inline constexpr int kSchemaVersion = 1;

// The one connection to the database file, keyed with the database password.
// Foreign keys are on; the lock file is held while the connection is open.
// Changes go through a write-ahead log ("DBKMT3.mdb-wal" beside the file)
// and a commit is on the disk when it returns (synchronous FULL), so a
// committed value survives a power cut. Copy an open database with
// copyDatabase(): the file alone may lack the last commits.
// Move-only: a moved-from Database is closed.
// How a connection waits for another copy that is writing: a statement
// that finds the database locked tries again until `busyWait` has passed,
// then fails with the message that another copy is writing. `waiting` hears
// of each wait as it starts.
struct OpenOptions {
    OpenOptions() = default;
    OpenOptions(std::chrono::milliseconds wait, std::function<void()> onWait = {})
        : busyWait(wait), waiting(std::move(onWait)) {}

    std::chrono::milliseconds busyWait{5000};
    std::function<void()> waiting;
};

// The files the engine keeps beside a database ("-wal", "-shm",
// "-journal"): the first that stands there as something else than a
// regular file (a symbolic link, a folder, a pipe), which the engine would
// write through or into; none when all are regular files or absent.
std::optional<std::filesystem::path> journalNotAFile(const std::filesystem::path& database);

class Database {
public:
    Database() = default;

    // Opens an existing file; throws a Failure with a message that says what to
    // do when the password is empty, the file is missing, damaged, keyed with
    // another password, of another schema version, read-only or in a
    // read-only folder, in use by a backup or restore past the lock wait, or
    // when one of its engine's files beside it is no regular file
    // (journalNotAFile).
    static Database open(const std::filesystem::path& file, const std::string& password, OpenOptions options = {});
    // Creates a new, empty file (the database builder's use only).
    static Database create(const std::filesystem::path& file, const std::string& password);

    bool isOpen() const noexcept { return db_ != nullptr; }
    // Closes the connection, then lets the lock file go.
    void close();
    const std::filesystem::path& path() const noexcept { return path_; }

    // A statement that only reads. Writing takes a non-const connection: a
    // statement that would write is refused here (std::logic_error), so the
    // types say who writes.
    Statement prepare(std::string_view sql) const;
    // Any statement, writing ones included.
    Statement prepare(std::string_view sql);
    // Runs one or more statements without parameters or results.
    void execScript(std::string_view sql);
    // Runs one statement with parameters bound in order.
    template <typename... Args>
    void exec(std::string_view sql, const Args&... args) {
        Statement st = prepare(sql);
        st.bindAll(args...);
        st.exec();
    }
    // Runs a query and returns the first column of its first row as an
    // integer, or the fallback when there is no row or the value is NULL.
    template <typename... Args>
    std::int64_t scalarInt(std::string_view sql, std::int64_t fallback, const Args&... args) const {
        Statement st = prepare(sql);
        st.bindAll(args...);
        if (!st.step() || st.isNull(0)) return fallback;
        return st.getInt64(0);
    }

    // Writes the log back into the file and empties it when it has grown
    // beyond the size the engine keeps, so that the next change does not pay
    // for cutting a large log short (a gate that wrote a large protocol
    // leaves it so). Never waits: while another connection reads, the log
    // stays as it is. True when the log was emptied. The log emptied is
    // started anew at once (see restartLog).
    bool emptyLargeLog();

    int changes() const;
    std::int64_t lastInsertRowId() const;
    bool inTransaction() const;
    sqlite3* handle() const noexcept { return db_.get(); }

    // The size the log is cut back to after it has grown beyond it.
    static constexpr std::uintmax_t kLogSizeKept = 4 * 1024 * 1024;

private:
    // Closes the connection, then releases the lock file it holds: the close
    // still writes to the file (it checkpoints the log), so nobody may take
    // the file for a backup or restore before it is over.
    struct Closer {
        LockFile lock;
        void operator()(sqlite3* handle) noexcept;
    };

    static Database openWith(const std::filesystem::path& file, const std::string& password, bool create,
                             OpenOptions options);

    // The engine's busy handler: waits as the options say, unless held off
    // (a step that must never wait for another connection).
    struct BusyWait {
        OpenOptions options;
        std::chrono::steady_clock::time_point since;
        bool heldOff = false;
        static int retry(void* self, int count);
    };
    class NoWait;

    // The first change after the log was emptied starts it anew, and the
    // engine then syncs the log once more than for any other change (about
    // as much as the change itself costs). One write that changes nothing,
    // the schema version written back as it is, takes that sync here, so
    // that the user's next change does not. Never waits: while another
    // connection writes, its change starts the log.
    void restartLog();

    std::filesystem::path path_;
    // Where the engine finds it, whatever becomes of this object by moves.
    std::unique_ptr<BusyWait> busy_;
    std::unique_ptr<sqlite3, Closer> db_;
};

}  // namespace kmt3::db
