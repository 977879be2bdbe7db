// Merging a branch's file into the head institution's database: the list
// of branches, add and replace with every value carried over, a failure at
// any point leaving the database as it was, and hostile archives refused
// without anything written to the disk.

#include "core/datagen/datagen.h"
#include "core/db/institutions.h"
#include "core/db/transaction.h"
#include "core/exchange/archive.h"
#include "core/exchange/branch_match.h"
#include "core/exchange/branch_merge.h"
#include "core/exchange/output_files.h"
#include "core/form/fields.h"
#include "core/platform/event_log.h"
#include "core/platform/failure.h"
#include "exchange_fixture.h"
#include "fixtures/table_dump.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <tuple>

#include <zip.h>

using namespace kmt3;
using namespace kmt3::exchange;
using namespace kmt3::test;
using ::testing::AllOf;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

namespace {

constexpr const char* kArchivePassword = "qmvtalro,sekgnuzpw586";

// A branch's database with generated figures and the file it sends.
struct BranchFile {
    TestFolder branch{true};
    fs::path archive;
    // Builds a branch's database: institution 9999 with PARENT_ID 0 and full details, figures
    // generated from the seed, and then the branch's output archive written into the same folder.
    // A fixed seed gives the same figures on every run.
    explicit BranchFile(std::uint32_t seed = 7, int specialities = 2) {
        auto db = branch.open();
        db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME, OKPO, TER, OKIN, POST, Leader_Fio, Leader_Tel, "
                "Responsible_Position, Responsible_Fio, Responsible_Tel, Data, TYPE_OU) VALUES (9999, 0, "
                "'Филиал в Твери', '12345678', '28000', '11', 'Тверь, ул. Советская, 1', 'Иванов И. И.', "
                "'(4822) 11-22-33', 'Методист', 'Петрова П. П.', '(4822) 44-55-66', '2013-01-15 00:00:00', 2)");
        datagen::GenOptions o;
        o.seed = seed;
        o.specialities = specialities;
        datagen::generateData(db, o);
        createOutputXmlForFil(db, branch.dir.path(), kArchivePassword);
        // The test relies on createOutputXmlForFil writing this name into the folder it is given.
        archive = branch.dir.path() / "dbkmt3f.zip";
    }
};

using Key = std::tuple<int, int, int, int>;  // ID_VO, ID_SECTION, ID_ROW, DIC_VAL
using Rows = std::map<Key, std::vector<double>>;

// Collects the form 22 rows of one institution, keyed by their four coordinates, so two databases
// compare regardless of row order. A NULL value becomes -1, which tells a NULL apart from a stored
// 0.
Rows rowsOf(const db::Database& db, int id) {
    Rows rows;
    auto st = db.prepare("SELECT ID_VO, ID_SECTION, ID_ROW, DIC_VAL, " + form::valueFieldList() +
                         " FROM T_DATA WHERE ID = ?1 AND ID_FORM = 22");
    st.bind(1, id);
    while (st.step()) {
        auto& values = rows[{st.getInt(0), st.getInt(1), st.getInt(2), st.getInt(3)}];
        for (int c = 4; c < st.columnCount(); ++c) values.push_back(st.isNull(c) ? -1 : st.getDouble(c));
    }
    return rows;
}

// The institution's details as the file carries them.
std::vector<std::string> detailsOf(const db::Database& db, int id) {
    // NULL is written as the text NULL, so a missing value and an empty one differ. An unknown id
    // gives an empty vector.
    auto st = db.prepare("SELECT NAME, OKPO, TER, OKIN, POST, Leader_Fio, Leader_Tel, Responsible_Position, "
                         "Responsible_Fio, Responsible_Tel, Data, TYPE_OU FROM T_INSTITUTION WHERE ID = ?1");
    st.bind(1, id);
    std::vector<std::string> out;
    if (st.step())
        for (int c = 0; c < st.columnCount(); ++c) out.push_back(st.isNull(c) ? "NULL" : st.getText(c));
    return out;
}

