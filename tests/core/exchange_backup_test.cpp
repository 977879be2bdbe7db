// Backup and restore of the whole database: a consistent copy from the open
// connection, and a restore that checks what it takes before it replaces the
// database in one rename, keeps the old one, and refuses what is not a
// database of the program without touching the current one.

#include "core/db/database.h"
#include "core/db/sqlite.h"
#include "core/exchange/archive.h"
#include "core/exchange/backup.h"
#include "core/exchange/exchange_error.h"
#include "exchange_fixture.h"
#include "fixtures/table_dump.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using namespace kmt3;
using namespace kmt3::exchange;
using namespace kmt3::test;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

namespace {

struct BackupFixture : ::testing::Test {
    TestFolder folder;
    fs::path database = folder.folder.database();
    fs::path copyFolder = folder.folder.copyFolder();
    void SetUp() override {
        fs::create_directory(copyFolder);
        auto db = folder.open();
        addInstitution(db, 1, 1, "Колледж");
        addInstitution(db, 2, 1, "Филиал");
        addRow(db, 2, 1, 6, 1, 0, {{3, 5.0}, {4, 0.5}});
    }
    std::string dump() const { return dumpTables(folder.open(), {"T_INSTITUTION", "T_DATA", "T_Forms"}); }
    // The names in the program folder but the database's own companions.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder.dir.path())) {
            const auto name = e.path().filename().string();
            if (name != "DBKMT3.mdb" && name != "Copy") names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST_F(BackupFixture, BackupThenChangeThenRestoreGivesTheDataBack) {
    const std::string atBackup = dump();
    fs::path archive;
    {
        auto db = folder.open();
        archive = makeBackup(db, copyFolder, kPassword);
        db.execScript("DELETE FROM T_INSTITUTION WHERE ID = 2; UPDATE T_INSTITUTION SET NAME = 'Другое' WHERE ID = 1;");
    }
    EXPECT_EQ(archive, copyFolder / "dbkmt3.zip");
    EXPECT_EQ(archiveEntryNames(archive), std::vector<std::string>{"dbkmt3.mdb"});
    const std::string changed = dump();
    ASSERT_NE(changed, atBackup);

    EXPECT_EQ(restoreBackup(database, archive, kPassword), RestoreOutcome::Restored);
    EXPECT_EQ(dump(), atBackup);
    // The database that was replaced is kept once.
    EXPECT_EQ(dumpTables(db::Database::open(fs::path(database.string() + ".bak"), kPassword),
                         {"T_INSTITUTION", "T_DATA", "T_Forms"}),
              changed);
    EXPECT_EQ(restoreBackup(database, archive, kPassword), RestoreOutcome::Restored);
    EXPECT_EQ(dumpTables(db::Database::open(fs::path(database.string() + ".bak"), kPassword),
                         {"T_INSTITUTION", "T_DATA", "T_Forms"}),
              atBackup);
    // The lock file stays: someone may be waiting on it.
    EXPECT_EQ(leftovers(), (std::vector<std::string>{"DBKMT3.mdb.bak", "dbkmt3.ldb"}));
}

TEST_F(BackupFixture, TheCopyHoldsTheLastCommitAndTheArchiveKeepsItsOtherEntries) {
    const fs::path archive = copyFolder / "dbkmt3.zip";
    writeArchiveEntry(archive, "readme.txt", "other", "");
    auto db = folder.open();
    makeBackup(db, copyFolder, kPassword);
    addInstitution(db, 3, 1, "Новый филиал");  // committed, still in the write-ahead log
    ASSERT_GT(fs::file_size(database.string() + "-wal"), 0u);
    makeBackup(db, copyFolder, kPassword);  // the same folder again: one entry, the latest copy
    EXPECT_EQ(archiveEntryNames(archive), (std::vector<std::string>{"readme.txt", "dbkmt3.mdb"}));

    TempDir other;
    extractArchiveEntry(archive, "dbkmt3.mdb", "", other / "dbkmt3.mdb", kMaxRestoredBytes);
    EXPECT_EQ(db::Database::open(other / "dbkmt3.mdb", kPassword).scalarInt("SELECT count(*) FROM T_INSTITUTION", -1), 3);
    EXPECT_EQ(leftovers(), (std::vector<std::string>{"DBKMT3.mdb-shm", "DBKMT3.mdb-wal", "dbkmt3.ldb"}));
}

TEST_F(BackupFixture, WhatIsNotADatabaseOfTheProgramIsRefusedAndTheDatabaseStays) {
    TempDir dir;
    const auto archiveWith = [&](const std::string& name, const std::string& entry, const std::string& bytes) {
        writeArchiveEntry(dir / name, entry, bytes, "");
        return dir / name;
    };
    // A database file made by hand: another password, no form tables, an
    // older version, a damaged page.
    const auto databaseFile = [&](const std::string& name, const std::string& password, const std::string& script) {
        const fs::path file = dir / name;
        {
            auto db = db::Database::create(file, password);
            db.execScript(script);
        }
        return readText(file);
    };
    std::string damaged;
    {
        auto db = folder.open();
        makeBackup(db, dir.path(), kPassword);
        damaged = readArchiveEntry(dir / "dbkmt3.zip", "dbkmt3.mdb", "", 1 << 28);
        for (std::size_t i = 40000; i < 40400 && i < damaged.size(); ++i) damaged[i] = static_cast<char>(~damaged[i]);
    }
    writeText(dir / "broken.zip", readText(dir / "dbkmt3.zip").substr(0, 2000));
    struct Case {
        const char* name;
        fs::path archive;
        std::string fragment;
    };
    const std::vector<Case> cases = {
        {"garbage named dbkmt3.mdb", archiveWith("garbage.zip", "dbkmt3.mdb", std::string(70000, 'x')),
         "не является базой данных программы или зашифрован другим паролем"},
        {"no dbkmt3.mdb entry", archiveWith("other.zip", "dbkmt3f.xml", "<Report/>"), "нет файла dbkmt3.mdb"},
        {"another password", archiveWith("password.zip", "dbkmt3.mdb", databaseFile("p.mdb", "другой", "CREATE TABLE t (x);")),
         "не является базой данных программы или зашифрован другим паролем"},
        {"not the form's tables",
         archiveWith("tables.zip", "dbkmt3.mdb",
                     databaseFile("t.mdb", kPassword,
                                  "CREATE TABLE T_DATA (x); PRAGMA user_version = " + std::to_string(db::kSchemaVersion) + ";")),
         "не содержит таблиц формы: T_TYPE_DB, T_INSTITUTION"},
        {"an older version", archiveWith("version.zip", "dbkmt3.mdb", databaseFile("v.mdb", kPassword, "CREATE TABLE t (x);")),
         "версия её схемы 0"},
        {"a damaged page", archiveWith("damaged.zip", "dbkmt3.mdb", damaged), "повреждён"},
        {"a truncated archive", dir / "broken.zip", "рхив"},
        {"a missing archive", dir / "none.zip", "рхив"},
    };
    const std::string before = dump();
    const std::string bytes = readText(database);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = failure([&] { restoreBackup(database, c.archive, kPassword); });
        EXPECT_THAT(message, HasSubstr("Резервная копия БД не восстановлена"));
        EXPECT_THAT(message, HasSubstr(c.fragment));
        EXPECT_THAT(message, HasSubstr("Текущая БД не изменена."));
        EXPECT_EQ(readText(database), bytes);
        EXPECT_EQ(dump(), before);  // and it still opens
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
}

TEST_F(BackupFixture, NothingIsTouchedWhileAnotherConnectionIsOpen) {
    fs::path archive;
    {
        auto db = folder.open();
        archive = makeBackup(db, copyFolder, kPassword);
    }
    auto other = folder.open();
    other.exec("UPDATE T_INSTITUTION SET NAME = 'Открыто' WHERE ID = 1");
    const std::string before = dump();
    EXPECT_EQ(restoreBackup(database, archive, kPassword), RestoreOutcome::InUse);
    EXPECT_EQ(dump(), before);
    EXPECT_FALSE(fs::exists(database.string() + ".bak"));
}

TEST_F(BackupFixture, TheEntryIsFoundInAnyCaseAndUnderAFolder) {
    fs::path archive;
    {
        auto db = folder.open();
        archive = makeBackup(db, copyFolder, kPassword);
    }
    const std::string copy = readArchiveEntry(archive, "dbkmt3.mdb", "", 1 << 28);
    for (const char* entry : {"DBKMT3.MDB", "backup/DbKmt3.mdb"}) {
        SCOPED_TRACE(entry);
        TempDir dir;
        writeArchiveEntry(dir / "dbkmt3.zip", entry, copy, "");
        folder.open().exec("DELETE FROM T_INSTITUTION WHERE ID = 2");
        EXPECT_EQ(restoreBackup(database, dir / "dbkmt3.zip", kPassword), RestoreOutcome::Restored);
        EXPECT_EQ(folder.open().scalarInt("SELECT count(*) FROM T_INSTITUTION", -1), 2);
    }
}

// A program killed with commits still in the log, and a restore killed
// halfway: neither the old log nor the old temporary folder reaches the
// database that comes back.
TEST_F(BackupFixture, AStaleLogAndALeftoverOfAKilledRestoreStayOut) {
    fs::path archive;
    {
        auto db = folder.open();
        archive = makeBackup(db, copyFolder, kPassword);
    }
    // The state a killed program leaves: the file and its log, as they were
    // on the disk while it had the database open.
    TempDir crashed;
    const fs::path crashedDb = crashed / "DBKMT3.mdb";
    {
        auto db = folder.open();
        addInstitution(db, 7, 1, "Зафиксировано в журнале");
        fs::copy_file(database, crashedDb);
        fs::copy_file(database.string() + "-wal", crashed / "DBKMT3.mdb-wal");
    }
    fs::create_directory(crashed / "DBKMT3.mdb.restore-abcdef");
    writeText(crashed / "DBKMT3.mdb.restore-abcdef" / "dbkmt3.mdb", "half");

    EXPECT_EQ(restoreBackup(crashedDb, archive, kPassword), RestoreOutcome::Restored);
    EXPECT_FALSE(fs::exists(crashed / "DBKMT3.mdb-wal"));
    EXPECT_FALSE(fs::exists(crashed / "DBKMT3.mdb.restore-abcdef"));
    EXPECT_EQ(db::Database::open(crashedDb, kPassword).scalarInt("SELECT count(*) FROM T_INSTITUTION WHERE ID = 7", -1), 0);
    // The copy kept has the commit the log held.
    EXPECT_EQ(db::Database::open(crashed / "DBKMT3.mdb.bak", kPassword)
                  .scalarInt("SELECT count(*) FROM T_INSTITUTION WHERE ID = 7", -1),
              1);
}
