// Backup and restore of the whole database: a consistent copy from the open
// connection, and a restore that checks what it takes before it replaces the
// database in one rename, keeps the old one, and refuses what is not a
// database of the program without touching the current one.

#include "core/db/database.h"
#include "core/db/sqlite.h"
#include "core/exchange/archive.h"
#include "core/exchange/backup.h"
#include "core/platform/failure.h"
#include "core/platform/private_folder.h"
#include "exchange_fixture.h"
#include "fixtures/table_dump.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <sys/stat.h>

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
        archive = makeBackup(db, copyFolder, kPassword).archive;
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
    const auto second = makeBackup(db, copyFolder, kPassword);  // the same folder again: one entry, the latest copy
    EXPECT_EQ(archiveEntryNames(archive), (std::vector<std::string>{"readme.txt", "dbkmt3.mdb"}));
    // The earlier archive is kept beside it, named by its time, whole.
    ASSERT_TRUE(second.earlier);
    EXPECT_EQ(second.earlier->parent_path(), copyFolder);
    EXPECT_TRUE(second.earlier->filename().string().starts_with("dbkmt3 20"));
    EXPECT_EQ(archiveEntryNames(*second.earlier), (std::vector<std::string>{"readme.txt", "dbkmt3.mdb"}));
    {
        TempDir earlier;
        extractArchiveEntry(*second.earlier, "dbkmt3.mdb", "", earlier / "dbkmt3.mdb", kMaxRestoredBytes);
        EXPECT_EQ(db::Database::open(earlier / "dbkmt3.mdb", kPassword).scalarInt("SELECT count(*) FROM T_INSTITUTION", -1), 2);
    }
    // A third keeps the second under a name of its own (numbered, when within the same second).
    const auto third = makeBackup(db, copyFolder, kPassword);
    ASSERT_TRUE(third.earlier);
    EXPECT_NE(*third.earlier, *second.earlier);
    // The archive there before the first backup too: four in all.
    EXPECT_EQ(std::distance(fs::directory_iterator(copyFolder), fs::directory_iterator()), 4);
    EXPECT_THAT(backupWrittenMessage(third), testing::HasSubstr("\r\nПредыдущая копия сохранена в той же папке как «" +
                                                                 third.earlier->filename().string() + "»."));

    TempDir other;
    extractArchiveEntry(archive, "dbkmt3.mdb", "", other / "dbkmt3.mdb", kMaxRestoredBytes);
    EXPECT_EQ(db::Database::open(other / "dbkmt3.mdb", kPassword).scalarInt("SELECT count(*) FROM T_INSTITUTION", -1), 3);
    EXPECT_EQ(leftovers(), (std::vector<std::string>{"DBKMT3.mdb-shm", "DBKMT3.mdb-wal", "dbkmt3.ldb"}));
}