// A head database: the head (1) and two branches, branch 3 with data.
struct HeadDatabase {
    TestFolder head;
    db::Database db = head.open();
    HeadDatabase() {
        addInstitution(db, 1, 1, "Колледж");
        addInstitution(db, 2, 1, "Филиал без данных");
        addInstitution(db, 3, 1, "Филиал с данными");
        addRow(db, 2, 1, 6, 1, 0, {{3, 0.0}});
        addRow(db, 3, 1, 6, 1, 0, {{3, 4.0}, {4, 0.5}});
        addRow(db, 3, 1, 6, 2, 0, {{5, 7.0}});
        // The head's own data row lets tests check that a merge leaves the head's figures as they
        // were.
        addRow(db, 1, 0, 1, 1, 0, {{3, 1.0}});
    }
};

// Runs f and returns the text of the std::exception it throws, or "no error", so a test can match
// the message or see that nothing failed. Exceptions of other types pass through.
std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

// Everything under a folder, with the bytes of each file.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    // Paths are relative to the folder and folders are marked "<dir>", so comparing two snapshots
    // shows any file or folder added, removed or changed in content.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        files[e.path().lexically_relative(dir).string()] = e.is_regular_file() ? readText(e.path()) : "<dir>";
    return files;
}

}  // namespace

TEST(BranchMerge, ListsTheBranchesWithWhetherTheyHaveData) {
    HeadDatabase h;
    addRow(h.db, 2, 1, 7, 1, 0, {{28, 3.0}});  // GR28 counts here
    // Institution 4 has only a form 21 row. It is listed as having no data, yet hasData, which
    // looks at any form, finds it.
    h.db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (4, 1, 'Филиал другой формы')");
    h.db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3) VALUES (4, 21, 1, 6, 1, 0, 9)");
    const auto list = listBranchesInDb(h.db);
    ASSERT_EQ(list.size(), 3u);  // not the head
    EXPECT_EQ(std::tie(list[0].id, list[0].parentId, list[0].name, list[0].CheckData),
              std::make_tuple(2, 1, std::string("Филиал без данных"), 1));
    EXPECT_EQ(list[1].CheckData, 1);
    EXPECT_EQ(list[2].CheckData, 0);  // only another form's rows
    EXPECT_TRUE(hasData(h.db, 4));    // the question before a replace looks at any form
    EXPECT_FALSE(hasData(h.db, 5));
}

TEST(BranchMerge, AddAndReplaceCarryOverEveryValueAndLeaveTheOthers) {
    BranchFile f;
    const auto branchRows = rowsOf(f.branch.open(), 9999);
    const auto branchDetails = detailsOf(f.branch.open(), 9999);
    // More than 100 rows, so the fault at the 101st data row in the failure test is reached by
    // this file.
    ASSERT_GT(branchRows.size(), 100u);
    const auto file = readBranchFile(f.archive, kArchivePassword);
    // The branch's file holds exactly one institution, which is index 0 in the calls below.
    ASSERT_EQ(file.MemTable_OU_FROM_XML.size(), 1u);

    HeadDatabase h;
    const auto before2 = rowsOf(h.db, 2);
    const auto before1 = rowsOf(h.db, 1);
    // Index 0 is the file's first institution and 1 the head it joins. value_or(0) turns a missing
    // id into a plain mismatch instead of a crash.
    const int added = addBranchFromFile(h.db, file, 0, 1).id.value_or(0);
    EXPECT_EQ(added, 4);  // MAX(ID) + 1
    EXPECT_EQ(db::parentOf(h.db, added), 1);
    EXPECT_EQ(rowsOf(h.db, added), branchRows);
    EXPECT_EQ(detailsOf(h.db, added), branchDetails);

    // Replaces branch 3 under head 1 with the same institution from the file.
    replaceBranchFromFile(h.db, file, 0, 3, 1);
    EXPECT_EQ(rowsOf(h.db, 3), branchRows);  // the old rows are gone, the new ones under the same id
    EXPECT_EQ(detailsOf(h.db, 3), branchDetails);
    EXPECT_EQ(db::parentOf(h.db, 3), 1);
    EXPECT_EQ(rowsOf(h.db, 2), before2);
    EXPECT_EQ(rowsOf(h.db, 1), before1);
    EXPECT_EQ(db::institutionCount(h.db), 4);

    // The same file again adds nothing: it names the branch listed.
    const std::string listed = dumpTables(h.db);
    const auto again = addBranchFromFile(h.db, file, 0, 1);
    EXPECT_EQ(again.id, std::nullopt);
    ASSERT_TRUE(again.listed);
    EXPECT_EQ(again.listed->id, 3);  // the first with its OKPO
    EXPECT_EQ(dumpTables(h.db), listed);
}

