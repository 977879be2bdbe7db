#include "core/datagen/datagen.h"
#include "core/db/database.h"
#include "core/db/database_copy.h"
#include "core/db/engine_error.h"
#include "core/db/sqlite.h"
#include "core/db/stored_query.h"
#include "core/db/transaction.h"
#include "core/platform/failure.h"
#include "core/platform/lockable_file.h"
#include "core/platform/paths.h"
#include "fixtures/table_dump.h"
#include "fixtures/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

using namespace kmt3;
using kmt3::test::TestFolder;
using ::testing::AllOf;
using ::testing::HasSubstr;

namespace {

void addInstitution(db::Database& db, int id, int parent) {
    db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (?1, ?2, 'x')", id, parent);
}

void addRow(db::Database& db, int id, int section, int row, int dic, double gr3 = 0) {
    db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3) VALUES (?1, 22, 1, ?2, ?3, ?4, ?5)",
            id, section, row, dic, gr3);
}

}  // namespace

TEST(Database, DeletingAnInstitutionDeletesItsDataOnly) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1);
    addInstitution(db, 2, 1);
    addRow(db, 1, 6, 1, 0);
    addRow(db, 2, 6, 1, 0);
    addRow(db, 2, 3, 1, 10001);
    db.exec("DELETE FROM T_INSTITUTION WHERE ID = 2");
    EXPECT_EQ(db.scalarInt("SELECT count(*) FROM T_DATA", -1), 1);
    EXPECT_EQ(db.scalarInt("SELECT ID FROM T_DATA", -1), 1);
}

TEST(Database, DataOfAnUnknownInstitutionIsRefused) {
    TestFolder f;
    auto db = f.open();
    EXPECT_THROW(addRow(db, 42, 6, 1, 0), Failure);
}

TEST(Database, TheSixKeyColumnsAreUnique) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1);
    addRow(db, 1, 3, 1, 10001, 5);
    EXPECT_THROW(addRow(db, 1, 3, 1, 10001, 7), Failure);
    addRow(db, 1, 3, 1, 10002, 7);  // another speciality of the same row
    EXPECT_EQ(db.scalarInt("SELECT GR3 FROM T_DATA WHERE DIC_VAL = 10001", -1), 5);
}

TEST(Database, NewRowsHaveZeroInEveryValueColumn) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1);
    db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL) VALUES (1, 22, 1, 6, 1, 0)");
    auto st = db.prepare("SELECT * FROM T_DATA");
    ASSERT_TRUE(st.step());
    for (int c = st.columnIndex("GR3"); c <= st.columnIndex("GR28"); ++c) {
        EXPECT_FALSE(st.isNull(c)) << st.columnName(c);
        EXPECT_EQ(st.getDouble(c), 0.0) << st.columnName(c);
    }
}

TEST(Database, TextLongerThanItsColumnIsRefused) {
    TestFolder f;
    auto db = f.open();
    EXPECT_THROW(db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, OKPO) VALUES (1, 1, '123456789')"), Failure);
    db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, OKPO) VALUES (1, 1, '12345678')");
}

TEST(Database, OpeningFailsWithTheEnginesMessage) {
    TestFolder f;
    // Wrong password.
    try {
        db::Database::open(f.folder.database(), "wrong");
        FAIL() << "opened with a wrong password";
    } catch (const Failure& e) {
        EXPECT_NE(std::string(e.what()).find("не является базой данных программы"), std::string::npos) << e.what();
    }
    // Missing file: never created by opening.
    EXPECT_THROW(db::Database::open(f.dir / "none.mdb", test::kPassword), Failure);
    EXPECT_FALSE(std::filesystem::exists(f.dir / "none.mdb"));
    // A file that is not a database.
    test::writeText(f.dir / "junk.mdb", std::string(4096, 'x'));
    EXPECT_THROW(db::Database::open(f.dir / "junk.mdb", test::kPassword), Failure);
}