#ifndef _WIN32  // the failing backup is a forked process at a file size limit
// A file named dbkmt3.zip that is no archive (empty, cut short, not a ZIP)
// does not stop every later backup: it is kept once under a dated name and
// a new archive made in its place, which the next backup adds to. A backup
// that fails (here at the file size limit, as at a full disk) leaves no
// dated copy behind: the folder holds what it held.
TEST_F(BackupFixture, AFileAtTheArchivesNameThatIsNoArchiveIsKeptAsideOnce) {
    const fs::path archive = copyFolder / "dbkmt3.zip";
    const std::string cutShort = [&] {
        TempDir dir;
        writeArchiveEntry(dir / "a.zip", "dbkmt3.mdb", std::string(4000, 'x'), "");
        const std::string bytes = readText(dir / "a.zip");
        return bytes.substr(0, bytes.size() / 2);
    }();
    const auto inCopy = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(copyFolder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    for (const std::string& bad : {std::string(), std::string("not an archive"), cutShort}) {
        SCOPED_TRACE("a file of " + std::to_string(bad.size()) + " bytes");
        fs::remove_all(copyFolder);
        fs::create_directory(copyFolder);
        writeText(archive, bad);

        EXPECT_TRUE(throwsAtFileSizeLimit(16 * 1024, [&] {
            auto db = folder.open();
            makeBackup(db, copyFolder, kPassword);
        })) << "the backup did not fail";
        EXPECT_EQ(inCopy(), std::vector<std::string>{"dbkmt3.zip"});
        EXPECT_EQ(readText(archive), bad);

        auto db = folder.open();
        const auto first = makeBackup(db, copyFolder, kPassword);
        ASSERT_TRUE(first.earlier);
        EXPECT_EQ(readText(*first.earlier), bad);
        EXPECT_EQ(archiveEntryNames(archive), std::vector<std::string>{"dbkmt3.mdb"});
        const auto second = makeBackup(db, copyFolder, kPassword);
        ASSERT_TRUE(second.earlier);
        EXPECT_EQ(archiveEntryNames(*second.earlier), std::vector<std::string>{"dbkmt3.mdb"});
        EXPECT_EQ(inCopy().size(), 3u);
    }
}

// A link where the database's log belongs is no log of it: a restore over
// that database neither lets the engine write through the link nor keeps
// what it names, and the database that comes back opens.
TEST_F(BackupFixture, ARestoreOverADatabaseWhoseLogIsALinkLeavesWhatTheLinkNames) {
    fs::path archive;
    {
        auto db = folder.open();
        archive = makeBackup(db, copyFolder, kPassword).archive;
    }
    const auto victim = folder.dir / "victim.txt";
    writeText(victim, "kept as it is");
    for (const char* journal : {"-wal", "-shm", "-journal"}) fs::create_symlink(victim, database.string() + journal);
    EXPECT_EQ(restoreBackup(database, archive, kPassword), RestoreOutcome::Restored);
    EXPECT_EQ(readText(victim), "kept as it is");
    for (const char* journal : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(database.string() + journal))) << journal;
    EXPECT_FALSE(fs::exists(fs::symlink_status(database.string() + ".bak-wal")));
    EXPECT_EQ(folder.open().scalarInt("SELECT count(*) FROM T_INSTITUTION", -1), 2);
}
#endif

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
         "нет таблиц формы: T_TYPE_DB, T_INSTITUTION"},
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
        archive = makeBackup(db, copyFolder, kPassword).archive;
    }
    auto other = folder.open();
    other.exec("UPDATE T_INSTITUTION SET NAME = 'Открыто' WHERE ID = 1");
    const std::string before = dump();
    EXPECT_EQ(restoreBackup(database, archive, kPassword), RestoreOutcome::InUse);
    EXPECT_EQ(dump(), before);
    EXPECT_FALSE(fs::exists(database.string() + ".bak"));
}