TEST(BranchMerge, EmptyAndMissingValuesAreStoredAsZero) {
    TempDir dir;
    // GR3 is empty, the other value columns are absent, and GR4 uses a decimal comma.
    const std::string doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Report><Service/><Institutions><Institution><ID>9999</ID>"
        "<PARENT_ID>0</PARENT_ID><NAME>Филиал</NAME></Institution></Institutions><Data><Sections "
        "INSTITUTION_ID=\"9999\"><Section ID=\"6\"><Row ID=\"1\" VO=\"1\" DIC_VAL=\"0\"><Column Field=\"GR3\"></Column>"
        "<Column Field=\"GR4\">2,5</Column></Row></Section></Sections></Data></Report>";
    writeArchiveEntry(dir / "dbkmt3f.zip", "dbkmt3f.xml", doc, kArchivePassword);
    HeadDatabase h;
    const int id = *addBranchFromFile(h.db, readBranchFile(dir / "dbkmt3f.zip", kArchivePassword), 0, 1).id;
    const auto rows = rowsOf(h.db, id);
    ASSERT_EQ(rows.size(), 1u);
    // Every value column is expected as 0, not NULL (which rowsOf would show as -1). Only position
    // 1 holds 2.5, read from the comma-written 2,5.
    std::vector<double> expected(form::kValueColumnCount, 0.0);
    expected[1] = 2.5;
    EXPECT_EQ(rows.begin()->second, expected);
}

TEST(BranchMerge, OnlyAHeadTakesABranchAndOnlyAListedBranchIsReplaced) {
    BranchFile f;
    const auto file = readBranchFile(f.archive, kArchivePassword);
    HeadDatabase h;
    const std::string before = dumpTables(h.db);
    // Refused in turn: a head that is itself a branch, a replace of the head, a replace of an id
    // that does not exist, and institution index 1 of a file that has only one, which the message
    // numbers 2. None may change the tables.
    EXPECT_THAT(failure([&] { addBranchFromFile(h.db, file, 0, 2); }), HasSubstr("не является головным"));
    EXPECT_THAT(failure([&] { replaceBranchFromFile(h.db, file, 0, 1, 1); }), HasSubstr("нет филиала с кодом 1"));
    EXPECT_THAT(failure([&] { replaceBranchFromFile(h.db, file, 0, 42, 1); }), HasSubstr("нет филиала с кодом 42"));
    EXPECT_THAT(failure([&] { addBranchFromFile(h.db, file, 1, 1); }), HasSubstr("нет учреждения номер 2"));
    EXPECT_EQ(dumpTables(h.db), before);
}

// A statement made to fail at the institution's row or halfway through its
// data rows: the add and the replace leave the database as it was.
TEST(BranchMerge, AFailureAnywhereLeavesTheDatabaseAsItWas) {
    BranchFile f;
    const auto file = readBranchFile(f.archive, kArchivePassword);
    struct Case {
        const char* name;
        const char* trigger;
    };
    // Temporary triggers live only on this connection. The second lets 100 data rows of the new
    // institution in and aborts the 101st, so the failure strikes halfway through the rows.
    const Case faults[] = {
        {"the institution's row", "CREATE TEMP TRIGGER fail BEFORE INSERT ON T_INSTITUTION "
                                  "BEGIN SELECT RAISE(ABORT, 'injected failure'); END;"},
        {"the 101st data row", "CREATE TEMP TRIGGER fail BEFORE INSERT ON T_DATA "
                               "WHEN (SELECT count(*) FROM T_DATA WHERE ID = NEW.ID) >= 100 "
                               "BEGIN SELECT RAISE(ABORT, 'injected failure'); END;"},
    };
    for (const auto& fault : faults) {
        for (const bool replace : {false, true}) {
            SCOPED_TRACE(std::string(fault.name) + (replace ? ", replace" : ", add"));
            HeadDatabase h;
            const std::string before = dumpTables(h.db);
            h.db.execScript(fault.trigger);
            const std::string message =
                failure([&] { replace ? replaceBranchFromFile(h.db, file, 0, 3, 1) : (void)addBranchFromFile(h.db, file, 0, 1); });
            EXPECT_THAT(message, HasSubstr("injected failure"));
            // Besides the tables matching, no transaction may be left open after the failure.
            EXPECT_FALSE(h.db.inTransaction());
            EXPECT_EQ(dumpTables(h.db), before);
        }
    }
}