TEST(Database, TheFileIsEncrypted) {
    TestFolder f;
    const std::string bytes = test::readText(f.folder.database());
    EXPECT_EQ(bytes.find("SQLite format 3"), std::string::npos);
    EXPECT_EQ(bytes.find("T_INSTITUTION"), std::string::npos);
}

TEST(Database, TransactionRollsBackUnlessCommitted) {
    TestFolder f;
    auto db = f.open();
    {
        db::Transaction tx(db);
        addInstitution(db, 1, 1);
    }
    EXPECT_EQ(db.scalarInt("SELECT count(*) FROM T_INSTITUTION", -1), 0);
    {
        db::Transaction outer(db);
        addInstitution(db, 1, 1);
        {
            db::Transaction inner(db);
            addInstitution(db, 2, 1);
        }  // the inner part rolls back alone
        outer.commit();
    }
    EXPECT_EQ(db.scalarInt("SELECT count(*) FROM T_INSTITUTION", -1), 1);
    EXPECT_FALSE(db.inTransaction());
}

TEST(Database, LockFileIsHeldWhileOpenAndRemovedAfter) {
    TestFolder f;
    const auto lock = db::LockFile::pathFor(f.folder.database());
    EXPECT_EQ(lock.filename(), "dbkmt3.ldb");
    EXPECT_FALSE(db::LockFile::isHeld(f.folder.database()));
    {
        auto db = f.open();
        EXPECT_TRUE(std::filesystem::exists(lock));
        EXPECT_TRUE(db::LockFile::isHeld(f.folder.database()));
    }
    EXPECT_FALSE(db::LockFile::isHeld(f.folder.database()));
    EXPECT_FALSE(std::filesystem::exists(lock));
    // A lock file left behind by a crash holds nothing.
    test::writeText(lock, "");
    EXPECT_FALSE(db::LockFile::isHeld(f.folder.database()));
}

// The statements open on a connection, finalized or not.
int openStatements(const db::Database& db) {
    int n = 0;
    for (sqlite3_stmt* st = sqlite3_next_stmt(db.handle(), nullptr); st != nullptr; st = sqlite3_next_stmt(db.handle(), st))
        ++n;
    return n;
}

TEST(Database, AMovedConnectionKeepsItsLockAndAReplacedOneIsClosedAndLetGo) {
    TestFolder first, second;
    const auto held = [](const TestFolder& f) { return db::LockFile::isHeld(f.folder.database()); };
    auto a = first.open();
    addInstitution(a, 1, 1);
    db::Database b = std::move(a);
    EXPECT_FALSE(a.isOpen());
    EXPECT_THROW(a.execScript("SELECT 1;"), Failure);
    ASSERT_TRUE(b.isOpen());
    EXPECT_EQ(b.path(), first.folder.database());
    EXPECT_TRUE(held(first));
    EXPECT_EQ(b.scalarInt("SELECT count(*) FROM T_INSTITUTION", -1), 1);

    // Moved onto an open connection: that one is closed (its log written
    // back into the file and removed) and its lock let go.
    b = second.open();
    EXPECT_FALSE(held(first));
    EXPECT_FALSE(std::filesystem::exists(first.folder.database().string() + "-wal"));
    EXPECT_TRUE(held(second));
    EXPECT_EQ(b.scalarInt("SELECT count(*) FROM T_INSTITUTION", -1), 0);
    EXPECT_EQ(first.open().scalarInt("SELECT count(*) FROM T_INSTITUTION", -1), 1);

    b.close();
    EXPECT_FALSE(b.isOpen());
    EXPECT_FALSE(held(second));
    // An open that fails holds nothing afterwards.
    EXPECT_THROW(db::Database::open(second.folder.database(), "wrong"), Failure);
    EXPECT_FALSE(held(second));
}

