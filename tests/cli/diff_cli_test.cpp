// kmt3-cli diff: what changed in an institution's figures since an output
// archive was made, run as the real program on a temporary program folder.

#include "cli/cli_runner.h"
#include "fixtures/xlsx_book.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace kmt3;
using kmt3::test::runCli;
using kmt3::test::TestFolder;
using ::testing::HasSubstr;

namespace {

// A head (1) with two branches and figures that pass the gates, written
// into the federal archive; its path.
std::filesystem::path exported(const TestFolder& f) {
    auto run = runCli(f, "gen --branches 2 --specialities 2 --consistent");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    run = runCli(f, "export --federal");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out.substr(0, run.out.find('\n'));
}

std::string text(const db::Database& db, const std::string& sql) {
    auto st = db.prepare(sql);
    return st.step() ? st.getText(0) : std::string();
}

const std::string kHeadings = "Форма обучения\tРаздел\tСтрока\tСпециальность\tГрафа\tВ файле\tСейчас\n";

}  // namespace

TEST(DiffCommand, ListsTheThreeFiguresChangedSinceTheArchiveWasMade) {
    TestFolder f;
    const auto archive = exported(f);
    ASSERT_TRUE(std::filesystem::exists(archive)) << archive;

    // Nothing changed yet.
    auto run = runCli(f, "diff");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, HasSubstr("Данные выбранного образовательного учреждения не изменились после формирования "
                                   "файла\n" +
                                   archive.string() + "."));

    // Three figures of the head: a total of 2.2 becomes a fraction, a
    // speciality row of 2.1.1 grows by one, a figure of 2.1.1's totals is
    // cleared; and one of a branch changes.
    std::string speciality, dicVal, was221, wasTotal, wasBranch;
    {
        auto db = f.open();
        dicVal = text(db,
                      "SELECT min(DIC_VAL) FROM T_DATA WHERE ID = 1 AND ID_VO = 1 AND ID_SECTION = 3 AND "
                      "ID_ROW = 1 AND DIC_VAL <> 0");
        speciality = text(db, "SELECT KOD || ' ' || NAME FROM T_DICTIONARY WHERE ID_DIC = " + dicVal);
        was221 = text(
            db,
            "SELECT CAST(GR4 AS INTEGER) FROM T_DATA WHERE ID = 1 AND ID_VO = 1 AND ID_SECTION = 3 AND ID_ROW = 1 AND "
            "DIC_VAL = " +
                dicVal);
        wasTotal = text(
            db,
            "SELECT CAST(GR6 AS INTEGER) FROM T_DATA WHERE ID = 1 AND ID_VO = 1 AND ID_SECTION = 3 AND ID_ROW = 1 AND "
            "DIC_VAL = 0");
        wasBranch = text(
            db,
            "SELECT CAST(GR5 AS INTEGER) FROM T_DATA WHERE ID = 2 AND ID_VO = 1 AND ID_SECTION = 6 AND ID_ROW = 1 AND "
            "DIC_VAL = 0");
        ASSERT_NE(wasTotal, "0");
        db.exec(
            "UPDATE T_DATA SET GR5 = 12.5 WHERE ID = 1 AND ID_VO = 1 AND ID_SECTION = 6 AND ID_ROW = 1 AND DIC_VAL = "
            "0");
        db.exec(
            "UPDATE T_DATA SET GR4 = GR4 + 1 WHERE ID = 1 AND ID_VO = 1 AND ID_SECTION = 3 AND ID_ROW = 1 AND "
            "DIC_VAL = " +
            dicVal);
        db.exec(
            "UPDATE T_DATA SET GR6 = 0 WHERE ID = 1 AND ID_VO = 1 AND ID_SECTION = 3 AND ID_ROW = 1 AND DIC_VAL = 0");
        db.exec(
            "UPDATE T_DATA SET GR5 = GR5 + 3 WHERE ID = 2 AND ID_VO = 1 AND ID_SECTION = 6 AND ID_ROW = 1 AND "
            "DIC_VAL = 0");
    }
    const std::string head = kHeadings + "Очная форма обучения\tРаздел 2.1.1\tстрока 01\t\t6\t" + wasTotal + "\t0\n" +
                             "Очная форма обучения\tРаздел 2.1.1\tстрока 01\t" + speciality + "\t4\t" + was221 + "\t" +
                             std::to_string(std::stoi(was221) + 1) + "\n";
    // The newest archive of the output folders, then the archive named.
    for (const std::string& args : {std::string("diff"), "diff '" + archive.string() + "'"}) {
        SCOPED_TRACE(args);
        run = runCli(f, args);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        // Headings, then form of study, section, row, speciality, column, in
        // the file, now; in the order of the form.
        ASSERT_EQ(run.out.rfind(head, 0), 0u) << run.out;
        const std::string rest = run.out.substr(head.size());
        EXPECT_THAT(rest, test::MatchesWhole("Очная форма обучения\tРаздел 2\\.2\tстрока 01\t\t5\t[0-9]+\t12,5\n"))
            << run.out;
    }

    // The same as a workbook: the headings with a filter, then a row a
    // line, the figures numbers. And the text as a spreadsheet opens it
    // (tab-separated, UTF-8): the sections and rows as written, no date,
    // no number without its zero.
    const auto fieldsOf = [](const std::string& line) {
        std::vector<std::string> fields(1);
        for (const char c : line) {
            if (c == '\t') fields.emplace_back();
            else fields.back().push_back(c);
        }
        return fields;
    };
    const auto xlsx = f.dir / "diff.xlsx";
    run = runCli(f, "diff --xlsx " + test::shellWord(xlsx.string()));
    ASSERT_EQ(run.exitCode, 1) << run.err;
    if (!test::kFileReaders) GTEST_SKIP() << "no spreadsheet here";
    test::writeText(f.dir / "diff.txt", run.out);
    const std::string office = "cd " + test::shellWord(f.dir.path().string()) +
                               " && soffice --headless -env:UserInstallation=file://" + (f.dir / "office").string() +
                               " '--infilter=Text - txt - csv (StarCalc):9,34,76,1' --convert-to xlsx --outdir opened "
                               "diff.txt >/dev/null 2>&1";
    ASSERT_EQ(std::system(office.c_str()), 0);
    for (const auto& [book, allColumns] : {std::pair{xlsx, true}, {f.dir / "opened" / "diff.xlsx", false}}) {
        SCOPED_TRACE(book.filename().string());
        std::string error;
        const auto sheets = test::readXlsx(book, &error);
        ASSERT_EQ(sheets.size(), 1u) << error;
        std::istringstream lines(run.out);
        int row = 0;
        for (std::string line; std::getline(lines, line); ++row) {
            const auto fields = fieldsOf(line);
            for (std::size_t c = 0; c < fields.size(); ++c) {
                const auto* cell = sheets[0].at(row, static_cast<int>(c));
                if (fields[c].empty()) {
                    EXPECT_TRUE(cell == nullptr || (!cell->number && cell->text.empty())) << line;
                } else if (row > 0 && c >= 4) {
                    if (!allColumns) continue;
                    ASSERT_NE(cell, nullptr) << line;
                    EXPECT_TRUE(cell->number) << line;
                    std::string figure = fields[c];
                    std::replace(figure.begin(), figure.end(), ',', '.');
                    EXPECT_DOUBLE_EQ(cell->value, test::numberOf(figure)) << line;
                } else {
                    ASSERT_NE(cell, nullptr) << line;
                    EXPECT_FALSE(cell->number) << line;
                    EXPECT_EQ(cell->text, fields[c]) << line;
                }
            }
        }
        EXPECT_EQ(row, 4);
        if (allColumns) {
            EXPECT_EQ(sheets[0].filter, "A1:G4");
        }
    }

    // The branch: its one change only.
    run = runCli(f, "diff --institution 2");
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.out, kHeadings + "Очная форма обучения\tРаздел 2.2\tстрока 01\t\t5\t" + wasBranch + "\t" +
                           std::to_string(std::stoi(wasBranch) + 3) + "\n");
}

