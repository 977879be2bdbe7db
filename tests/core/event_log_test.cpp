// The log a support call is answered from: one line for each upload, merge,
// backup, restore and refused file write, with the file and the outcome and
// never a password; the log file kept to a bounded size.

#include "core/exchange/archive.h"
#include "core/exchange/backup.h"
#include "core/exchange/branch_merge.h"
#include "core/exchange/upload.h"
#include "core/platform/atomic_file.h"
#include "core/platform/event_log.h"
#include "fixtures/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kmt3;
using namespace kmt3::eventlog;
using kmt3::test::TestFolder;
using kmt3::test::readText;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace fs = std::filesystem;

namespace {

// These are the passwords given to the backup and to branch archives; each formatted line is
// checked not to contain either one.
constexpr const char* kDatabasePassword = "tovak";
constexpr const char* kArchivePassword = "qmvtalro,sekgnuzpw586";

// The entries recorded while it lives.
struct Recorder {
    std::vector<Entry> entries;
    Recorder() {
        setSink([this](const Entry& e) { entries.push_back(e); });
    }
    // Clears the sink so that no later entry is pushed into a destroyed vector.
    ~Recorder() { setSink({}); }
};

// Swallows any std::exception so a failing operation hands control back and only the log line it
// left is checked.
void ignoreFailure(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception&) {
    }
}

}  // namespace

TEST(EventLog, EachKindOfOperationLeavesOneLine) {
    struct Case {
        const char* name;
        // Runs the operation in the folder; returns the file the line names.
        std::function<fs::path(TestFolder&)> run;
        Event event;
        const char* outcome;  // how the outcome begins
    };
    const std::vector<Case> cases = {
        {"a backup",
         [](TestFolder& f) {
             // The backup writes into an existing folder; the failing case gives one that does not
             // exist and expects the archive path inside it.
             fs::create_directories(f.dir / "Copy");
             auto db = f.open();
             return exchange::makeBackup(db, f.dir / "Copy", kDatabasePassword).archive;
         },
         Event::Backup, "создана"},
        {"a backup that fails",
         [](TestFolder& f) {
             auto db = f.open();
             ignoreFailure([&] { exchange::makeBackup(db, f.dir / "нет такой папки", kDatabasePassword); });
             return f.dir / "нет такой папки" / "dbkmt3.zip";
         },
         Event::Backup, "ошибка: "},
        {"a restore",
         [](TestFolder& f) {
             fs::path archive;
             fs::create_directories(f.dir / "Copy");
             {
                 auto db = f.open();
                 archive = exchange::makeBackup(db, f.dir / "Copy", kDatabasePassword).archive;
             }
             setSink({});  // only the restore's line
             return archive;
         },
         Event::Restore, "восстановлена"},
        {"a merge that fails",
         [](TestFolder& f) {
             auto db = f.open();
             exchange::OutputFileTables file;
             // No file exists at this source, so the merge fails.
             file.source = f.dir / "SubmitData" / "dbkmt3f.zip";
             ignoreFailure([&] { exchange::addBranchFromFile(db, file, 0, 1); });
             return file.source;
         },
         Event::Merge, "ошибка: "},
        {"a branch's file refused as it is read",
         [](TestFolder& f) {
             const auto archive = f.dir / "dbkmt3f.zip";
             // The file is plain text, not a zip archive, so reading it fails and is logged as a
             // merge.
             test::writeText(archive, "not an archive");
             auto db = f.open();
             ignoreFailure([&] { exchange::readBranchFile(db, archive, kArchivePassword); });
             return archive;
         },
         Event::Merge, "ошибка: "},
        {"an upload with no server",
         [](TestFolder& f) {
             exchange::UploadRequest request;
             // Port 9 on loopback, where no server is expected; the call is not wrapped in
             // ignoreFailure, so it must report the failure without throwing.
             request.url = "http://127.0.0.1:9/";
             request.archive = f.dir / "SendData" / "нет.zip";
             request.headInstitutionId = 1;
             exchange::uploadArchive(request);
             return request.archive;
         },
         Event::Upload, "ошибка: "},
        {"a report file into a folder",
         [](TestFolder& f) {
             // A folder standing at the file's name makes the write fail.
             fs::create_directories(f.dir / "Протокол.txt");
             ignoreFailure([&] { writeFileAtomically(f.dir / "Протокол.txt", "текст"); });
             return f.dir / "Протокол.txt";
         },
         Event::RefusedWrite, "Не удалось записать файл "},
        {"an archive over a folder",
         [](TestFolder& f) {
             fs::create_directories(f.dir / "Outputdata" / "x.zip");
             ignoreFailure([&] { exchange::writeArchiveEntry(f.dir / "Outputdata" / "x.zip", "x.xml", "<x/>", kArchivePassword); });
             return f.dir / "Outputdata" / "x.zip";
         },
         Event::RefusedWrite, "Не удалось записать архив "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder f;
        Recorder log;
        const fs::path file = c.run(f);
        // The restore is run here under its own Recorder, which must see exactly one entry; its
        // entries then stand in for the outer ones.
        if (c.event == Event::Restore) {
            Recorder restoreLog;
            EXPECT_EQ(exchange::restoreBackup(f.folder.database(), file, kDatabasePassword),
                      exchange::RestoreOutcome::Restored);
            ASSERT_EQ(restoreLog.entries.size(), 1u);
            log.entries = restoreLog.entries;
        }
        // A backup that cannot write its archive is a refused write too:
        // one line of each kind.
        std::vector<Entry> ofKind;
        for (const auto& e : log.entries)
            if (e.event == c.event) ofKind.push_back(e);
        // Each case must leave exactly one line of its own event.
        ASSERT_EQ(ofKind.size(), 1u);
        const Entry& e = ofKind.front();
        EXPECT_EQ(e.file, file);
        EXPECT_THAT(e.outcome, StartsWith(c.outcome));
        // A line must hold no password and no line break, must start with a dd.mm.yyyy hh:mm:ss
        // stamp and a tab, and must then carry the event name and the file path between tabs.
        const std::string line = formatLine(e, 0);
        EXPECT_THAT(line, Not(HasSubstr(kDatabasePassword)));
        EXPECT_THAT(line, Not(HasSubstr(kArchivePassword)));
        EXPECT_THAT(line, Not(HasSubstr("\n")));
        EXPECT_TRUE(std::regex_search(line, std::regex(R"(^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\t)"))) << line;
        EXPECT_THAT(line, HasSubstr("\t" + std::string(eventName(c.event)) + "\t" + file.string() + "\t"));
    }
}

TEST(EventLog, TheFileStaysWithinItsBoundKeepingOneOlderFile) {
    TestFolder f;
    // The bound is 1000 bytes; each line is 49 x's, a digit and a newline, 51 bytes, so 500 lines
    // of 25500 bytes force many rotations.
    const LogFile log(f.dir / "kmt3.log", 1000);
    const std::string line(49, 'x');
    for (int i = 0; i < 500; ++i) ASSERT_TRUE(log.append(line + std::to_string(i % 10)));
    ASSERT_TRUE(fs::exists(log.olderPath()));
    EXPECT_LE(fs::file_size(log.path()), 1000u);
    EXPECT_LE(fs::file_size(log.olderPath()), 1000u);
    // A line moves to a fresh file only when it would not fit, so the older file holds 19 lines,
    // 969 bytes.
    EXPECT_GE(fs::file_size(log.olderPath()), 900u);  // full before it was set aside
    // The latest line is in the current file, whole.
    const std::string text = readText(log.path());
    // The last line written, with i = 499, ends in 9.
    EXPECT_EQ(text.substr(text.size() - 51), line + "9\n");
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(f.dir.path()))
        if (e.path().filename().string().starts_with("kmt3.log")) files.push_back(e.path());
    // Only one older file is kept, however many rotations happened.
    EXPECT_EQ(files.size(), 2u);
}