TEST(Statement, AMovedStatementGoesOnAndAReplacedOneIsFinalized) {
    TestFolder f;
    auto db = f.open();
    for (int id = 1; id <= 3; ++id) addInstitution(db, id, 1);
    {
        auto st = db.prepare("SELECT ID FROM T_INSTITUTION ORDER BY ID");
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.getInt(0), 1);
        db::Statement moved = std::move(st);
        EXPECT_EQ(moved.getInt(0), 1);
        ASSERT_TRUE(moved.step());
        EXPECT_EQ(moved.getInt(0), 2);
        EXPECT_EQ(openStatements(db), 1);

        moved = db.prepare("SELECT count(*) FROM T_INSTITUTION");
        EXPECT_EQ(openStatements(db), 1);
        ASSERT_TRUE(moved.step());
        EXPECT_EQ(moved.getInt(0), 3);
        moved.reset();
        // Finalized, the first one no longer holds its read open (a table
        // cannot be dropped while a statement reads).
        db.execScript("DROP TABLE T_TYPE_DB;");
    }
    EXPECT_EQ(openStatements(db), 0);
}

TEST(StoredQuery, RunsByNameWithPositionalTextParameters) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1);
    const std::vector<std::string> params = {"1", "22", "1", "6"};
    {
        auto q = db::openStoredQuery(db, "Q_Count_Primary_Add", params);
        EXPECT_TRUE(q.step());  // section 2.2 has no total rows yet
    }
    db::execStoredQuery(db, "Q_Primary_Add", params);
    const auto rows = db.scalarInt("SELECT count(*) FROM T_Form_Row WHERE ID_FORM = 22 AND ID_SECTION = 6", -1);
    EXPECT_GT(rows, 0);
    EXPECT_EQ(db.scalarInt("SELECT count(*) FROM T_DATA WHERE ID = 1 AND ID_SECTION = 6 AND ID_VO = 1 AND DIC_VAL = 0", -1),
              rows);
    {
        auto q = db::openStoredQuery(db, "Q_Count_Primary_Add", params);
        EXPECT_FALSE(q.step());
    }
    // Running it again creates nothing twice.
    db::execStoredQuery(db, "Q_Primary_Add", params);
    EXPECT_EQ(db.scalarInt("SELECT count(*) FROM T_DATA", -1), rows);

    // A view by name, any case.
    auto inst = db::openStoredQuery(db, "q_institution");
    ASSERT_TRUE(inst.step());
    EXPECT_EQ(inst.getInt(inst.columnIndex("iii")), 0);

    EXPECT_THROW(db::openStoredQuery(db, "Q_Nothing"), Failure);
    EXPECT_THROW(db::openStoredQuery(db, "Q_INSTITUTION; DROP TABLE T_DATA"), Failure);
    EXPECT_THROW(db::openStoredQuery(db, "Q_Count_Primary_Add", {"1"}), Failure);
    EXPECT_THROW(db::execStoredQuery(db, "Q_Primary_Add", {"1"}), Failure);
    // A query that writes is not opened on a connection given for reading.
    const db::Database& reading = db;
    EXPECT_THROW(db::openStoredQuery(reading, "Q_Primary_Add", params), std::logic_error);
    EXPECT_EQ(db.scalarInt("SELECT count(*) FROM T_DATA", -1), rows);
}