TEST(BranchMerge, AFileThatCannotBeMergedIsRefusedWithOneMessage) {
    TempDir dir;
    // An archive made by hand, which may hold several entries, each
    // encrypted with the password (the program writes one).
    const auto write = [&](const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries,
                           const std::string& password = kArchivePassword) {
        const auto path = dir / name;
        int code = 0;
        // ZIP_TRUNCATE makes each call start from an empty archive.
        zip_t* zip = zip_open(toUtf8(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        EXPECT_NE(zip, nullptr);
        for (const auto& [entry, bytes] : entries) {
            // zip_source_buffer with 0 for freep does not take the bytes. They must stay alive
            // until zip_close writes the archive, which happens before the lambda returns.
            const zip_int64_t index = zip_file_add(zip, entry.c_str(),
                                                   zip_source_buffer(zip, bytes.data(), bytes.size(), 0), 0);
            EXPECT_GE(index, 0) << entry;
            // ZIP_EM_TRAD_PKWARE is the traditional ZIP cipher, the old one the wrong-password
            // case below refers to.
            EXPECT_EQ(zip_file_set_encryption(zip, static_cast<zip_uint64_t>(index), ZIP_EM_TRAD_PKWARE,
                                              password.c_str()),
                      0);
        }
        EXPECT_EQ(zip_close(zip), 0);
        return path;
    };
    BranchFile good;
    // The good document comes from a real branch archive, so in the wrong-password case the
    // password is the only fault.
    const std::string goodDocument = readArchiveEntry(good.archive, "dbkmt3f.xml", kArchivePassword, 1 << 26);

    HeadDatabase federalSource;
    addRow(federalSource.db, 1, 1, 6, 1, 0, {{3, 1.0}});
    const fs::path federal = dir.path() / "federal";
    fs::create_directory(federal);
    // A federal-body archive made from a head database: a proper output file that is not a
    // branch's.
    const auto federalName = createOutputXml(federalSource.db, federal, 1, false, kArchivePassword);
    // Half of a good archive's bytes, which cuts off the central directory at its end.
    const std::string truncatedBytes = readText(good.archive).substr(0, fs::file_size(good.archive) / 2);
    writeText(dir / "truncated.zip", truncatedBytes);
    writeText(dir / "notzip.zip", "PK but not really an archive");
    writeText(dir / "empty.zip", "");

    // Entities nested three deep expand to 10 × 8 × 8 × 8 = 5120 letters. The case expects the
    // DOCTYPE itself to be refused, whatever the size.
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE Report [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]><Report><Institutions>"
        "<Institution><ID>1</ID><NAME>&d;</NAME></Institution></Institutions><Data/></Report>";
    std::string millionRows =
        "<?xml version=\"1.0\"?><Report><Institutions><Institution><ID>9999</ID></Institution></Institutions><Data>"
        "<Sections INSTITUTION_ID=\"9999\"><Section ID=\"3\">";
    // A million rows of about 33 bytes each make a document of over 30 MB. The IDs repeat every
    // 100 rows, yet the expected message is the 8 MB limit, not a duplicate row.
    for (int i = 0; i < 1000000; ++i) millionRows += "<Row ID=\"" + std::to_string(i % 100) + "\" VO=\"1\" DIC_VAL=\"0\"/>";
    millionRows += "</Section></Sections></Data></Report>";
    std::string nested = "<Report><Institutions><Institution><ID>1</ID><NAME>";
    // 5000 opening tags that are never closed: the document is not well formed and nests deep.
    for (int i = 0; i < 5000; ++i) nested += "<a>";
    nested += "</NAME></Institution></Institutions><Data/></Report>";
    // The same row, written twice into one section, must be refused as a duplicate.
    const std::string twice = "<Row ID=\"1\" VO=\"1\" DIC_VAL=\"0\"><Column Field=\"GR3\">1</Column></Row>";

    struct Case {
        const char* name;
        fs::path archive;
        std::string fragment;
    };
    // Each case names a fragment that its single-line message must contain.
    const std::vector<Case> cases = {
        // The old cipher lets one wrong password in 256 through to the data,
        // which then does not inflate: "неверный пароль … или повреждённые данные".
        {"a wrong password", write("password.zip", {{"dbkmt3f.xml", goodDocument}}, "другой"), "еверный пароль"},
        {"a truncated archive", dir / "truncated.zip", "рхив"},
        {"not an archive", dir / "notzip.zip", "не является архивом ZIP"},
        {"an empty file", dir / "empty.zip", "рхив"},
        {"an entry that is no document", write("other.zip", {{"readme.txt", "x"}}), "документом XML"},
        {"the file for the federal body", federal / (federalName + ".zip"), "Центрстат"},
        {"an entry named like the database", write("db.zip", {{"DBKMT3.mdb", "SQLite format 3"}}), "документом XML"},
        {"entries that climb out of the folder",
         write("climb.zip", {{"../../DBKMT3.mdb", "<Report/>"}, {"../kmt3.ini", "[database]"}, {"/tmp/x.xml", "x"}}),
         "нет элемента Institutions"},
        {"an XML bomb", write("bomb.zip", {{"dbkmt3f.xml", laughs}}), "DOCTYPE"},
        {"elements nested too deep", write("nested.zip", {{"dbkmt3f.xml", nested}}), "документом XML"},
        {"a million rows", write("million.zip", {{"dbkmt3f.xml", millionRows}}), "превышает допустимый предел 8 МБ"},
        {"a zip bomb", write("zipbomb.zip", {{"dbkmt3f.xml", std::string(40 * 1024 * 1024, ' ')}}),
         "превышает допустимый предел"},
        {"a value that is no number",
         write("numbers.zip", {{"dbkmt3f.xml", "<Report><Institutions><Institution><ID>1</ID></Institution></Institutions>"
                                               "<Data><Sections INSTITUTION_ID=\"1\"><Section ID=\"6\"><Row ID=\"1\" "
                                               "VO=\"1\" DIC_VAL=\"0\"><Column Field=\"GR3\">1.5</Column></Row></Section>"
                                               "</Sections></Data></Report>"}}),
         "«1.5»"},
        {"no institution", write("noinst.zip", {{"dbkmt3f.xml", "<Report><Institutions/><Data/></Report>"}}),
         "нет ни одного учреждения"},
        {"a row twice",
         write("twice.zip", {{"dbkmt3f.xml", "<Report><Institutions><Institution><ID>1</ID></Institution></Institutions>"
                                             "<Data><Sections INSTITUTION_ID=\"1\"><Section ID=\"6\">" + twice + twice +
                                                 "</Section></Sections></Data></Report>"}}),
         "записана дважды"},
    };
    // The program folder of a head database, which none of this may touch.
    HeadDatabase h;
    // A settings file is written so that the snapshot of the program folder covers it too.
    writeText(h.head.folder.settingsFile(), "[database]\n");
    const auto programFolder = snapshot(h.head.dir.path());
    const auto tests = snapshot(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each archive is read without a database, so every fault must be caught while reading,
        // before any merge.
        const std::string message = failure([&] { readBranchFile(c.archive, kArchivePassword); });
        EXPECT_NE(message, "no error");
        EXPECT_THAT(message, HasSubstr(c.fragment)) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;  // one message, one line
    }
    EXPECT_EQ(snapshot(h.head.dir.path()), programFolder);
    EXPECT_EQ(snapshot(dir.path()), tests);
    // The absolute entry name must not have produced a file outside the test folders either.
    EXPECT_FALSE(fs::exists(fs::path("/tmp/x.xml")));
}

namespace {

// Who a branch's file is of: its one institution's ID, the INSTITUTION_ID
// of its data block, its name and PARENT_ID, and the type of the database
// the file says it was made in.
struct FileInstitution {
    // The defaults describe a branch whose data block is its own, with PARENT_ID 0 and Type_DB 1.
    // AHeadsFileIsNotABranchsFile treats Type_DB 0 as a head's database.
    int id = 9999;
    int dataOf = 9999;
    std::string name = "Филиал";
    std::string parentId = "0";
    std::string typeDb = "1";
};

// A branch's archive of one institution with the rows given ("<Section …>…");
// none: no data block.
fs::path branchArchive(const TempDir& dir, const std::string& name, const std::string& sections,
                       const FileInstitution& who = {}) {
    // An empty sections string leaves Data with no Sections block at all.
    const std::string doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Report><Service><ReportName>dbkmt3f</ReportName>"
        "<CodeTemplate>0609517_2012_P</CodeTemplate><Type_DB>" +
        who.typeDb +
        "</Type_DB></Service><Institutions>"
        "<Institution><ID>" +
        std::to_string(who.id) + "</ID><PARENT_ID>" + who.parentId + "</PARENT_ID><NAME>" + who.name +
        "</NAME></Institution></Institutions><Data>" +
        (sections.empty()
             ? std::string()
             : "<Sections INSTITUTION_ID=\"" + std::to_string(who.dataOf) + "\">" + sections + "</Sections>") +
        "</Data></Report>";
    writeArchiveEntry(dir / name, "dbkmt3f.xml", doc, kArchivePassword);
    return dir / name;
}

std::string section(int id, const std::string& rows) {
    return "<Section ID=\"" + std::to_string(id) + "\">" + rows + "</Section>";
}

// Builds one row with a single column holding 1, in GR3 unless another field is given.
std::string row(int id, int vo, int dic, const std::string& field = "GR3") {
    return "<Row ID=\"" + std::to_string(id) + "\" VO=\"" + std::to_string(vo) + "\" DIC_VAL=\"" + std::to_string(dic) +
           "\"><Column Field=\"" + field + "\">1</Column></Row>";
}

}  // namespace

// Rows the form does not have would appear on no page and in no section of
// the next output file, yet count in its digest: the file is refused with
// the first such row named, before anything is stored.
TEST(BranchMerge, RowsTheFormDoesNotHaveAreRefusedWithTheFirstOneNamed) {
    TempDir dir;
    // Valid rows in sections 6 and 3. The last case appends a bad row 77 after a good row 2, and
    // the message must name 77.
    const std::string good = section(6, row(1, 1, 0)) + section(3, row(1, 1, 1021301, "GR4"));
    struct Case {
        const char* name;
        std::string sections;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"a section the form does not have", section(99, row(1, 1, 0)),
         "(учреждение 9999, раздел 99, форма обучения 1, строка 1, DIC_VAL 0) не соответствует форме: такого раздела в "
         "форме нет"},
        {"a form of study the section does not take", section(6, row(1, 42, 0)), "в разделе 2.2 нет формы обучения 42"},
        {"a form of study in a section of none", section(1, row(1, 1, 0)),
         "Раздел 1.1 не делится по формам обучения (форма обучения 0)"},
        {"a row the section does not have", section(6, row(9999, 1, 0)), "в разделе 2.2 нет строки 9999"},
        {"a speciality row in a row of totals only", section(6, row(1, 1, -1)),
         "у строки 1 раздела 2.2 нет строк специальностей, DIC_VAL должен быть 0"},
        {"an entry the dictionary does not have", section(3, row(1, 1, 99999)),
         "в справочнике строки 1 раздела 2.1.1 нет записи 99999"},
        {"a value column the section does not have", section(1, row(1, 0, 0, "GR28")), "в разделе 1.1 нет графы GR28"},
        {"the first bad row after good ones", good + section(6, row(2, 1, 0) + row(77, 3, 0)),
         "строка 77"},
    };
    HeadDatabase h;
    // The tables must stay as they were after every refused case.
    const std::string before = dumpTables(h.db);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same bad.zip.
        const fs::path archive = branchArchive(dir, "bad.zip", c.sections);
        // Read without the database, the file is only checked as a document, so these rows pass.
        // Read against the form, or added or replaced, they are refused with the same problem
        // text.
        const auto file = readBranchFile(archive, kArchivePassword);  // readable as a document
        // Read against the form, the row is refused before it is kept.
        EXPECT_THAT(failure([&] { readBranchFile(h.db, archive, kArchivePassword); }),
                    AllOf(HasSubstr("Ошибка чтения выходного файла: элемент /Report/Data/Sections/Section"),
                          HasSubstr("строка файла"), HasSubstr(c.problem)));
        EXPECT_THAT(failure([&] { addBranchFromFile(h.db, file, 0, 1); }),
                    AllOf(HasSubstr("Файл филиала не принят: строка файла"), HasSubstr(c.problem)));
        EXPECT_THAT(failure([&] { replaceBranchFromFile(h.db, file, 0, 3, 1); }), HasSubstr(c.problem));
        EXPECT_EQ(dumpTables(h.db), before);
    }
    // The same rows where the form has them are taken.
    const auto file = readBranchFile(h.db, branchArchive(dir, "good.zip", good), kArchivePassword);
    const int id = *addBranchFromFile(h.db, file, 0, 1).id;
    // Both good rows are stored.
    EXPECT_EQ(rowsOf(h.db, id).size(), 2u);
}

