// Every file the program writes is the same under the C locale and a Russian
// one: libraries that write numbers with printf see the C locale's numbers
// whatever the desktop's, so no decimal comma reaches a workbook's widths,
// margins or sizes, and no file differs by the machine it was made on.

#include "cli_runner.h"
#include "fixtures/xlsx_book.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <regex>
#include <string>

using namespace kmt3;
using namespace kmt3::test;

namespace {

// A workbook's parts as text, but the time it was made (docProps/core.xml).
std::string workbookParts(const std::filesystem::path& file) {
    std::string parts;
    for (const auto& name : exchange::archiveEntryNames(file)) {
        if (name == "docProps/core.xml") continue;
        parts += "== " + name + "\n" + unzipEntry(file, name);
    }
    return parts;
}

}  // namespace

TEST(Locales, EveryFileIsTheSameUnderCAndRussianLocales) {
    TestFolder f;
    // The templates, as the build puts them into the program folder.
    for (const auto& t : std::filesystem::directory_iterator(std::filesystem::path(KMT3_DATA_DIR) / "templates"))
        std::filesystem::copy_file(t.path(), f.dir.path() / t.path().filename());
    ASSERT_EQ(runCli(f, "gen --branches 1").exitCode, 0);
    struct Writer {
        const char* name;
        std::string arguments;  // "{}" stands for the file written
        bool workbook;
    };
    const Writer writers[] = {
        {"printed form, workbook", "print --xlsx {}", true},
        {"summary, workbook", "print --type summary --xlsx {}", true},
        {"blank, workbook", "print --type blank --xlsx {}", true},
        {"protocol, workbook", "check --xlsx {}", true},
        {"printed form, RTF", "print --rtf {}", false},
        {"printed form, text", "print --text {}", false},
    };
    const std::regex decimalComma(R"re(="-?[0-9]+,[0-9]+")re");
    for (const Writer& w : writers) {
        std::map<std::string, std::string> made;
        for (const std::string locale : {"C.UTF-8", "ru_RU.UTF-8"}) {
            const auto file = f.dir.path() / (locale + (w.workbook ? ".xlsx" : ".out"));
            std::string arguments = w.arguments;
            arguments.replace(arguments.find("{}"), 2, "'" + file.string() + "'");
            const auto run = runCli(f.dir.path(), arguments, "LANG=" + locale + " LC_ALL=" + locale);
            ASSERT_LE(run.exitCode, 1) << w.name << ", " << locale << ": " << run.err;
            made[locale] = w.workbook ? workbookParts(file) : readText(file);
            ASSERT_FALSE(made[locale].empty()) << w.name << ", " << locale;
            if (w.workbook) {
                EXPECT_FALSE(std::regex_search(made[locale], decimalComma)) << w.name << ", " << locale;
            }
        }
        EXPECT_EQ(made["C.UTF-8"], made["ru_RU.UTF-8"]) << w.name;
    }
}