TEST(Database, AnEmptyPasswordIsSaidPlainlyWithWhereItIsSet) {
    TestFolder f;
    for (const bool create : {false, true}) {
        const auto file = create ? f.dir / "new.mdb" : f.folder.database();
        try {
            if (create)
                db::Database::create(file, "");
            else
                db::Database::open(file, "");
            FAIL() << "opened with an empty password";
        } catch (const Failure& e) {
            EXPECT_EQ(std::string(e.what()), db::kEmptyPasswordMessage);
        }
    }
    EXPECT_NE(std::string(db::kEmptyPasswordMessage).find("kmt3.ini"), std::string::npos);
    EXPECT_NE(std::string(db::kEmptyPasswordMessage).find("database/password"), std::string::npos);
    EXPECT_NE(std::string(db::kEmptyPasswordMessage).find("KMT3_DB_PASSWORD"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(f.dir / "new.mdb"));
}

TEST(Database, TheSchemaVersionIsStampedAndADatabaseOfAnotherIsRefused) {
    TestFolder f;
    EXPECT_EQ(f.open().scalarInt("PRAGMA user_version", -1), db::kSchemaVersion);
    EXPECT_EQ(db::kSchemaVersion, 1);
    const auto openMessage = [&](const std::filesystem::path& file) {
        try {
            db::Database::open(file, test::kPassword);
        } catch (const Failure& e) {
            return std::string(e.what());
        }
        return std::string("opened");
    };
    struct Case {
        int stamp;
        const char* found;
    };
    for (const Case c : {Case{0, "версия её схемы 0 (версия не отмечена"}, Case{2, "версия её схемы 2,"}}) {
        // Stamped behind the program's back: it would not open the file after.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(toUtf8(f.folder.database()).c_str(), &raw), SQLITE_OK);
        sqlite3_key(raw, test::kPassword, 5);
        ASSERT_EQ(sqlite3_exec(raw, ("PRAGMA user_version = " + std::to_string(c.stamp)).c_str(), nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
        const std::string m = openMessage(f.folder.database());
        EXPECT_NE(m.find(c.found), std::string::npos) << m;
        EXPECT_NE(m.find("программа работает с версией 1"), std::string::npos) << m;
    }
    // A database of the right password but of other tables altogether.
    {
        auto foreign = db::Database::create(f.dir / "foreign.mdb", test::kPassword);
        foreign.execScript("CREATE TABLE T_DATA (ID INTEGER);");
    }
    EXPECT_NE(openMessage(f.dir / "foreign.mdb").find("версия её схемы 0"), std::string::npos);
}

TEST(Database, EngineFailuresBeginWithWhatHappenedInRussian) {
    TestFolder f;
    test::writeText(f.dir / "junk.mdb", std::string(4096, 'x'));
    for (const auto& [file, password] : {std::pair{f.folder.database(), std::string("wrong")},
                                         std::pair{f.dir / "junk.mdb", std::string(test::kPassword)}}) {
        try {
            db::Database::open(file, password);
            FAIL() << file;
        } catch (const Failure& e) {
            EXPECT_EQ(std::string(e.what()), "Файл «" + file.string() +
                                                 "» не является базой данных программы или зашифрован другим "
                                                 "паролем (код 26)");
        }
    }
}

TEST(Database, CommitsGoThroughAWriteAheadLogSyncedInFull) {
    TestFolder f;
    auto db = f.open();
    auto mode = db.prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.getText(0), "wal");
    EXPECT_EQ(db.scalarInt("PRAGMA synchronous", -1), 2);  // FULL
    EXPECT_EQ(db.scalarInt("PRAGMA auto_vacuum", -1), 2);  // INCREMENTAL
}

TEST(Database, ALargeLogIsWrittenBackAndEmptiedUnlessAnotherConnectionReads) {
    TestFolder f;
    int waits = 0;
    auto db = db::Database::open(f.folder.database(), test::kPassword, {std::chrono::seconds(5), [&] { ++waits; }});
    const auto log = f.folder.database().string() + "-wal";
    const auto fill = [&] {
        db.execScript("CREATE TABLE IF NOT EXISTS filler (x); DELETE FROM filler;"
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
                      "INSERT INTO filler SELECT printf('%.200c', 'x') FROM n;");
        return std::filesystem::file_size(log);
    };
    ASSERT_GT(fill(), db::Database::kLogSizeKept);
    {
        // Another copy of the program reads what was there before the last
        // change: the log cannot be emptied under it, and nothing waits.
        auto reader = f.open();
        reader.execScript("BEGIN;");
        EXPECT_EQ(reader.scalarInt("SELECT count(*) FROM filler", -1), 30000);
        ASSERT_GT(fill(), db::Database::kLogSizeKept);
        EXPECT_FALSE(db.emptyLargeLog());
        EXPECT_EQ(waits, 0);
        EXPECT_GT(std::filesystem::file_size(log), db::Database::kLogSizeKept);
        reader.execScript("COMMIT;");
    }
    {
        db::Transaction tx(db);
        EXPECT_FALSE(db.emptyLargeLog());  // not inside a transaction
    }
    EXPECT_TRUE(db.emptyLargeLog());
    // Emptied and started anew with one page, the schema version as it was.
    const auto frame = static_cast<std::uintmax_t>(db.scalarInt("PRAGMA page_size", -1)) + 24;
    EXPECT_EQ(std::filesystem::file_size(log), 32 + frame);
    EXPECT_EQ(db.scalarInt("PRAGMA user_version", -1), db::kSchemaVersion);
    EXPECT_FALSE(db.emptyLargeLog());  // a small log is left to the engine
    db.execScript("UPDATE filler SET x = 'y' WHERE rowid = 1;");
    db.close();
    auto again = f.open();
    EXPECT_EQ(again.scalarInt("SELECT count(*) FROM filler", -1), 30000);
    EXPECT_EQ(again.scalarInt("SELECT count(*) FROM filler WHERE x = 'y'", -1), 1);
}

TEST(Database, ACopyOfAnOpenDatabaseHoldsTheLastCommit) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1);
    // The commit is in the log, not yet in the file.
    EXPECT_GT(std::filesystem::file_size(f.dir / "DBKMT3.mdb-wal"), 0u);
    db::copyDatabase(db, f.dir / "copy.mdb", test::kPassword);
    EXPECT_FALSE(std::filesystem::exists(f.dir / "copy.mdb-wal"));
    {
        auto copy = db::Database::open(f.dir / "copy.mdb", test::kPassword);
        EXPECT_EQ(copy.scalarInt("SELECT count(*) FROM T_INSTITUTION", -1), 1);
        EXPECT_EQ(copy.scalarInt("PRAGMA user_version", -1), db::kSchemaVersion);
    }
    // The copy file alone, as a backup would carry it.
    std::filesystem::create_directory(f.dir / "alone");
    std::filesystem::copy_file(f.dir / "copy.mdb", f.dir / "alone" / "copy.mdb");
    EXPECT_EQ(db::Database::open(f.dir / "alone" / "copy.mdb", test::kPassword)
                  .scalarInt("SELECT count(*) FROM T_INSTITUTION", -1),
              1);
    // A copy that cannot be written leaves nothing.
    EXPECT_THROW(db::copyDatabase(db, f.dir / "none" / "copy.mdb", test::kPassword), Failure);
    EXPECT_FALSE(std::filesystem::exists(f.dir / "none"));
    // Inside a transaction there is no last commit to copy.
    db::Transaction tx(db);
    EXPECT_THROW(db::copyDatabase(db, f.dir / "copy2.mdb", test::kPassword), std::logic_error);
}

