// The output archive: one encrypted entry without a path, replaced in place,
// never left broken; an entry read back into memory.

#include "core/exchange/archive.h"
#include "core/platform/failure.h"
#include "fixtures/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <filesystem>
#include <random>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kmt3;
using namespace kmt3::exchange;
using kmt3::test::TempDir;
using kmt3::test::readText;
using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

namespace {

constexpr const char* kPassword = "qmvtalro,sekgnuzpw586";
constexpr std::size_t kMax = 1024 * 1024;

std::string randomBytes(std::size_t n) {
    std::mt19937 rng(7);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string message(const std::function<void()>& f) {
    try {
        f();
    } catch (const Failure& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(Archive, OneEncryptedEntryReadBackWithThePassword) {
    TempDir dir;
    const auto zip = dir / "dbkmt3f.zip";
    const std::string xml = "<?xml version=\"1.0\"?>\r\n<Report/>\r\n";
    writeArchiveEntry(zip, "dbkmt3f.xml", xml, kPassword);
    EXPECT_EQ(archiveEntryNames(zip), std::vector<std::string>{"dbkmt3f.xml"});
    EXPECT_EQ(readArchiveEntry(zip, "dbkmt3f.xml", kPassword, kMax), xml);
    EXPECT_EQ(readArchiveEntry(zip, "DBKMT3F.XML", kPassword, kMax), xml);
    // Not readable without the password: the entry is encrypted.
    EXPECT_THAT(message([&] { readArchiveEntry(zip, "dbkmt3f.xml", "wrong", kMax); }), HasSubstr("парол"));
    EXPECT_THAT(message([&] { readArchiveEntry(zip, "other.xml", kPassword, kMax); }),
                HasSubstr("нет файла other.xml"));
    EXPECT_EQ(readText(zip).find(xml), std::string::npos);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"dbkmt3f.zip"});
}

TEST(Archive, AnEntryOfTheSameNameIsReplacedAndTheOthersKept) {
    TempDir dir;
    const auto zip = dir / "a.zip";
    writeArchiveEntry(zip, "a.xml", "first", kPassword);
    writeArchiveEntry(zip, "notes.txt", "kept", "another password");
    writeArchiveEntry(zip, "a.xml", "second", kPassword);
    auto names = archiveEntryNames(zip);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.xml", "notes.txt"}));
    EXPECT_EQ(readArchiveEntry(zip, "a.xml", kPassword, kMax), "second");
    EXPECT_EQ(readArchiveEntry(zip, "notes.txt", "another password", kMax), "kept");
}

TEST(Archive, ReadingIsBounded) {
    TempDir dir;
    const auto zip = dir / "a.zip";
    writeArchiveEntry(zip, "a.xml", std::string(5000, 'x'), kPassword);
    EXPECT_EQ(readArchiveEntry(zip, "a.xml", kPassword, 5000).size(), 5000u);
    EXPECT_THAT(message([&] { readArchiveEntry(zip, "a.xml", kPassword, 4999); }), HasSubstr("превышает"));
}

TEST(Archive, AFailureBeforeCloseLeavesTheOldArchive) {
    TempDir dir;
    const auto zip = dir / "a.zip";
    writeArchiveEntry(zip, "a.xml", "good", kPassword);
    const std::string before = readText(zip);
    EXPECT_THROW(detail::writeArchiveEntry(zip, "a.xml", "new", kPassword,
                                           [] { throw Failure(FailureKind::Exchange, "injected"); }),
                 Failure);
    EXPECT_EQ(readText(zip), before);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"a.zip"});
}

// The file size limit makes the temporary archive fail halfway through its
// writing, as a full disk would; the process that hits it is a child.
TEST(Archive, AFailureWhileWritingLeavesTheOldArchive) {
    TempDir dir;
    const auto zip = dir / "a.zip";
    writeArchiveEntry(zip, "a.xml", "good", kPassword);
    writeArchiveEntry(zip, "other.txt", "kept", kPassword);
    const std::string before = readText(zip);
    ASSERT_LT(before.size(), 16u * 1024);

    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            writeArchiveEntry(zip, "a.xml", randomBytes(512 * 1024), kPassword);
        } catch (const Failure&) {
            _exit(0);
        }
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not fail";
    EXPECT_EQ(readText(zip), before);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"a.zip"});
    EXPECT_EQ(readArchiveEntry(zip, "a.xml", kPassword, kMax), "good");
}

TEST(Archive, AMissingFolderIsAnError) {
    TempDir dir;
    EXPECT_THAT(message([&] { writeArchiveEntry(dir / "missing" / "a.zip", "a.xml", "x", kPassword); }),
                HasSubstr("a.zip"));
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(Archive, AFolderThatCannotBeWrittenLeavesTheOldArchive) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    TempDir dir;
    const auto zip = dir / "a.zip";
    writeArchiveEntry(zip, "a.xml", "good", kPassword);
    const std::string before = readText(zip);
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(writeArchiveEntry(zip, "a.xml", "new", kPassword), Failure);
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_EQ(readText(zip), before);
}

TEST(Archive, SomethingElseUnderTheArchivesNameIsAnError) {
    TempDir dir;
    const auto zip = dir / "a.zip";
    kmt3::test::writeText(zip, "not an archive");
    EXPECT_THAT(message([&] { writeArchiveEntry(zip, "a.xml", "x", kPassword); }), HasSubstr("a.zip"));
    EXPECT_EQ(readText(zip), "not an archive");
}

// An extracted entry is a plain file its owner may write and others read:
// both kinds of archive mark their entry rw-r--r--, in new and in updated
// archives, and the common unzip gives it those permissions.
TEST(Archive, EntriesAreWritableByTheOwnerAndReadableByAll) {
    TempDir dir;
    test::writeText(dir / "source.mdb", "database bytes");
    const auto listing = [](const fs::path& zip) {
        std::string out;
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(("zipinfo '" + zip.string() + "' 2>&1").c_str(), "r"), ::pclose);
        for (int c; (c = std::fgetc(pipe.get())) != EOF;) out += static_cast<char>(c);
        return out;
    };
    writeArchiveEntry(dir / "out.zip", "dbkmt3f.xml", "<Report/>", kPassword);
    writeArchiveEntry(dir / "out.zip", "dbkmt3f.xml", "<Report></Report>", kPassword);  // replaced
    writeArchiveFileEntry(dir / "backup.zip", "dbkmt3.mdb", dir / "source.mdb");
    EXPECT_THAT(listing(dir / "out.zip"), HasSubstr("-rw-r--r--"));
    EXPECT_THAT(listing(dir / "out.zip"), Not(HasSubstr("-rw-rw-rw-")));
    EXPECT_THAT(listing(dir / "backup.zip"), HasSubstr("-rw-r--r--"));

    ASSERT_EQ(std::system(("umask 000 && cd '" + dir.path().string() + "' && unzip -q -P '" + kPassword +
                           "' out.zip && unzip -q backup.zip")
                              .c_str()),
              0);
    for (const char* name : {"dbkmt3f.xml", "dbkmt3.mdb"})
        EXPECT_EQ(fs::status(dir / name).permissions() & fs::perms::all, fs::perms(0644)) << name;
}
