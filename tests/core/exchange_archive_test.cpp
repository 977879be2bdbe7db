// The output archive: one encrypted entry without a path, written anew,
// never left broken, never through a link; the backup's, added to; an entry
// read back into memory, unambiguously and encrypted when it must be.

#include "core/exchange/archive.h"
#include "core/platform/failure.h"
#include "fixtures/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include <unistd.h>

using namespace kmt3;
using namespace kmt3::exchange;
using kmt3::test::TempDir;
using kmt3::test::readText;
using ::testing::AllOf;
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

// What stands at an archive's name when one is written. An output archive
// is made anew: it holds its own entry and nothing else, and is its user's
// alone. A backup keeps the other entries (and the permissions) of an
// archive it can read, and is made anew over a file that is none (empty,
// cut short, another kind of file), which otherwise would block every
// backup there for good. Neither writes through a symbolic link, into a
// folder, or names its temporary copy in a message.
TEST(Archive, WhatStandsAtTheNameIsReplacedAddedToOrRefused) {
    enum class Then { New, Kept, Refused };
    struct Case {
        const char* name;
        std::function<void(const fs::path& zip, const fs::path& other)> make;  // what stands at `zip`
        Then output, backup;
    };
    const auto archiveWithAnotherEntry = [](const fs::path& zip) {
        writeArchiveFileEntry(zip, "notes.txt", zip.parent_path() / "source");
        fs::permissions(zip, fs::perms(0644));
    };
    const std::vector<Case> cases = {
        {"nothing", [](const fs::path&, const fs::path&) {}, Then::New, Then::New},
        {"an archive with another entry", [&](const fs::path& zip, const fs::path&) { archiveWithAnotherEntry(zip); },
         Then::New, Then::Kept},
        {"an empty file", [](const fs::path& zip, const fs::path&) { test::writeText(zip, ""); }, Then::New, Then::New},
        {"an archive cut short",
         [&](const fs::path& zip, const fs::path&) {
             archiveWithAnotherEntry(zip);
             fs::resize_file(zip, fs::file_size(zip) / 2);
         },
         Then::New, Then::New},
        {"a text", [](const fs::path& zip, const fs::path&) { test::writeText(zip, "not an archive"); }, Then::New,
         Then::New},
        {"a link to another archive",
         [&](const fs::path& zip, const fs::path& other) {
             archiveWithAnotherEntry(other);
             fs::create_symlink(other, zip);
         },
         Then::Refused, Then::Refused},
        {"a link to nothing", [](const fs::path& zip, const fs::path& other) { fs::create_symlink(other, zip); },
         Then::Refused, Then::Refused},
        {"a folder", [](const fs::path& zip, const fs::path&) { fs::create_directory(zip); }, Then::Refused,
         Then::Refused},
    };
    for (const Case& c : cases) {
        for (const bool backup : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (backup ? ", a backup" : ", an output archive"));
            TempDir dir;
            test::writeText(dir / "source", "figures");
            const auto zip = dir / "a.zip";
            const auto other = dir / "other.zip";
            c.make(zip, other);
            const auto contents = [&] {
                std::error_code ec;
                return fs::is_regular_file(fs::symlink_status(zip, ec)) ? readText(zip) : std::string();
            };
            const auto before = contents();
            const auto otherBefore = fs::exists(other) ? readText(other) : std::string();
            const std::string entry = backup ? "dbkmt3.mdb" : "a.xml";
            const std::string refusal = message([&] {
                if (backup)
                    writeArchiveFileEntry(zip, entry, dir / "source");
                else
                    writeArchiveEntry(zip, entry, "document", kPassword);
            });
            const Then then = backup ? c.backup : c.output;
            if (then == Then::Refused) {
                EXPECT_THAT(refusal, AllOf(HasSubstr("«" + zip.string() + "»"), Not(HasSubstr(".tmp-"))));
                EXPECT_EQ(contents(), before);
                EXPECT_EQ(fs::is_symlink(fs::symlink_status(zip)), std::string_view(c.name).starts_with("a link"));
                EXPECT_EQ(fs::exists(other) ? readText(other) : std::string(), otherBefore);
                continue;
            }
            ASSERT_EQ(refusal, "no error");
            auto names = archiveEntryNames(zip);
            std::sort(names.begin(), names.end());
            if (then == Then::Kept) {
                EXPECT_EQ(names, (std::vector<std::string>{entry, "notes.txt"}));
                EXPECT_EQ(fs::status(zip).permissions() & fs::perms::all, fs::perms(0644));
            } else {
                EXPECT_EQ(names, std::vector<std::string>{entry});
                EXPECT_EQ(fs::status(zip).permissions() & fs::perms::all, fs::perms(0600));
            }
            EXPECT_EQ(backup ? readArchiveEntry(zip, entry, "", kMax) : readArchiveEntry(zip, entry, kPassword, kMax),
                      backup ? "figures" : "document");
        }
    }
}

