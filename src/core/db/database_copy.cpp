/*
 * Makes a single-file copy of an open database through the engine's online backup. A fresh
 * connection on a randomly named file beside the target is keyed with the password and receives
 * every page of the source in one backup step. It is then closed, which folds its own log into the
 * file, and the file is renamed over the target. Any failure along the way removes the temporary
 * file and its engine companions and rethrows, so the target is either the finished copy or left
 * as it was.
 */
#include "core/db/database_copy.h"

#include "core/db/engine_error.h"
#include "core/db/sqlite.h"
#include "core/platform/paths.h"
#include "core/platform/system_messages.h"

#include <memory>
#include <random>
#include <stdexcept>

namespace kmt3::db {

namespace fs = std::filesystem;

namespace {

struct ConnectionClose {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionClose>;

// The name is the target's name plus ".copy-" and a random number, in the target's own folder,
// e.g. "base.mdb" becomes "base.mdb.copy-123456" beside it, so the final rename stays inside one
// folder.
fs::path temporaryBeside(const fs::path& target) {
    std::random_device rd;
    fs::path name = target.filename();
    name += ".copy-" + std::to_string(rd());
    return target.parent_path() / name;
}

// Errors are ignored: each of the file, "-wal", "-shm" and "-journal" is removed if it is there,
// and an absent one is no failure.
void removeWithCompanions(const fs::path& file) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        fs::path companion = file;
        fs::remove(companion += suffix, ec);
    }
}

}  // namespace

void copyDatabase(const Database& source, const fs::path& target, const std::string& password) {
    if (!source.isOpen()) throw Failure(FailureKind::Database, "Нет подключения к базе данных");
    if (source.inTransaction()) throw std::logic_error("copyDatabase: the source is inside a transaction");
    const fs::path temp = temporaryBeside(target);
    try {
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(toUtf8(temp).c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // The handle is wrapped before rc is checked, so a handle returned by a failed open is
        // still closed on the throw, and engineError can still read its message.
        Connection copy(raw);
        if (rc != SQLITE_OK) throw engineError(raw, rc);
        rc = sqlite3_key(copy.get(), password.data(), static_cast<int>(password.size()));
        if (rc != SQLITE_OK) throw engineError(copy.get(), rc);
        sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", source.handle(), "main");
        if (backup == nullptr) throw engineError(copy.get(), sqlite3_errcode(copy.get()));
        // One step copies every page under one read of the source.
        rc = sqlite3_backup_step(backup, -1);
        const int finish = sqlite3_backup_finish(backup);
        // The step's own code is reported; only a step that returned OK without finishing falls
        // back to the finish code.
        if (rc != SQLITE_DONE) throw engineError(copy.get(), rc == SQLITE_OK ? finish : rc);
        if (finish != SQLITE_OK) throw engineError(copy.get(), finish);
        // The pages copied carry the source's journal mode; closing folds the
        // copy's own log into its file.
        rc = sqlite3_close(copy.release());
        if (rc != SQLITE_OK)
            throw Failure(FailureKind::Database, "Не удалось закрыть копию базы данных " + quotedPath(temp), rc);
        std::error_code ec;
        // The rename replaces an existing target.
        fs::rename(temp, target, ec);
        if (ec)
            throw Failure(FailureKind::Database,
                          "Не удалось записать копию базы данных «" + toUtf8(target) + "»: " + systemErrorText(ec));
    } catch (...) {
        removeWithCompanions(temp);
        throw;
    }
}

}  // namespace kmt3::db