// A file made in a head institution's database is not a branch's file:
// taken in, it would make a head a branch of another.
TEST(BranchMerge, AHeadsFileIsNotABranchsFile) {
    TempDir dir;
    HeadDatabase other;
    addRow(other.db, 1, 1, 6, 1, 0, {{3, 2.0}});
    // Written from a head database, this archive carries the head's Type_DB, which the expected
    // message gives as 0.
    createOutputXmlForFil(other.db, dir.path(), kArchivePassword);  // a head's "dbkmt3f.zip"
    struct Case {
        const char* name;
        fs::path archive;
        std::string fragment;
    };
    // The second case sets PARENT_ID to the institution's own ID 9999, which marks it as a head.
    const std::vector<Case> cases = {
        {"made in a head's database", dir / "dbkmt3f.zip",
         "не является файлом данных филиала для головного образовательного учреждения (dbkmt3f.zip): он сформирован в "
         "базе данных головного учреждения (Type_DB 0), а не филиала."},
        {"its institution a head", branchArchive(dir, "head.zip", section(6, row(1, 1, 0)), {.parentId = "9999"}),
         "учреждение «Филиал» (ID 9999) в нём головное: его ID равен PARENT_ID"},
    };
    HeadDatabase h;
    const std::string before = dumpTables(h.db);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(failure([&] { readBranchFile(c.archive, kArchivePassword); }), HasSubstr(c.fragment));
        EXPECT_THAT(failure([&] { readBranchFile(h.db, c.archive, kArchivePassword); }), HasSubstr(c.fragment));
        EXPECT_EQ(dumpTables(h.db), before);
    }
}

