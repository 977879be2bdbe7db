// The output archive made last: the newest one in the output folders.

#include "core/exchange/file_changes.h"
#include "fixtures/test_support.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace kmt3;

TEST(LastOutputArchive, IsTheNewestZipOfTheThreeOutputFolders) {
    using namespace std::chrono_literals;
    struct File {
        std::string path;  // in the program folder
        int age;           // minutes before now
        bool folder = false;
    };
    struct Case {
        const char* what;
        std::vector<File> files;
        std::string newest;  // empty: none
    };
    const std::vector<Case> cases = {
        {"no folders", {}, ""},
        {"one federal archive", {{"Outputdata/a.zip", 5}}, "Outputdata/a.zip"},
        {"the newer of two folders",
         {{"Outputdata/a.zip", 5}, {"SendData/b.zip", 1}, {"SubmitData/dbkmt3f.zip", 3}},
         "SendData/b.zip"},
        {"a branch's file, newer than an old federal one",
         {{"Outputdata/a.zip", 50}, {"SubmitData/dbkmt3f.zip", 2}},
         "SubmitData/dbkmt3f.zip"},
        {"not an archive, a folder, the backup folder",
         {{"Outputdata/a.zip", 9}, {"Outputdata/notes.txt", 1}, {"SendData/x.zip", 1, true}, {"Copy/dbkmt3.zip", 0}},
         "Outputdata/a.zip"},
        {"the extension in capitals", {{"Outputdata/A.ZIP", 1}, {"Outputdata/b.zip", 4}}, "Outputdata/A.ZIP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const ProgramFolder folder{dir.path()};
        const auto now = std::filesystem::file_time_type::clock::now();
        for (const auto& file : c.files) {
            const auto p = dir / file.path;
            std::filesystem::create_directories(p.parent_path());
            if (file.folder)
                std::filesystem::create_directory(p);
            else
                test::writeText(p, "x");
            std::filesystem::last_write_time(p, now - std::chrono::minutes(file.age));
        }
        const auto found = exchange::lastOutputArchive(folder);
        if (c.newest.empty()) {
            EXPECT_FALSE(found.has_value());
        } else {
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(*found, dir / c.newest);
        }
    }
}
