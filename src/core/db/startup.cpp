/*
 * Decides which window opens at start. runStartup reopens the database from the program folder
 * with the configured password. If any institution is present, the main window opens. An empty
 * branch database asks for the branch's name, which saveBranchOwnRecord then stores. An empty head
 * database imports the institution list first. A failure or a missing list closes the database and
 * returns StartWindow::None with a message.
 */
#include "core/db/startup.h"

#include "core/db/db_error.h"
#include "core/db/institution_import.h"

#include <algorithm>
#include <stdexcept>

namespace kmt3::db {

bool isFirstRun(const Database& db) { return db.scalarInt("SELECT EXISTS (SELECT 1 FROM T_INSTITUTION)", 0) == 0; }

DatabaseType databaseType(const Database& db) {
    // A TYPE_DB of 1 means a branch; any other value, or the fallback 0, is taken as the head.
    return db.scalarInt("SELECT TYPE_DB FROM T_TYPE_DB", 0) == 1 ? DatabaseType::Branch : DatabaseType::Head;
}

StartupOutcome runStartup(const ProgramFolder& folder, const Settings& settings, Database& db) {
    StartupOutcome out;
    try {
        // The current connection is closed before the new one is assigned over it.
        db.close();
        db = Database::open(folder.database(), settings.databasePassword);
        if (!isFirstRun(db)) {
            out.window = StartWindow::Main;
            return out;
        }
        if (databaseType(db) == DatabaseType::Branch) {
            out.window = StartWindow::BranchName;
            return out;
        }
        if (importInstitutionFromXml(db, folder.institutionList())) {
            out.window = StartWindow::Main;
            return out;
        }
        // The import returned false because the list file is absent, so the database is closed
        // below.
        out.errorMessage = kNoInstitutionListMessage;
    } catch (const std::exception& e) {
        // Import and open failures land here with the engine's text after the prefix.
        out.errorMessage = std::string(kConnectErrorPrefix) + e.what();
    }
    db.close();
    out.window = StartWindow::None;
    return out;
}

bool saveBranchOwnRecord(Database& db, const std::string& name) {
    // Blank means nothing but spaces and control characters.
    const bool blank = std::all_of(name.begin(), name.end(), [](unsigned char c) { return c <= ' '; });
    if (blank) return false;
    // The branch's own row is stored with PARENT_ID 0 under the fixed ID kBranchOwnId.
    db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (?1, 0, ?2)", kBranchOwnId, name);
    return true;
}

}  // namespace kmt3::db