// Which listed branch a file's branch is: its OKPO where it gives one, else
// its name, blanks around it and the case of letters aside; the head never.
TEST(BranchMerge, AFileOfAListedBranchIsFoundByItsOkpoOrElseItsName) {
    struct Case {
        const char* name;
        std::string okpo;      // of the file's branch
        std::string fileName;  // of the file's branch
        std::optional<int> found;
    };
    const Case cases[] = {
        {"the same OKPO, another name", "11112222", "Филиал в Пскове", 3},
        {"another OKPO, the same name", "99990000", "Филиал в Твери", std::nullopt},
        {"no OKPO, the name in other letters and blanks", "", "  филиал в ТВЕРИ ", 2},
        {"no OKPO, another name", "", "Филиал в Пскове", std::nullopt},
        {"no OKPO, the head's name", "", "Колледж", std::nullopt},
        {"nothing to go by", "", "", std::nullopt},
    };
    HeadDatabase h;
    // Institution 2 is given the name and 3 the OKPO that the cases look for. The OKPO decides on
    // its own: 99990000 finds nothing even though the name is 2's. Without an OKPO the name
    // matches after trimming and ignoring case, and the head's name never matches.
    h.db.exec("UPDATE T_INSTITUTION SET NAME = 'Филиал в Твери' WHERE ID = 2");
    h.db.exec("UPDATE T_INSTITUTION SET OKPO = '11112222' WHERE ID = 3");
    for (const Case& c : cases) {
        OutputFileTables file;
        file.MemTable_OU_FROM_XML.resize(1);
        file.MemTable_OU_FROM_XML[0].name = c.fileName;
        if (!c.okpo.empty()) file.MemTable_OU_FROM_XML[0].okpo = c.okpo;
        // Index 0 is the file's only institution. found is empty when no listed branch matches.
        const auto found = matchingBranch(h.db, file, 0);
        EXPECT_EQ(found ? std::optional<int>(found->id) : std::nullopt, c.found) << c.name;
    }
}