namespace {

// Holds the database's lock file exclusively, as a backup or restore does.
class ExclusiveLock {
public:
    explicit ExclusiveLock(const std::filesystem::path& database) {
        std::error_code error;
        file_ = LockableFile::open(db::LockFile::pathFor(database), true, error);
        file_.tryLock(LockableFile::Lock::Exclusive);
    }
    void release() { file_ = LockableFile(); }

private:
    LockableFile file_;
};

struct LockWaitScope {
    explicit LockWaitScope(db::LockWait wait) { db::setLockWait(std::move(wait)); }
    ~LockWaitScope() { db::setLockWait({}); }
};

}  // namespace

TEST(Database, OpeningWaitsABoundedTimeWhileABackupHoldsTheLock) {
    TestFolder f;
    std::vector<std::pair<long, bool>> seen;
    std::function<void()> onWait;
    const LockWaitScope scope(db::LockWait{std::chrono::milliseconds(400), [&](auto waited, auto, bool done) {
                                               seen.emplace_back(static_cast<long>(waited.count()), done);
                                               if (!done && onWait) onWait();
                                           }});
    {
        ExclusiveLock backup(f.folder.database());
        try {
            f.open();
            FAIL() << "opened while the lock was held";
        } catch (const Failure& e) {
            EXPECT_EQ(std::string(e.what()), "База данных «" + f.folder.database().string() +
                                                 "» используется другой копией программы (например, идёт "
                                                 "создание или восстановление резервной копии). Дождитесь "
                                                 "окончания и повторите действие");
        }
        ASSERT_GE(seen.size(), 3u);
        EXPECT_FALSE(seen.front().second);
        EXPECT_TRUE(seen.back().second);
        EXPECT_GE(seen.back().first, 400);
    }
    // Let go during the wait: the open goes on.
    seen.clear();
    ExclusiveLock backup(f.folder.database());
    onWait = [&] { backup.release(); };
    EXPECT_NO_THROW(f.open());
    onWait = nullptr;
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.back().second);
    // A free lock is taken without a word.
    seen.clear();
    EXPECT_NO_THROW(f.open());
    EXPECT_TRUE(seen.empty());
}

