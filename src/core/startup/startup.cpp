/*
 * Picks the window the program opens with. runStartup reopens the database with the settings'
 * password and wait. It then goes to the main window when institutions exist, asks for the
 * branch's name on a branch database's first run, or imports the institution list on a head's
 * first run. Exceptions raised on the way become a database Failure. A list file that is absent
 * ends in an input Failure. saveBranchOwnRecord writes the row that ends a branch's first run.
 */
#include "core/startup/startup.h"

#include "core/db/database_type.h"
#include "core/platform/failure.h"
#include "core/startup/institution_import.h"

#include <algorithm>
#include <stdexcept>

namespace kmt3::startup {

bool isFirstRun(const db::Database& db) { return db.scalarInt("SELECT EXISTS (SELECT 1 FROM T_INSTITUTION)", 0) == 0; }

StartWindow runStartup(const ProgramFolder& folder, const Settings& settings, db::Database& db) {
    try {
        db.close();
        db = db::Database::open(folder.database(), settings.databasePassword, {settings.databaseWait()});
        if (!isFirstRun(db)) return StartWindow::Main;
        if (db::databaseType(db) == db::DatabaseType::Branch) return StartWindow::BranchName;
        // False only when the list file does not exist, which falls through to the input Failure
        // below.
        if (importInstitutionFromXml(db, folder.institutionList())) return StartWindow::Main;
    } catch (const std::exception& e) {
        db.close();
        throw Failure(FailureKind::Database, std::string(kConnectErrorPrefix) + e.what());
    }
    db.close();
    // Thrown outside the try block, so it keeps its Input kind and is not given the
    // connection-error prefix.
    throw Failure(FailureKind::Input, kNoInstitutionListMessage);
}

bool saveBranchOwnRecord(db::Database& db, const std::string& name) {
    // Blank means nothing but spaces and control characters.
    const bool blank = std::all_of(name.begin(), name.end(), [](unsigned char c) { return c <= ' '; });
    if (blank) return false;
    // An empty name also counts as blank, since all_of on an empty range is true. The branch's row
    // is its own parent root (PARENT_ID 0) under the fixed ID 9999.
    db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (?1, 0, ?2)", kBranchOwnId, name);
    return true;
}

}  // namespace kmt3::startup