TEST(DiffCommand, ARowDeletedOrAddedShowsItsFiguresOnOneSide) {
    TestFolder f;
    const auto archive = exported(f);
    {
        auto db = f.open();
        const std::string dicVal = text(db,
                                        "SELECT max(DIC_VAL) FROM T_DATA WHERE ID = 3 AND ID_VO = 1 AND "
                                        "ID_SECTION = 3 AND ID_ROW = 2");
        db.exec("DELETE FROM T_DATA WHERE ID = 3 AND ID_VO = 1 AND ID_SECTION = 3 AND ID_ROW = 2 AND DIC_VAL = " +
                dicVal);
        // A speciality the branch did not have under evening study.
        db.exec(
            "INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR7) SELECT 3, 22, 3, 3, 1, "
            "min(ID_DIC), 4 FROM T_DICTIONARY WHERE DIC_TYPE = 1 AND ID_DIC NOT IN (SELECT DIC_VAL FROM T_DATA "
            "WHERE ID = 3 AND ID_VO = 3 AND ID_SECTION = 3 AND ID_ROW = 1)");
    }
    const auto run = runCli(f, "diff --institution 3 '" + archive.string() + "'");
    EXPECT_EQ(run.exitCode, 1) << run.err;
    ASSERT_EQ(run.out.rfind(kHeadings, 0), 0u) << run.out;
    std::istringstream lines(run.out.substr(kHeadings.size()));
    std::size_t removed = 0, added = 0;
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields(1);
        for (const char c : line) {
            if (c == '\t')
                fields.emplace_back();
            else
                fields.back().push_back(c);
        }
        ASSERT_EQ(fields.size(), 7u) << line;
        if (fields[0] == "Очная форма обучения") {
            // The deleted row: each of its figures in the file, nothing now.
            EXPECT_EQ(fields[2], "строка 02") << line;
            EXPECT_NE(fields[5], "") << line;
            EXPECT_EQ(fields[6], "") << line;
            ++removed;
        } else {
            EXPECT_EQ(line,
                      "Очно-заочная (вечерняя) форма обучения\tРаздел 2.1.1\tстрока 01\t" + fields[3] + "\t7\t\t4")
                << line;
            ++added;
        }
    }
    EXPECT_GT(removed, 0u);
    EXPECT_EQ(added, 1u);
}

