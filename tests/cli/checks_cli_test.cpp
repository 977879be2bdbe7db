// kmt3-cli check and kmt3-cli gate, run as the real program on a temporary
// program folder.

#include "cli/cli_runner.h"
#include "core/checks/check_run.h"
#include "core/form/form_description.h"
#include "core/platform/utf8_text.h"
#include "fixtures/xlsx_book.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <variant>

using namespace kmt3;
using kmt3::test::runCli;
using kmt3::test::TestFolder;

namespace {

void addInstitution(db::Database& db, int id, int parent, const std::string& name) {
    // The id, parent and name are bound as parameters ?1 to ?3.
    db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (?1, ?2, ?3)", id, parent, name);
}

void addRow(db::Database& db, int id, int vo, int section, int row, double gr3, double gr4, double gr5) {
    // Each row belongs to form 22 with DIC_VAL 0, and only graphs 3 to 5 are given.
    db.exec(
        "INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3, GR4, GR5) "
        "VALUES (?1, 22, ?2, ?3, ?4, 0, ?5, ?6, ?7)",
        id, vo, section, row, gr3, gr4, gr5);
}

// A head (1) and a branch (2); the branch violates one ratio of section 1.2,
// the head's figures of section 2.4 are clean.
void headAndBranch(const TestFolder& f, bool branchViolates) {
    auto db = f.open();
    addInstitution(db, 1, 1, "Колледж");
    addInstitution(db, 2, 1, "Филиал");
    // The head's row, section 8 with VO 1, holds 5 = 2 + 3 and passes.
    addRow(db, 1, 1, 8, 1, 5, 2, 3);
    // The branch's row, section 2 with VO 0, holds 5, 2 and either 2 or 3. With 2, graph 3 is 5
    // while 4 + 5 gives 4, which is the one violation.
    addRow(db, 2, 0, 2, 1, 5, 2, branchViolates ? 2 : 3);
}

// The records of `kmt3-cli check --json`: each a map of its keys to a whole
// number or a text.
using JsonRecord = std::map<std::string, std::variant<long, std::string>>;

// Reads only the shape the check command prints: an array of flat objects whose values are strings
// or whole numbers. Spaces, newlines, commas and colons are all skipped as separators, so the
// structure is not validated.
std::vector<JsonRecord> parseProtocolJson(const std::string& json) {
    std::vector<JsonRecord> out;
    std::size_t i = 0;
    const auto skip = [&] {
        while (i < json.size() && (json[i] == ' ' || json[i] == '\n' || json[i] == ',' || json[i] == ':')) ++i;
    };
    const auto text = [&] {
        std::string s;
        for (++i; i < json.size() && json[i] != '"'; ++i) {
            if (json[i] != '\\') {
                s += json[i];
                continue;
            }
            const char e = json[++i];
            if (e == 'u') {
                s += static_cast<char>(std::stoi(json.substr(i + 1, 4), nullptr, 16));
                i += 4;
            } else {
                s += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
            }
        }
        ++i;
        return s;
    };
    EXPECT_EQ(json.front(), '[');
    // Records are read while the next character is '{', so the closing ']' or the end of the text
    // stops the loop.
    for (++i, skip(); i < json.size() && json[i] == '{'; skip()) {
        JsonRecord record;
        for (++i, skip(); json[i] != '}'; skip()) {
            const std::string key = text();
            skip();
            if (json[i] == '"') {
                record[key] = text();
            } else {
                std::size_t used = 0;
                // std::stol reports how many characters it used, and the index moves past exactly
                // those.
                record[key] = std::stol(json.substr(i), &used);
                i += used;
            }
        }
        ++i;
        out.push_back(std::move(record));
    }
    return out;
}

// The tab-separated line holds the same fields as the JSON below: ID, form, VO, section, row,
// DIC_VAL, rule and values. The double space inside the rule is part of the expected text.
const char* kBranchViolation = "2\t22\t0\t2\t1\t0\tГрафа 3 строка 01 =  Сумме граф (4+5) строки 01\t5 = 2+2\n";

}  // namespace