#ifndef _WIN32  // the other copy is a forked process
// The lock file removed under a running copy (by hand, or by a cleaner)
// does not make its database free: the engine's own locks on the file
// still say it is open, and the restore replaces nothing.
TEST_F(BackupFixture, ACopyWhoseLockFileWasRemovedStillHoldsTheDatabase) {
    fs::path archive;
    {
        auto db = folder.open();
        archive = makeBackup(db, copyFolder, kPassword).archive;
    }
    const auto inode = [&] {
        struct stat st {};
        return ::stat(database.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    {
        OtherCopy other(database);
        ASSERT_TRUE(other.running());
        fs::remove(db::LockFile::pathFor(database));
        const auto before = inode();
        EXPECT_EQ(restoreBackup(database, archive, kPassword), RestoreOutcome::InUse);
        EXPECT_EQ(inode(), before);
        EXPECT_FALSE(fs::exists(fs::path(database.string() + ".bak")));
    }
    // Once it has closed, the restore goes ahead.
    EXPECT_EQ(restoreBackup(database, archive, kPassword), RestoreOutcome::Restored);
}
#endif

TEST_F(BackupFixture, TheEntryIsFoundInAnyCaseAndUnderAFolder) {
    fs::path archive;
    {
        auto db = folder.open();
        archive = makeBackup(db, copyFolder, kPassword).archive;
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
        archive = makeBackup(db, copyFolder, kPassword).archive;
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

// What a crash leaves (a database with its write-ahead log) is exactly
// when a backup is wanted: a database that cannot be opened, or whose log
// cannot be read, is kept with its log and the backup goes in.
TEST_F(BackupFixture, ARestoreGoesAheadOverADamagedDatabaseAndKeepsItWithItsLog) {
    fs::path archive;
    {
        auto db = folder.open();
        archive = makeBackup(db, copyFolder, kPassword).archive;
    }
    const std::string atBackup = dump();
    const std::string validDatabase = readText(database);
    struct Case {
        const char* name;
        std::string database;  // bytes of DBKMT3.mdb
        std::string log;       // bytes of DBKMT3.mdb-wal
    };
    const std::vector<Case> cases = {
        {"garbage in both files", std::string(40000, '\x5a'), std::string(70000, '\x33')},
        {"a valid database whose log is garbage", validDatabase, std::string(70000, '\x33')},
        {"a damaged database without a log", std::string(40000, '\x5a'), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(database, c.database);
        fs::remove(database.string() + "-wal");
        fs::remove(database.string() + "-shm");
        if (!c.log.empty()) writeText(database.string() + "-wal", c.log);

        EXPECT_EQ(restoreBackup(database, archive, kPassword), RestoreOutcome::Restored);
        EXPECT_EQ(dump(), atBackup);
        // The damaged file is kept as it was, its log beside it when it had one
        // that could not be folded in; no log is left beside the new database.
        EXPECT_EQ(readText(database.string() + ".bak"), c.database);
        if (fs::exists(database.string() + ".bak-wal")) {
            EXPECT_EQ(readText(database.string() + ".bak-wal"), c.log);
        }
        EXPECT_FALSE(fs::exists(database.string() + "-wal") && fs::file_size(database.string() + "-wal") > 0 &&
                     readText(database.string() + "-wal") == c.log);
    }
    // Garbage in both: the log could not be folded in and stays with its file.
    writeText(database, cases[0].database);
    writeText(database.string() + "-wal", cases[0].log);
    EXPECT_EQ(restoreBackup(database, archive, kPassword), RestoreOutcome::Restored);
    EXPECT_EQ(readText(database.string() + ".bak-wal"), cases[0].log);
    // A later restore over a sound database keeps that one alone.
    EXPECT_EQ(restoreBackup(database, archive, kPassword), RestoreOutcome::Restored);
    EXPECT_FALSE(fs::exists(database.string() + ".bak-wal"));
    EXPECT_EQ(dumpTables(db::Database::open(fs::path(database.string() + ".bak"), kPassword),
                         {"T_INSTITUTION", "T_DATA", "T_Forms"}),
              atBackup);
}

#ifndef _WIN32  // a file takes its folder's rights on Windows
// The database that comes back may be read and written by whoever could the
// one it replaces; its log files follow it.
TEST_F(BackupFixture, TheRestoredDatabaseKeepsThePermissionsOfTheOneItReplaces) {
    fs::path archive;
    {
        auto db = folder.open();
        archive = makeBackup(db, copyFolder, kPassword).archive;
    }
    const auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
    for (const auto perms : {fs::perms(0644), fs::perms(0640), fs::perms(0660)}) {
        SCOPED_TRACE(static_cast<int>(perms));
        fs::permissions(database, perms);
        EXPECT_EQ(restoreBackup(database, archive, kPassword), RestoreOutcome::Restored);
        EXPECT_EQ(mode(database), perms);
        auto db = folder.open();
        addInstitution(db, 50, 1, "Запись после восстановления");
        EXPECT_EQ(mode(database.string() + "-wal"), perms);
        EXPECT_EQ(mode(database.string() + "-shm"), perms);
        db.exec("DELETE FROM T_INSTITUTION WHERE ID = 50");
    }
}
#endif

// Every table, column and stored query the program works with is compared
// before anything is replaced; an entry too large for a database of the
// form is refused before it is written to the disk.
TEST_F(BackupFixture, ABackupLackingAColumnOrAQueryOrTooLargeIsRefusedBeforeAnythingIsReplaced) {
    TempDir dir;
    fs::path archive;
    {
        auto db = folder.open();
        archive = makeBackup(db, dir.path(), kPassword).archive;
    }
    const std::string good = readArchiveEntry(archive, "dbkmt3.mdb", "", 1 << 28);
    // The backup's database changed by a script, then packed again.
    const auto changed = [&](const std::string& name, const std::string& script) {
        const fs::path file = dir / (name + ".mdb");
        writeText(file, good);
        {
            auto db = db::Database::open(file, kPassword);
            db.execScript(script);
        }
        writeArchiveFileEntry(dir / (name + ".zip"), "dbkmt3.mdb", file);
        return dir / (name + ".zip");
    };
    std::string withoutGr28 = "PRAGMA foreign_keys = OFF; ALTER TABLE T_DATA RENAME TO T_OLD; CREATE TABLE T_DATA AS SELECT ID, "
                              "ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL";
    for (int c = 3; c <= 27; ++c) withoutGr28 += ", GR" + std::to_string(c);
    withoutGr28 += " FROM T_OLD; DROP TABLE T_OLD;";
    struct Case {
        const char* name;
        fs::path archive;
        std::string fragment;
    };
    const std::vector<Case> cases = {
        {"T_DATA without a value column", changed("gr28", withoutGr28), "в таблице T_DATA нет столбцов: GR28"},
        {"a table missing", changed("region", "DROP TABLE T_REGION;"), "нет таблиц формы: T_REGION"},
        {"a view missing", changed("view", "DROP VIEW Q_DIC_OKSO;"), "нет запросов формы или они не выполняются: Q_DIC_OKSO"},
        {"a stored query missing", changed("query", "DELETE FROM T_QUERY WHERE NAME = 'Q_Primary_Add';"),
         "Q_Primary_Add"},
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
        EXPECT_EQ(dump(), before);
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }

    // An entry that says it holds 2 GB: refused from what it declares, and
    // nothing of it is written (a stored entry of that size would take the
    // disk; its declared size is what the archive's directory says).
    const fs::path large = dir / "large.zip";
    {
        std::string zip = readText(archive);
        // The declared uncompressed size of the one entry, in its local
        // header (offset 22) and in the central directory (offset 24).
        const auto put = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i) zip[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        const std::uint32_t twoGb = 2u * 1024u * 1024u * 1024u - 1u;
        put(22, twoGb);
        const auto central = zip.rfind(std::string("PK\x01\x02", 4));
        ASSERT_NE(central, std::string::npos);
        put(central + 24, twoGb);
        writeText(large, zip);
    }
    const std::string message = failure([&] { restoreBackup(database, large, kPassword); });
    EXPECT_THAT(message, HasSubstr("занимает 2047 МБ, а база данных формы не бывает больше 1024 МБ"));
    EXPECT_EQ(readText(database), bytes);
    EXPECT_EQ(leftovers(), std::vector<std::string>{"dbkmt3.ldb"});  // the restore's lock file, free
}

// A backup or a restore killed midway leaves its private folder; the next
// run of the same command removes it, and never one another copy of the
// program is still working in.
TEST_F(BackupFixture, WhatAKilledBackupOrArchiveLeftIsRemovedByTheNextOne) {
    // What a kill leaves: a copy folder beside the database, a temporary
    // folder beside the archive, both held by nobody.
    fs::create_directory(folder.dir / "DBKMT3.mdb.backup-Ab12Cd");
    writeText(folder.dir / "DBKMT3.mdb.backup-Ab12Cd" / "dbkmt3.mdb", std::string(1000, 'x'));
    fs::create_directory(copyFolder / "dbkmt3.zip.tmp-Zz99Yy");
    writeText(copyFolder / "dbkmt3.zip.tmp-Zz99Yy" / "dbkmt3.zip", "half an archive");
    // One held by a running program stays.
    const PrivateFolder running(database, ".backup-");
    writeText(running.path() / "dbkmt3.mdb", "in use");
    {
        auto db = folder.open();
        makeBackup(db, copyFolder, kPassword);
    }
    EXPECT_FALSE(fs::exists(folder.dir / "DBKMT3.mdb.backup-Ab12Cd"));
    EXPECT_FALSE(fs::exists(copyFolder / "dbkmt3.zip.tmp-Zz99Yy"));
    EXPECT_EQ(readText(running.path() / "dbkmt3.mdb"), "in use");
    std::vector<std::string> inCopy;
    for (const auto& e : fs::directory_iterator(copyFolder)) inCopy.push_back(e.path().filename().string());
    EXPECT_EQ(inCopy, std::vector<std::string>{"dbkmt3.zip"});

    // An output archive written while an earlier one was killed halfway.
    TempDir out;
    fs::create_directory(out / "dbkmt3f.zip.tmp-Qq11Ww");
    writeArchiveEntry(out / "dbkmt3f.zip", "dbkmt3f.xml", "<Report/>", "пароль");
    std::vector<std::string> inOut;
    for (const auto& e : fs::directory_iterator(out.path())) inOut.push_back(e.path().filename().string());
    EXPECT_EQ(inOut, std::vector<std::string>{"dbkmt3f.zip"});
}