TEST(DiffCommand, WhatCannotBeComparedIsSaidAndNothingIsListed) {
    TestFolder f;
    // No output archive yet.
    auto run = runCli(f, "gen --branches 2 --specialities 2 --consistent");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    run = runCli(f, "diff");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err,
              "В папках Outputdata, SubmitData и SendData нет выходных файлов.\nУкажите файл для сравнения.\n");

    // A branch without figures is not in the file.
    {
        auto db = f.open();
        db.exec("DELETE FROM T_DATA WHERE ID = 3");
    }
    run = runCli(f, "export --federal");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string archive = run.out.substr(0, run.out.find('\n'));
    run = runCli(f, "diff --institution 3");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, HasSubstr("В файле «" + archive + "»\nнет данных выбранного образовательного учреждения.\n"));

    // A file that is no archive, an archive of another password.
    const auto junk = f.dir / "junk.zip";
    test::writeText(junk, "not an archive");
    run = runCli(f, "diff '" + junk.string() + "'");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, HasSubstr("kmt3-cli: "));
    run = runCli(f.dir.path(), "diff '" + archive + "'", "KMT3_ARCHIVE_PASSWORD=other");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, HasSubstr("kmt3-cli: "));
    run = runCli(f, "diff a.zip b.zip");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, HasSubstr("лишний аргумент «b.zip»"));
}