TEST(CheckCommand, PrintsTheProtocolOfTheSelectedInstitution) {
    TestFolder f;
    headAndBranch(f, true);

    // With no --institution the head is checked. A clean protocol prints nothing on stdout, writes
    // the message to stderr and exits with 0.
    auto r = runCli(f, "check");  // the head: clean
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Ошибки в протоколе контроля отсутствуют.\n");

    // The branch's violation makes the exit code 1, and the protocol goes to stdout.
    r = runCli(f, "check --institution 2");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, kBranchViolation);

    r = runCli(f, "check --institution 2 --json");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out,
              "[{\"ID\":2,\"Form_ID\":22,\"VO_ID\":0,\"Section_ID\":2,\"STRK\":1,\"DIC_VAL\":0,"
              "\"Name\":\"Графа 3 строка 01 =  Сумме граф (4+5) строки 01\",\"ERR\":\"5 = 2+2\"}]\n");

    // A clean protocol in JSON is an empty array.
    r = runCli(f, "check --json");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "[]\n");
}

TEST(CheckCommand, NoDataAndUnknownInstitutionsAreErrors) {
    TestFolder f;
    {
        auto db = f.open();
        addInstitution(db, 1, 1, "Колледж");
        // The head has a row, but all its figures are 0, and the check refuses with exit code 2 as
        // if no data were there.
        addRow(db, 1, 1, 8, 1, 0, 0, 0);
    }
    auto r = runCli(f, "check");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err,
              "Невозможно провести проверку по формулам контроля, т.к.\nотсутствуют данные по выбранному "
              "образовательному учреждению.\n");
    r = runCli(f, "check --institution 42");
    EXPECT_EQ(r.exitCode, 2);
    // An unknown institution also exits with 2, and its number appears in the message.
    EXPECT_NE(r.err.find("42"), std::string::npos) << r.err;
}

TEST(CheckCommand, InABranchDatabaseChecksItsOnlyInstitution) {
    // TestFolder(true) gives a branch database. The check with no --institution reports
    // institution 9999.
    TestFolder f(true);
    {
        auto db = f.open();
        addInstitution(db, 9999, 0, "Филиал");
        addRow(db, 9999, 0, 2, 1, 5, 2, 2);
    }
    const auto r = runCli(f, "check");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // rfind from position 0 tests that the output starts with the fields of 9999.
    EXPECT_EQ(r.out.rfind("9999\t22\t0\t2\t1\t0\t", 0), 0u) << r.out;
}

TEST(GateCommand, RefusesOutputWhileABranchHasViolations) {
    TestFolder f;
    headAndBranch(f, true);
    // The head is selected and is clean, yet the federal gate refuses because of the branch's
    // violation and lists it. Only the federal gate prints the HeadWithoutData line.
    auto r = runCli(f, "gate --federal");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, std::string("Вывод отклонён.\n"
                                 "Данные для Центрстат не формируются.\nНаличие ошибок в протоколе контроля.\n"
                                 "HeadWithoutData: нет\n") +
                         kBranchViolation);
    r = runCli(f, "gate --head");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, std::string("Вывод отклонён.\n"
                                 "Данные для головного образовательного учреждения не формируются.\n"
                                 "Наличие ошибок в протоколе контроля.\n") +
                         kBranchViolation);
}

TEST(GateCommand, PassesCleanFigures) {
    TestFolder f;
    headAndBranch(f, false);
    // With the branch selected the gate still passes, because, as the command's comment says, the
    // head's data counts.
    auto r = runCli(f, "gate --federal --institution 2");  // a branch selected: its head's data counts
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Вывод возможен.\nHeadWithoutData: нет\n");
    r = runCli(f, "gate --head");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Вывод возможен.\n");
}