// An archive that holds two entries under the name looked for: this
// archiver would read the first, other tools read the last, and which is
// the document is not told. Every reading refuses it, by the name as each
// looks for it (in any case; beneath a folder where folders do not count).
TEST(Archive, TwoEntriesOfTheNameLookedForAreRefusedByEveryReading) {
    TempDir dir;
    test::writeText(dir / "source", "first");
    test::writeText(dir / "later", "second");
    // Archives whose second entry is renamed in their bytes: the archiver
    // itself writes no two entries of one name.
    const auto twice = [&](const std::string& file, const std::string& first, const std::string& second) {
        const auto zip = dir / file;
        std::string placeholder = second;
        placeholder.back() = '#';
        writeArchiveFileEntry(zip, first, dir / "source");
        writeArchiveFileEntry(zip, placeholder, dir / "later");
        std::string bytes = readText(zip);
        for (std::size_t at; (at = bytes.find(placeholder)) != std::string::npos;)
            bytes.replace(at, placeholder.size(), second);
        test::writeText(zip, bytes);
        return zip;
    };
    struct Reading {
        const char* name;
        std::function<void(const fs::path&)> read;
    };
    const std::vector<Reading> readings = {
        {"into memory", [](const fs::path& zip) { readArchiveEntry(zip, "a.xml", "", kMax); }},
        {"piece by piece", [](const fs::path& zip) { ArchiveEntryReader(zip, "a.xml", "", kMax, true); }},
        {"its size", [](const fs::path& zip) { archiveEntrySize(zip, "a.xml"); }},
        {"onto the disk",
         [&](const fs::path& zip) { extractArchiveEntry(zip, "a.xml", "", dir / ("out-" + zip.stem().string()), kMax); }},
    };
    const fs::path exact = twice("exact.zip", "a.xml", "a.xml");
    const fs::path cased = twice("cased.zip", "a.xml", "A.XML");
    const fs::path foldered = twice("foldered.zip", "a.xml", "x/a.xml");
    for (const auto& r : readings) {
        SCOPED_TRACE(r.name);
        for (const auto& zip : {exact, cased})
            EXPECT_THAT(message([&] { r.read(zip); }), HasSubstr("несколько файлов a.xml")) << zip;
        // Folders count where the name is looked for with them.
        const bool folders = std::string_view(r.name) == "into memory";
        EXPECT_EQ(message([&] { r.read(foldered); }).find("несколько файлов a.xml") != std::string::npos, !folders);
    }
}

// What the program writes with a password is encrypted with it: an entry
// read with a password that is not encrypted was made or changed by
// someone who did not know it, and is refused, saying why.
TEST(Archive, AnEntryReadWithAPasswordMustBeEncrypted) {
    TempDir dir;
    const auto plain = dir / "plain.zip";
    writeArchiveEntry(plain, "a.xml", "document", "");
    EXPECT_THAT(message([&] { readArchiveEntry(plain, "a.xml", kPassword, kMax); }),
                AllOf(HasSubstr("Файл a.xml архива «" + plain.string() + "» не зашифрован"),
                      HasSubstr("всегда зашифрованы паролем архивов")));
    EXPECT_EQ(readArchiveEntry(plain, "a.xml", "", kMax), "document");  // a backup's, read without one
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
    const std::string before = readText(zip);
    ASSERT_LT(before.size(), 16u * 1024);

    EXPECT_TRUE(test::throwsAtFileSizeLimit(64 * 1024, [&] {
        writeArchiveEntry(zip, "a.xml", randomBytes(512 * 1024), kPassword);
    })) << "the write did not fail";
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