// The log is a plain file or nothing: a named pipe (read or not), a link
// (to a file or to none) or a folder standing at its name gets no line and
// holds nothing up, and nothing beyond it is written.
TEST(EventLog, TheLogIsAPlainFileOrNothing) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& log, const fs::path& elsewhere)> make;
    };
    const std::vector<Case> cases = {
        {"a named pipe nobody reads",
         [](const fs::path& log, const fs::path&) { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); }},
        {"a named pipe with a reader",
         [](const fs::path& log, const fs::path&) { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); }},
        {"a link to another file",
         [](const fs::path& log, const fs::path& elsewhere) {
             test::writeText(elsewhere, "someone else's\n");
             fs::create_symlink(elsewhere, log);
         }},
        {"a link to no file",
         [](const fs::path& log, const fs::path& elsewhere) { fs::create_symlink(elsewhere, log); }},
        {"a folder", [](const fs::path& log, const fs::path&) { fs::create_directory(log); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder f;
        const fs::path path = f.dir / "kmt3.log";
        const fs::path elsewhere = f.dir / "other.txt";
        c.make(path, elsewhere);
        // The content at the other path is kept so the test can show the link target was neither
        // created nor changed.
        const bool exists = fs::exists(elsewhere);
        const std::string other = exists ? readText(elsewhere) : "";
        int reader = -1;
        // A nonblocking reader keeps the pipe open; the log must still not write into it.
        if (std::string(c.name) == "a named pipe with a reader") reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        const LogFile log(path);
        EXPECT_FALSE(log.append("line"));
        // An operation that logs goes on with such a log.
        setSink([&](const Entry& e) { log.append(formatLine(e, 0)); });
        {
            auto db = f.open();
            fs::create_directories(f.dir / "Copy");
            EXPECT_NO_THROW(exchange::makeBackup(db, f.dir / "Copy", kDatabasePassword));
        }
        setSink({});
        if (reader >= 0) {
            char buffer[16];
            // read returns 0 or -1, so the pipe received no bytes.
            EXPECT_LT(::read(reader, buffer, sizeof buffer), 1);
            ::close(reader);
        }
        EXPECT_EQ(fs::exists(elsewhere), exists);
        if (exists) {
            EXPECT_EQ(readText(elsewhere), other);
        }
        // A refused log makes no older file either.
        EXPECT_FALSE(fs::exists(log.olderPath()));
    }
}

// A full disk (here the process's limit on file size) lets a line in only
// in part: what went in is taken back, so the log holds whole lines.
TEST(EventLog, ALineIsWrittenWholeOrNotAtAll) {
    TestFolder f;
    const LogFile log(f.dir / "kmt3.log");
    ASSERT_TRUE(log.append("первая строка"));
    const auto size = fs::file_size(log.path());
    // The file-size limit is set in a child process so that it binds only that process.
    const pid_t child = ::fork();
    if (child == 0) {
        // With SIGXFSZ ignored, going over the limit makes the write fail instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        // Only 10 of the 101 bytes of the next line fit under this limit.
        const rlimit limit{static_cast<rlim_t>(size + 10), static_cast<rlim_t>(size + 10)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const bool written = log.append(std::string(100, 'x'));
        ::_exit(written ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a line past the limit was taken as written";
    // The 10 bytes that fitted were cut off again, leaving only the first line.
    EXPECT_EQ(readText(log.path()), "первая строка\n");
    // The parent has no limit, and later lines go on appending after the first one.
    ASSERT_TRUE(log.append("третья"));
    EXPECT_EQ(readText(log.path()), "первая строка\nтретья\n");
}