TEST(GateCommand, WithoutDataTheTwoGatesDiffer) {
    TestFolder f;
    {
        auto db = f.open();
        addInstitution(db, 1, 1, "Колледж");
    }
    // With no data rows at all the head gate refuses for missing branch data, while the federal
    // gate passes and reports that the head has no data.
    auto r = runCli(f, "gate --head");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out,
              "Вывод отклонён.\nДанные для головного образовательного учреждения не формируются.\n"
              "Отсутствуют данные по филиалу(ам).\n");
    r = runCli(f, "gate --federal");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Вывод возможен.\nHeadWithoutData: да\n");

    // A gate with no mode given is an error with exit code 2.
    r = runCli(f, "gate");
    EXPECT_EQ(r.exitCode, 2);
}

TEST(CheckCommand, ExcelHoldsEveryRecordOfTheProtocolWithItsRoomInColumnsOfItsOwn) {
    TestFolder f;
    // The generated folder must yield a protocol with violations for institution 2, since exit
    // code 1 is required below.
    ASSERT_EQ(runCli(f, "gen --branches 1 --specialities 2").exitCode, 0);
    const auto json = runCli(f, "check --institution 2 --json");
    ASSERT_EQ(json.exitCode, 1) << json.err;
    const auto records = parseProtocolJson(json.out);
    const auto xlsx = f.dir / "Протокол контроля.xlsx";
    // The path holds a space, so it is quoted for the command line.
    const auto run = runCli(f, "check --institution 2 --xlsx '" + xlsx.string() + "'");
    ASSERT_EQ(run.exitCode, 1) << run.err;
    // The skip comes after the command has run, so writing the workbook is exercised even where it
    // cannot be read back.
    if (!test::kFileReaders) GTEST_SKIP() << "no reader of workbooks here";
    std::string error;
    const auto sheets = test::readXlsx(xlsx, &error);
    ASSERT_EQ(sheets.size(), 1u) << error;
    const auto& sheet = sheets[0];
    EXPECT_EQ(sheet.name, "Протокол контроля");

    // The titles in the first row, bold, with a filter over every record,
    // kept in sight and printed again on every page; every column at least
    // as many characters wide as the longest word of its title.
    const std::vector<std::string> titles = {"Образовательное учреждение",
                                             "Код ОУ",
                                             "Контроль",
                                             "Форма обучения",
                                             "Раздел",
                                             "Строка",
                                             "Графа",
                                             "Специальность (государство)",
                                             "Контрольное соотношение",
                                             "Значения"};
    for (std::size_t c = 0; c < titles.size(); ++c) {
        const auto* title = sheet.at(0, static_cast<int>(c));
        ASSERT_NE(title, nullptr) << c;
        EXPECT_EQ(title->text, titles[c]);
        EXPECT_TRUE(title->bold) << titles[c];
        // Counts the UTF-8 characters of the longest word, skipping continuation bytes. The
        // appended space ends the last word. For "Код ОУ" the words count 3 and 2, so 3.
        std::size_t letters = 0, word = 0;
        for (const unsigned char ch : titles[c] + " ") {
            if (ch == ' ')
                letters = std::max(letters, std::exchange(word, 0));
            else
                word += (ch & 0xC0) != 0x80;
        }
        ASSERT_TRUE(sheet.widths.count(static_cast<int>(c))) << titles[c];
        EXPECT_GE(sheet.widths.at(static_cast<int>(c)), static_cast<double>(letters)) << titles[c];
    }
    ASSERT_GT(records.size(), 3u);
    // Ten columns make A to J, and the rows are the title row plus one per record. For 5 records
    // the filter is A1:J6.
    EXPECT_EQ(sheet.filter, "A1:J" + std::to_string(records.size() + 1));
    EXPECT_EQ(sheet.frozen, "A2");
    EXPECT_EQ(sheet.rowCount(), static_cast<int>(records.size()) + 1);
    EXPECT_THAT(test::unzipEntry(xlsx, "xl/workbook.xml"),
                ::testing::HasSubstr("name=\"_xlnm.Print_Titles\" localSheetId=\"0\">'Протокол контроля'!$1:$1<"));

    // On paper at its own type size: the columns (a spreadsheet's width unit
    // is 7 pixels of 3/4 point, the room beside the text included) within a landscape A4
    // sheet between its margins, and every row high enough for the lines
    // its rule wraps into (at the least: a letter is half the type size
    // wide at least).
    double total = 0;
    // Each width unit is 7 pixels of 0.75 point, so 10 units are 52.5 points. A4 landscape is 842
    // points wide, with a 1 cm (28.35 point) margin on each side.
    for (const auto& [column, width] : sheet.widths) total += width * 7 * 0.75;
    EXPECT_LE(total, 842 - 2 * 28.35);
    // The rule column is column 8, and 6 points are taken off for the room beside the text.
    const double ruleWidth = sheet.widths.at(8) * 7 * 0.75 - 6;
    for (int row = 1; row <= static_cast<int>(records.size()); ++row) {
        const std::size_t letters = characterCount(sheet.at(row, 8)->text);
        // At 8-point type a letter is at least 4 points wide. Sixty letters in a 100-point column
        // take ceil(240 / 100) = 3 lines, so the row must be at least 24 points high.
        const double lines = std::ceil(static_cast<double>(letters) * 8 * 0.5 / ruleWidth);
        ASSERT_TRUE(sheet.heights.count(row)) << row;
        EXPECT_GE(sheet.heights.at(row), lines * 8) << sheet.at(row, 8)->text;
    }

    // Every record as the JSON has it, its names from the database, and the
    // cell it leads to as the checks give it.
    auto db = f.open();
    const auto description = form::FormDescription::load(db, form::kFormId);
    // The checks are run in this process for institution 2. Their records must match the JSON in
    // count and order, and they give the cell of each record.
    const auto inProcess = checks::runChecksForInstitution(db, 2).records;
    ASSERT_EQ(inProcess.size(), records.size());
    // Returns an empty text when the query finds no row.
    const auto dbText = [&](const std::string& sql, long key) {
        auto st = db.prepare(sql);
        st.bind(1, static_cast<int>(key));
        return st.step() ? st.getText(0) : std::string();
    };
    // A text cell may be absent, which reads as an empty text, but it must not be a number.
    const auto text = [&](int row, int column) {
        const auto* c = sheet.at(row, column);
        EXPECT_TRUE(c == nullptr || !c->number) << row << ":" << column;
        return c == nullptr ? std::string() : c->text;
    };
    // An absent cell reads as 0. A present one must be a number in the given format, "00" for the
    // row and "0" otherwise.
    const auto number = [&](int row, int column, const std::string& format) -> long {
        const auto* c = sheet.at(row, column);
        if (c == nullptr) return 0;
        EXPECT_TRUE(c->number) << row << ":" << column << " " << c->text;
        EXPECT_EQ(c->format, format) << row << ":" << column;
        return static_cast<long>(c->value);
    };
    bool speciality = false, across = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i + 1));
        const auto& r = records[i];
        const int row = static_cast<int>(i) + 1;
        const long id = std::get<long>(r.at("ID")), section = std::get<long>(r.at("Section_ID"));
        const long vo = std::get<long>(r.at("VO_ID")), dicVal = std::get<long>(r.at("DIC_VAL"));
        EXPECT_EQ(text(row, 0), dbText("SELECT NAME FROM T_INSTITUTION WHERE ID = ?1", id));
        EXPECT_EQ(number(row, 1, "0"), id);
        // Section 0 marks a control across sections, and any other section is named by its short
        // name.
        EXPECT_EQ(text(row, 2), section == 0 ? "Межраздельный контроль"
                                             : "Раздел " + dbText("SELECT NAME_SHORT FROM T_SECTION WHERE ID_FORM = 22 "
                                                                  "AND ID_SECTION = ?1",
                                                                  section));
        EXPECT_EQ(text(row, 3), dbText("SELECT LABEL FROM T_VO WHERE VO = ?1", vo));
        EXPECT_EQ(text(row, 4), description.sectionNumber(inProcess[i].cell.section));
        EXPECT_EQ(number(row, 5, "00"), inProcess[i].cell.row);
        EXPECT_EQ(number(row, 6, "0"), inProcess[i].cell.column);
        EXPECT_EQ(text(row, 7),
                  dicVal == 0 ? "" : dbText("SELECT KOD || ' ' || NAME FROM T_DICTIONARY WHERE ID_DIC = ?1", dicVal));
        EXPECT_EQ(text(row, 8), std::get<std::string>(r.at("Name")));
        EXPECT_EQ(text(row, 9), std::get<std::string>(r.at("ERR")));
        EXPECT_EQ(inProcess[i].name, std::get<std::string>(r.at("Name")));
        speciality = speciality || dicVal != 0;
        across = across || section == 0;
    }
    // Both flags must be set, so the protocol held at least one speciality record and one across
    // sections.
    EXPECT_TRUE(speciality);
    EXPECT_TRUE(across);
}

