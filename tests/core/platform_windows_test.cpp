// The platform layer's Windows half, and the files of the program in a folder
// whose name has Cyrillic letters and blanks, as a user's profile folder has.

#include "core/db/lock_file.h"
#include "core/exchange/archive.h"
#include "core/exchange/backup.h"
#include "core/exchange/send_copy.h"
#include "core/platform/atomic_file.h"
#include "core/platform/event_log.h"
#include "core/platform/lockable_file.h"
#include "core/platform/paths.h"
#include "core/platform/private_folder.h"
#include "core/platform/system_messages.h"
#include "core/platform/user_data_folder.h"
#include "core/platform/xml_input.h"
#include "fixtures/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>

using namespace kmt3;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

namespace {

// A folder inside a temporary one, named as a Russian user names folders.
struct RussianFolder {
    test::TempDir temp;
    // dir is built from temp, and members are initialised in declaration order, so temp must stay
    // declared first.
    fs::path dir = temp.path() / fromUtf8("Мои документы КМТ-3");
    RussianFolder() { fs::create_directories(dir); }
};

std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    // Names come back as UTF-8 and are sorted below, so ElementsAre does not depend on the order
    // of the directory listing.
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(toUtf8(e.path().filename()));
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(WindowsFiles, AFileIsWrittenAndReplacedWholeUnderACyrillicName) {
    RussianFolder f;
    const fs::path file = f.dir / fromUtf8("Протокол проверки.txt");
    // An empty refusal means the write succeeded: the first write creates the file, and the second
    // replaces it with larger content.
    ASSERT_EQ(test::writeRefusal(file, "старое"), "");
    ASSERT_EQ(test::writeRefusal(file, std::string(100000, 'x')), "");
    EXPECT_EQ(test::readText(file), std::string(100000, 'x'));
    // No temporary file is left beside it.
    EXPECT_THAT(names(f.dir), ::testing::ElementsAre("Протокол проверки.txt"));
}

TEST(WindowsFiles, WhatIsNoRegularFileOrIsReadOnlyIsRefusedAndLeftAsItWas) {
    struct Case {
        const char* name;
        // Builds the target in a fresh folder and returns its path.
        std::function<fs::path(const fs::path&)> make;
        const char* said;
    };
    const std::vector<Case> cases = {
        {"folder",
         [](const fs::path& dir) {
             fs::create_directory(dir / fromUtf8("Папка.txt"));
             return dir / fromUtf8("Папка.txt");
         },
         "по этому пути находится папка, а не файл"},
        {"device", [](const fs::path& dir) { return dir / "NUL"; },
         "по этому пути находится устройство, а не обычный файл"},
        {"read-only file",
         [](const fs::path& dir) {
             const fs::path file = dir / fromUtf8("Только чтение.txt");
             test::writeText(file, "old");
             ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
             return file;
         },
         "файл доступен только для чтения"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so one case's files cannot affect the next.
        RussianFolder f;
        const fs::path target = c.make(f.dir);
        const std::string error = test::writeRefusal(target, "new");
        EXPECT_THAT(error, HasSubstr(c.said));
        // A refused write must leave no file starting with ".kmt3-" behind.
        for (const auto& name : names(f.dir)) EXPECT_THAT(name, ::testing::Not(::testing::StartsWith(".kmt3-")));
        ::SetFileAttributesW((f.dir / fromUtf8("Только чтение.txt")).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST(WindowsFiles, ADeviceIsNotReadAsAnInputFile) {
    RussianFolder f;
    try {
        // The device must be refused before anything is read from it.
        readInputFile(f.dir / "NUL", 1024);
        FAIL() << "a device was read";
    } catch (const Failure& e) {
        EXPECT_THAT(e.what(), HasSubstr("не является обычным файлом"));
    }
    test::writeText(f.dir / fromUtf8("Список ОУ.xml"), "<a/>");
    // An ordinary file with a Cyrillic name is read whole through the same call.
    EXPECT_EQ(readInputFile(f.dir / fromUtf8("Список ОУ.xml"), 1024), "<a/>");
}

TEST(WindowsFiles, ALockHeldSharedKeepsAnExclusiveOneOffUntilLetGo) {
    RussianFolder f;
    const fs::path path = f.dir / "dbkmt3.ldb";
    std::error_code error;
    LockableFile first = LockableFile::open(path, true, error);
    // Two handles on the same lock file, as two programs would hold them.
    LockableFile second = LockableFile::open(path, true, error);
    ASSERT_TRUE(first.valid() && second.valid()) << systemErrorText(error);
    EXPECT_TRUE(first.tryLock(LockableFile::Lock::Shared));
    EXPECT_TRUE(second.tryLock(LockableFile::Lock::Shared));
    // Second cannot turn exclusive while first still holds its shared lock.
    EXPECT_FALSE(second.tryLock(LockableFile::Lock::Exclusive));
    // A failed turn to exclusive keeps the shared lock it had.
    EXPECT_FALSE(first.tryLock(LockableFile::Lock::Exclusive));
    first.unlock();
    // Once first lets go, second is alone and gets the exclusive lock; first then cannot get even
    // a shared one.
    EXPECT_TRUE(second.tryLock(LockableFile::Lock::Exclusive));
    EXPECT_FALSE(first.tryLock(LockableFile::Lock::Shared));
    // stillAt is true for the path the file was opened at and false for any other name.
    EXPECT_TRUE(second.stillAt(path));
    EXPECT_FALSE(second.stillAt(f.dir / "other.ldb"));
}

TEST(WindowsFiles, TheDatabaseItsLockItsBackupAndTheLogLiveInACyrillicFolder) {
    RussianFolder f;
    const ProgramFolder folder{f.dir};
    test::makeDatabase(folder.database());
    const fs::path copies = f.dir / fromUtf8("Копия БД");
    fs::create_directory(copies);
    {
        auto db = db::Database::open(folder.database(), test::kPassword);
        // While the connection is open, its lock is held and nobody else can lock the database
        // exclusively.
        EXPECT_TRUE(db::LockFile::isHeld(folder.database()));
        EXPECT_FALSE(db::LockFile::lockExclusively(folder.database()).valid());
        const auto written = exchange::makeBackup(db, copies, test::kPassword);
        // The entry's name is the one peers rely on, whatever the folder.
        EXPECT_THAT(exchange::archiveEntryNames(written.archive), ::testing::ElementsAre("dbkmt3.mdb"));
    }
    // Closing the scope closed the connection and released the lock, which lets restoreBackup
    // replace the file.
    EXPECT_FALSE(db::LockFile::isHeld(folder.database()));
    EXPECT_EQ(exchange::restoreBackup(folder.database(), copies / "dbkmt3.zip", test::kPassword),
              exchange::RestoreOutcome::Restored);
    // Opening the database again shows that the restored file is usable.
    db::Database::open(folder.database(), test::kPassword);

    const eventlog::LogFile log(f.dir / "kmt3.log");
    ASSERT_TRUE(log.append("строка журнала"));
    // append ends each entry with a line break.
    EXPECT_EQ(test::readText(f.dir / "kmt3.log"), "строка журнала\n");
}

TEST(WindowsFiles, APrivateFolderInUseIsKeptAndOneLeftBehindIsRemoved) {
    RussianFolder f;
    const fs::path beside = f.dir / "DBKMT3.mdb";
    // A leftover folder named after the database with the ".backup-" prefix and a suffix.
    const fs::path leftover = f.dir / "DBKMT3.mdb.backup-Ab12Cd";
    fs::create_directory(leftover);
    test::writeText(leftover / "x", "x");
    PrivateFolder inUse(beside, ".backup-");
    // Creating a PrivateFolder removes earlier folders of the same prefix beside the database.
    EXPECT_FALSE(fs::exists(leftover));
    test::writeText(inUse.path() / fromUtf8("копия.mdb"), "x");
    // The folder held by inUse and its file must survive this sweep.
    PrivateFolder::removeAbandoned(beside, ".backup-");
    EXPECT_TRUE(fs::exists(inUse.path() / fromUtf8("копия.mdb")));
}

TEST(WindowsFiles, TheUsersOwnFolderIsTheLocalApplicationData) {
    wchar_t value[MAX_PATH];
    // GetEnvironmentVariableW returns 0 when the variable is not set.
    ASSERT_GT(::GetEnvironmentVariableW(L"LOCALAPPDATA", value, MAX_PATH), 0u);
    EXPECT_EQ(userDataFolder(), fs::path(value));
}

// The proxy of the system's Internet settings is taken when the settings name
// none, its http entry split into host and port; one set in the settings wins.
TEST(WindowsProxy, TheSystemProxyIsUsedWhenTheSettingsNameNone) {
    const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    HKEY settings = nullptr;
    // This writes the current user's real Internet settings; they are reset before any
    // expectation, so a failed check never leaves a proxy switched on.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &settings,
                                nullptr),
              ERROR_SUCCESS);
    const DWORD on = 1;
    // Only the http= entry counts, which gives host proxy.example and port 3128.
    const std::wstring list = L"http=proxy.example:3128;https=other.example:443";
    ::RegSetValueExW(settings, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
    ::RegSetValueExW(settings, L"ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(list.c_str()),
                     static_cast<DWORD>((list.size() + 1) * sizeof(wchar_t)));

    Settings none;
    // Both requests are built while the registry values are in place, because the values are reset
    // just below.
    const auto fromSystem = exchange::uploadRequest(none, "dbkmt3f.zip", 1);
    Settings own;
    own.proxy = "mine.example:8080";
    const auto fromSettings = exchange::uploadRequest(own, "dbkmt3f.zip", 1);

    const DWORD off = 0;
    ::RegSetValueExW(settings, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off);
    ::RegDeleteValueW(settings, L"ProxyServer");
    ::RegCloseKey(settings);

    EXPECT_TRUE(fromSystem.proxy.enabled);
    EXPECT_EQ(fromSystem.proxy.server, "proxy.example");
    EXPECT_EQ(fromSystem.proxy.port, 3128);
    // The proxy came from the system's Internet settings, not from the environment.
    EXPECT_FALSE(fromSystem.proxyFromEnvironment);
    // A proxy set in the settings wins even while the system proxy is enabled.
    EXPECT_EQ(fromSettings.proxy.server, "mine.example");
    EXPECT_EQ(fromSettings.proxy.port, 8080);
}
