// The built-in passwords are public: what keeps one user's figures from
// another user of the same computer is who may open the files. What the
// program makes to hold them is its user's alone, whatever the umask; a
// second local user reads none of it.

#include "core/platform/private_files.h"
#include "core/db/database.h"
#include "core/exchange/archive.h"
#include "core/exchange/backup.h"
#include "core/exchange/output_files.h"
#include "core/platform/event_log.h"
#include "exchange_fixture.h"
#include "fixtures/test_support.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kmt3;
namespace fs = std::filesystem;

namespace {

constexpr const char* kArchivePassword = "qmvtalro,sekgnuzpw586";

// The umask of the process for a scope.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

mode_t modeOf(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST(PrivateFiles, WhatHoldsTheFiguresIsItsUsersAloneWhateverTheUmask) {
    test::TempDir dir;
    const Umask open(0);  // every bit the program does not take away itself stays
    const fs::path folder = dir / "home" / ".local" / "share" / "kmt3";
    createPrivateFolders(folder);
    const fs::path database = folder / "DBKMT3.mdb";
    {
        auto db = db::Database::create(database, test::kPassword);
        db.execScript("CREATE TABLE t (x); INSERT INTO t VALUES (1);");
    }
    EXPECT_EQ(modeOf(database), 0600u);
    fs::remove(database);
    test::makeDatabase(database);  // one of the program's tables, made as the build makes it
    std::vector<fs::path> files;
    {
        auto db = db::Database::open(database, test::kPassword);
        test::addInstitution(db, 9999, 0, "Филиал");
        test::addRow(db, 9999, 1, 6, 1, 0, {{3, 5.0}});
        // The engine's log files, while it is open.
        for (const char* log : {"-wal", "-shm"}) EXPECT_EQ(modeOf(database.string() + log), 0600u) << log;
        // The program's own folders in it are made as it makes them.
        createPrivateFolders(folder / "SubmitData");
        createPrivateFolders(folder / "Copy");
        files.push_back(
            exchange::outputArchivePath(folder / "SubmitData",
                                        exchange::createOutputXmlForFil(db, folder / "SubmitData", kArchivePassword)));
        files.push_back(exchange::makeBackup(db, folder / "Copy", test::kPassword).archive);
    }
    const eventlog::LogFile log(folder / "kmt3.log");
    ASSERT_TRUE(log.append("строка"));
    files.push_back(log.path());
    // A database put back where there was none.
    const fs::path restored = dir / "restored" / "DBKMT3.mdb";
    createPrivateFolders(restored.parent_path());
    ASSERT_EQ(exchange::restoreBackup(restored, folder / "Copy" / "dbkmt3.zip", test::kPassword),
              exchange::RestoreOutcome::RestoredFirst);
    files.push_back(restored);

    for (const auto& f : {dir / "home", dir / "home" / ".local", dir / "home" / ".local" / "share", folder,
                          folder / "SubmitData", folder / "Copy"})
        EXPECT_EQ(modeOf(f), 0700u) << f;
    files.push_back(database);
    for (const auto& f : files) EXPECT_EQ(modeOf(f), 0600u) << f;

    // The user's own folder an older version made open to all is closed.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    makePrivateFolder(folder);
    EXPECT_EQ(modeOf(folder), 0700u);
    // A backup archive added to keeps what its user gave it; an output
    // archive is written anew, its user's alone whatever stood there.
    const fs::path branchArchive = files[0];
    const fs::path backupArchive = files[1];
    ASSERT_EQ(::chmod(branchArchive.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(backupArchive.c_str(), 0640), 0);
    {
        auto db = db::Database::open(database, test::kPassword);
        exchange::createOutputXmlForFil(db, folder / "SubmitData", kArchivePassword);
        fs::remove(exchange::makeBackup(db, folder / "Copy", test::kPassword).earlier.value());
    }
    EXPECT_EQ(modeOf(branchArchive), 0600u);
    EXPECT_EQ(modeOf(backupArchive), 0640u);
    ASSERT_EQ(::chmod(backupArchive.c_str(), 0600), 0);

    // A second local user, whose folders are open to all, reads none of it.
    for (const auto& f : {dir.path(), dir / "home", dir / "home" / ".local", dir / "home" / ".local" / "share",
                          dir / "restored", folder / "SubmitData", folder / "Copy"})
        ASSERT_EQ(::chmod(f.c_str(), 0777), 0);
    const auto read = test::runAsAnotherUser([&] {
        int opened = 0;
        for (const auto& f : files) {
            const int fd = ::open(f.c_str(), O_RDONLY);
            if (fd >= 0) {
                ++opened;
                ::close(fd);
            }
        }
        if (DIR* d = ::opendir(folder.c_str())) {
            ++opened;
            ::closedir(d);
        }
        return opened;
    });
    if (read) {
        EXPECT_EQ(*read, 0) << "files the second user opened";
    }
}