TEST(CheckCommand, ExcelOfACleanProtocolHasItsTitlesAndNoDataWritesNothing) {
    TestFolder f;
    headAndBranch(f, true);
    const auto xlsx = f.dir / "clean.xlsx";
    auto r = runCli(f, "check --xlsx '" + xlsx.string() + "'");  // the head: clean
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    if (test::kFileReaders) {
        const auto sheets = test::readXlsx(xlsx);
        ASSERT_EQ(sheets.size(), 1u);
        // A clean protocol still writes the title row, followed by one row with the message.
        EXPECT_EQ(sheets[0].rowCount(), 2);
        EXPECT_EQ(sheets[0].at(0, 8)->text, "Контрольное соотношение");
        ASSERT_NE(sheets[0].at(1, 0), nullptr);
        EXPECT_EQ(sheets[0].at(1, 0)->text, "Ошибки в протоколе контроля отсутствуют.");
    }

    // The protocol on the terminal stays as it was.
    r = runCli(f, "check --institution 2 --json --xlsx '" + xlsx.string() + "'");
    // With --xlsx added the terminal output stays as before. The file then holds the title row and
    // the branch's one record, so still 2 rows.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out,
              "[{\"ID\":2,\"Form_ID\":22,\"VO_ID\":0,\"Section_ID\":2,\"STRK\":1,\"DIC_VAL\":0,"
              "\"Name\":\"Графа 3 строка 01 =  Сумме граф (4+5) строки 01\",\"ERR\":\"5 = 2+2\"}]\n");
    if (test::kFileReaders) {
        EXPECT_EQ(test::readXlsx(xlsx)[0].rowCount(), 2);
    }

    const auto none = f.dir / "none.xlsx";
    {
        auto db = f.open();
        addInstitution(db, 3, 1, "Пустой филиал");
    }
    r = runCli(f, "check --institution 3 --xlsx '" + none.string() + "'");
    // Institution 3 has no data, so the command exits with 2 before writing, and the file is never
    // made.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_FALSE(std::filesystem::exists(none));

    // A folder in the way: refused with the reason, left as it was.
    const auto folder = f.dir / "folder.xlsx";
    std::filesystem::create_directory(folder);
    // The directory at the path makes the command exit with 2 and give the reason, and the
    // directory remains.
    r = runCli(f, "check --institution 2 --xlsx '" + folder.string() + "'");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.err, ::testing::HasSubstr("Не удалось записать файл «" + folder.string() +
                                            "»: по этому пути находится папка, а не файл."));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}