namespace {

std::string valueRow(int section, int id, int vo, const std::string& value, const std::string& field = "GR3") {
    return "<Section ID=\"" + std::to_string(section) + "\"><Row ID=\"" + std::to_string(id) + "\" VO=\"" +
           std::to_string(vo) + "\" DIC_VAL=\"0\"><Column Field=\"" + field + "\">" + value +
           "</Column></Row></Section>";
}

// The merge's log lines, recorded while it lives.
struct MergeLog {
    std::vector<eventlog::Entry> entries;
    MergeLog() {
        eventlog::setSink([this](const eventlog::Entry& e) {
            if (e.event == eventlog::Event::Merge) entries.push_back(e);
        });
    }
    ~MergeLog() { eventlog::setSink({}); }
};

}  // namespace

// A branch's file is taken only as the branch could have typed it: its
// data belongs to the institution it lists, every figure is one a cell
// takes, every text one line. Anything else is refused with the row or
// field named, nothing is stored, and the log has the refusal.
TEST(BranchMerge, ABranchsFileIsCheckedLikeTypedValues) {
    TempDir dir;
    // Institution 2 with its data block under its own ID, as a consistent file has it.
    const FileInstitution two{.id = 2, .dataOf = 2};
    const auto named = [](const std::string& name) { return FileInstitution{.id = 2, .dataOf = 2, .name = name}; };
    struct Case {
        const char* name;
        fs::path archive;
        std::string fragment;
    };
    // Values are refused as a typed cell would refuse them: a negative figure, one beyond any
    // cell, more than 10 characters, or a 2 where section 1.1 takes only 0 and 1. Control
    // characters in NAME, sent as character references such as &#9;, are refused and named by
    // their code.
    const std::vector<Case> cases = {
        {"data of another institution",
         branchArchive(dir, "other.zip", valueRow(6, 1, 1, "5"), {.id = 2, .dataOf = 77}),
         "его данные (Sections INSTITUTION_ID=\"77\") относятся к учреждению, которого в файле нет"},
        {"an institution without data", branchArchive(dir, "nodata.zip", "", two),
         "у учреждения «Филиал» (ID 2) в нём нет данных"},
        {"a negative figure", branchArchive(dir, "negative.zip", valueRow(6, 1, 1, "-51"), two),
         "строка файла (учреждение 2, раздел 6, форма обучения 1, строка 1, DIC_VAL 0) не соответствует форме: "
         "графа GR3, значение «-51»: Неверный формат"},
        {"a figure no cell holds", branchArchive(dir, "huge.zip", valueRow(6, 1, 1, "1E308"), two),
         "графа GR3, значение «1E308»: Неверный формат"},
        {"more than 10 characters", branchArchive(dir, "long.zip", valueRow(6, 1, 1, "12345678901"), two),
         "графа GR3, значение «12345678901»: Значение превышает предельно допустимое."},
        {"a 2 where section 1.1 takes 0 and 1", branchArchive(dir, "yesno.zip", valueRow(1, 1, 0, "2"), two),
         "раздел 1, форма обучения 0, строка 1, DIC_VAL 0) не соответствует форме: графа GR3, значение «2»"},
        {"an escape sequence in the name",
         branchArchive(dir, "escape.zip", valueRow(6, 1, 1, "5"), named("Филиал&#155;2J")),
         "Поле NAME учреждения файла филиала содержит управляющий знак с кодом 155"},
        {"a tab in the name", branchArchive(dir, "tab.zip", valueRow(6, 1, 1, "5"), named("Филиал&#9;2")),
         "управляющий знак с кодом 9"},
        {"a line break in the name", branchArchive(dir, "newline.zip", valueRow(6, 1, 1, "5"), named("Филиал&#10;2")),
         "управляющий знак с кодом 10"},
    };
    HeadDatabase h;
    const std::string before = dumpTables(h.db);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh log for each case, so exactly one refusal entry is expected from each.
        MergeLog log;
        // Reading with the database checks each value against the form, as a typed cell would, and
        // logs the refusal.
        EXPECT_THAT(failure([&] { readBranchFile(h.db, c.archive, kArchivePassword); }), HasSubstr(c.fragment));
        ASSERT_EQ(log.entries.size(), 1u);
        EXPECT_EQ(log.entries[0].file, c.archive);
        EXPECT_THAT(log.entries[0].outcome, AllOf(::testing::StartsWith("ошибка: "), HasSubstr(c.fragment)));
        EXPECT_EQ(dumpTables(h.db), before);
    }
    // The same figures typed as a branch types them are taken.
    const auto file = readBranchFile(h.db, branchArchive(dir, "good.zip", valueRow(6, 1, 1, "51,5"), two),
                                     kArchivePassword);
    const int id = *addBranchFromFile(h.db, file, 0, 1).id;
    EXPECT_EQ(rowsOf(h.db, id).at({1, 6, 1, 0})[0], 51.5);
}