// The last connection out removes the lock file; one that opened the path
// just before and locks just after must not hold a lock on the removed file
// (a restore would then see no holder and replace the database under it).
TEST(Database, ALockTakenOnALockFileRemovedMeanwhileIsTakenAgainOnTheOneThere) {
    TestFolder f;
    const auto database = f.folder.database();
    const auto lockPath = db::LockFile::pathFor(database);
    std::optional<db::Database> first(f.open());
    int calls = 0;
    // Between the second's opening of the file and its locking, the first
    // lets go and removes it.
    db::detail::setBetweenOpenAndLock([&] {
        if (++calls == 1) first.reset();
    });
    auto second = f.open();
    db::detail::setBetweenOpenAndLock({});
#ifndef _WIN32
    ASSERT_GE(calls, 2);  // the file was opened again
#endif
    // (Windows may keep a removed file at its path while a handle is open
    // on it, the second's among them: the lock is then held on the file the
    // path still names, and goes with it when the second closes.)
    EXPECT_TRUE(std::filesystem::exists(lockPath));
    EXPECT_TRUE(db::LockFile::isHeld(database));
    // Whoever wants the database alone sees the holder.
    EXPECT_FALSE(db::LockFile::lockExclusively(database).valid());
    second.close();
    EXPECT_TRUE(db::LockFile::lockExclusively(database).valid());
}

// A second writer waits for the first as long as the engine waits, then
// hears that another copy of the program is writing; a writer that finishes
// within the wait lets it through. Also when the operation reads before it
// writes.
TEST(Database, ASecondWriterWaitsForTheFirstThenSaysAnotherCopyIsWriting) {
    TestFolder f;
    auto first = f.open();
    int waits = 0;
    std::function<void()> onWait;
    auto second = db::Database::open(f.folder.database(), test::kPassword, {std::chrono::milliseconds(200), [&] {
                                                                                ++waits;
                                                                                if (onWait) onWait();
                                                                            }});
    first.execScript("BEGIN IMMEDIATE; INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (1, 1, 'Первая');");
    const auto write = [&] {
        db::Transaction tx(second);
        second.scalarInt("SELECT count(*) FROM T_INSTITUTION", 0);
        second.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (2, 2, 'Вторая')");
        tx.commit();
    };
    try {
        write();
        FAIL() << "written while another writer held the database";
    } catch (const Failure& e) {
        EXPECT_EQ(std::string(e.what()), db::databaseBusyMessage(f.folder.database()) + " (код 5)");
    }
    EXPECT_EQ(waits, 1);
    EXPECT_FALSE(second.inTransaction());

    // The first commits while the second waits: the second's write goes on.
    waits = 0;
    onWait = [&] { first.execScript("COMMIT;"); };
    EXPECT_NO_THROW(write());
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(second.scalarInt("SELECT count(*) FROM T_INSTITUTION", -1), 2);
}

