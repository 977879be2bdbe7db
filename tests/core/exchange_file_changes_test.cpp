// The output archive made last: the one of the three output folders whose
// document says it was written last. The files' own times, which a copy or
// an unpacking changes, do not count; two of one time are named, not
// picked by the order of the folders.

#include "core/exchange/archive.h"
#include "core/exchange/file_changes.h"
#include "fixtures/test_support.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace kmt3;

namespace {

constexpr const char* kPassword = "qmvtalro,sekgnuzpw586";

// An output archive whose document was written at `written`
// ("dd.MM.yyyy H:mm:ss"); empty: a document that does not say.
void outputArchive(const std::filesystem::path& path, const std::string& written,
                   const std::string& password = kPassword) {
    const std::string doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Report><Service><ReportName>x</ReportName>"
        "<CodeTemplate>0609517_2012_P</CodeTemplate>" +
        (written.empty() ? std::string() : "<Date>" + written + "</Date>") +
        "</Service><Institutions/><Data/></Report>";
    exchange::writeArchiveEntry(path, path.stem().string() + ".xml", doc, password);
}

}  // namespace

TEST(LastOutputArchive, IsTheOneWrittenLastByWhatItsDocumentSays) {
    struct File {
        std::string path;     // in the program folder
        std::string written;  // what its document says
        int age = 0;          // minutes of the file's own time before now
        enum Kind { Archive, OtherPassword, NotAnArchive, Folder } kind = Archive;
    };
    struct Case {
        const char* what;
        std::vector<File> files;
        std::string newest;                 // empty: none taken
        std::vector<std::string> sameTime;  // named instead
    };
    const std::vector<Case> cases = {
        {"no folders", {}, "", {}},
        {"one federal archive", {{"Outputdata/a.zip", "15.01.2013 9:05:07"}}, "Outputdata/a.zip", {}},
        {"the document's time, not the file's",
         {{"Outputdata/a.zip", "15.01.2013 9:05:07", 1},
          {"SendData/b.zip", "16.01.2013", 50},
          {"SubmitData/dbkmt3f.zip", "15.01.2013 23:59:59", 3}},
         "SendData/b.zip",
         {}},
        {"seconds tell",
         {{"Outputdata/a.zip", "15.01.2013 9:05:08", 9}, {"Outputdata/b.zip", "15.01.2013 9:05:07", 1}},
         "Outputdata/a.zip",
         {}},
        {"what holds no readable document is passed over",
         {{"Outputdata/a.zip", "15.01.2013 9:05:07", 9},
          {"Outputdata/notes.txt", "", 1, File::NotAnArchive},
          {"SendData/x.zip", "", 1, File::Folder},
          {"SendData/junk.zip", "", 1, File::NotAnArchive},
          {"SendData/other.zip", "16.01.2013", 1, File::OtherPassword},
          {"SubmitData/undated.zip", "", 1},
          {"Copy/dbkmt3.zip", "17.01.2013", 0}},
         "Outputdata/a.zip",
         {}},
        {"the extension in capitals",
         {{"Outputdata/A.ZIP", "16.01.2013"}, {"Outputdata/b.zip", "15.01.2013"}},
         "Outputdata/A.ZIP",
         {}},
        {"two of one time",
         {{"SendData/b.zip", "15.01.2013 9:05:07", 9},
          {"Outputdata/a.zip", "15.01.2013 9:05:07", 1},
          {"SubmitData/dbkmt3f.zip", "14.01.2013", 0}},
         "",
         {"Outputdata/a.zip", "SendData/b.zip"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const ProgramFolder folder{dir.path()};
        const auto now = std::filesystem::file_time_type::clock::now();
        for (const auto& file : c.files) {
            const auto p = dir / file.path;
            std::filesystem::create_directories(p.parent_path());
            switch (file.kind) {
            case File::Archive: outputArchive(p, file.written); break;
            case File::OtherPassword: outputArchive(p, file.written, "другой"); break;
            case File::NotAnArchive: test::writeText(p, "x"); break;
            case File::Folder: std::filesystem::create_directory(p); break;
            }
            // Windows sets no time on a folder through the C library: it
            // keeps its own, the newest of all, which must not count either.
            std::error_code timeError;
            std::filesystem::last_write_time(p, now - std::chrono::minutes(file.age), timeError);
            if (file.kind != File::Folder) {
                ASSERT_FALSE(timeError) << timeError.message();
            }
        }
        const auto found = exchange::lastOutputArchive(folder, kPassword);
        if (c.newest.empty()) {
            EXPECT_FALSE(found.archive.has_value());
        } else {
            ASSERT_TRUE(found.archive.has_value());
            EXPECT_EQ(*found.archive, dir / c.newest);
        }
        std::vector<std::filesystem::path> sameTime;
        for (const auto& s : c.sameTime) sameTime.push_back((dir / s).make_preferred());  // as the system writes it
        EXPECT_EQ(found.sameTime, sameTime);
        if (!sameTime.empty()) {
            const auto message = exchange::sameTimeArchivesMessage(found).text;
            EXPECT_NE(message.find("(15.01.2013 9:05:07)"), std::string::npos) << message;
            for (const auto& s : sameTime) EXPECT_NE(message.find(s.string()), std::string::npos) << message;
        }
    }
}