#ifndef _WIN32  // Windows removes or replaces no file the engine holds open
// A copy whose database file was replaced under it (a restore by another
// copy) or removed writes into a file nobody opens again: every change of
// it is refused with a message that says so, and no change reaches the
// file that now stands at the path.
TEST(Database, AChangeToAFileReplacedOrRemovedUnderTheConnectionIsRefused) {
    struct Case {
        const char* name;
        std::function<void(db::Database&)> change;
    };
    const std::vector<Case> cases = {
        {"one statement", [](db::Database& db) { addInstitution(db, 5, 5); }},
        {"a transaction",
         [](db::Database& db) {
             db::Transaction tx(db);
             addInstitution(db, 5, 5);
             addRow(db, 5, 6, 1, 0, 3);
             tx.commit();
         }},
        {"generated figures",
         [](db::Database& db) {
             datagen::GenOptions o;
             o.branches = 3;
             datagen::generateData(db, o);
         }},
    };
    for (const bool replaced : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (replaced ? ", the file replaced" : ", the file removed"));
            TestFolder f;
            const auto path = f.folder.database();
            auto running = f.open();
            addInstitution(running, 1, 1);
            // What a restore does: a whole other database renamed over the
            // file, the old log gone.
            const auto restored = f.dir / "restored.mdb";
            test::makeDatabase(restored);
            std::string before;
            {
                auto other = db::Database::open(restored, test::kPassword);
                addInstitution(other, 7, 7);
                before = test::dumpTables(other);
            }
            for (const char* log : {"-wal", "-shm"}) std::filesystem::remove(path.string() + log);
            if (replaced)
                std::filesystem::rename(restored, path);
            else
                std::filesystem::remove(path);
            try {
                c.change(running);
                ADD_FAILURE() << "the change was taken";
            } catch (const Failure& e) {
                EXPECT_NE(std::string(e.what()).find("заменён или удалён, пока программа работала с ним"),
                          std::string::npos)
                    << e.what();
                EXPECT_NE(std::string(e.what()).find("Изменение не сохранено"), std::string::npos);
            }
            running.close();
            if (replaced) {
                EXPECT_EQ(test::dumpTables(f.open()), before);
            }
        }
    }
}
#endif

// A NUL byte would key the file with the part of the password before it.
TEST(Database, APasswordWithANulByteIsRefused) {
    TestFolder f;
    for (const bool create : {false, true}) {
        const auto file = create ? f.dir / "new.mdb" : f.folder.database();
        const std::string password("\0tovak", 6);
        try {
            if (create)
                db::Database::create(file, password);
            else
                db::Database::open(file, password);
            FAIL() << "opened with a NUL byte in the password";
        } catch (const Failure& e) {
            EXPECT_EQ(std::string(e.what()), db::kNulPasswordMessage);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(f.dir / "new.mdb"));
}

#ifndef _WIN32  // links and folders of these names are made on POSIX here
// The engine keeps its log, its index and its journal beside the database
// and writes them where their names lead: a symbolic link or another kind
// of file standing at one of those names is refused before the database is
// opened, and what the link names stays as it was (the log frames would
// overwrite it).
TEST(Database, ALinkOrAFolderWhereTheEngineKeepsItsLogIsRefused) {
    for (const char* journal : {"-wal", "-shm", "-journal"}) {
        for (const bool link : {true, false}) {
            SCOPED_TRACE(std::string(journal) + (link ? ", a link" : ", a folder"));
            TestFolder f;
            const auto target = f.dir / "victim.txt";
            test::writeText(target, "kept as it is");
            std::filesystem::path name = f.folder.database();
            name += journal;
            if (link)
                std::filesystem::create_symlink(target, name);
            else
                std::filesystem::create_directory(name);
            try {
                auto db = db::Database::open(f.folder.database(), test::kPassword);
                db.execScript("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (1, 1, 'Колледж')");
                FAIL() << "opened";
            } catch (const Failure& e) {
                EXPECT_THAT(e.what(), AllOf(HasSubstr("База данных «" + toUtf8(f.folder.database()) + "» не открыта"),
                                            HasSubstr("«" + toUtf8(name) + "» — " +
                                                      (link ? "символическая ссылка" : "не обычный файл")),
                                            HasSubstr("Удалите")));
            }
            EXPECT_EQ(test::readText(target), "kept as it is");
            EXPECT_TRUE(std::filesystem::is_symlink(name) || std::filesystem::is_directory(name));
        }
    }
}
#endif
