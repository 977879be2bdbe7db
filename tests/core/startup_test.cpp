#include "core/db/db_error.h"
#include "core/db/institution_import.h"
#include "core/db/startup.h"
#include "fixtures/test_support.h"

#include <gtest/gtest.h>

#include <iconv.h>

using namespace kmt3;
using kmt3::test::TestFolder;

namespace {

Settings settings() { return Settings{}; }

std::string toCp1251(const std::string& utf8) {
    iconv_t cd = iconv_open("CP1251", "UTF-8");
    std::string in = utf8, out(utf8.size() * 2 + 16, '\0');
    char* inp = in.data();
    char* outp = out.data();
    size_t inLeft = in.size(), outLeft = out.size();
    iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

const char* kTwoInstitutions = R"(<?xml version="1.0" encoding="UTF-8"?>
<List>
  <Row>
    <id>1</id>
    <Parent_Id>1</Parent_Id>
    <NAME>Колледж</NAME>
    <okogu>4210007</okogu>
    <NAME_FULL></NAME_FULL>
    <OKPO>02512345</OKPO>
    <Data>15.01.2013</Data>
    <TYPE_OU>2</TYPE_OU>
  </Row>
  <Row>
    <ID>2</ID>
    <PARENT_ID>1</PARENT_ID>
    <name>Филиал</name>
  </Row>
</List>
)";

struct InstitutionRow {
    int id;
    int parent;
    std::string name;
    bool nameFullNull;
    std::string okpo;
    std::string data;
};

std::vector<InstitutionRow> institutions(const db::Database& db) {
    std::vector<InstitutionRow> rows;
    auto st = db.prepare("SELECT ID, PARENT_ID, NAME, NAME_FULL, OKPO, Data FROM T_INSTITUTION ORDER BY rowid");
    while (st.step())
        rows.push_back({st.getInt(0), st.getInt(1), st.getText(2), st.isNull(3), st.getText(4), st.getText(5)});
    return rows;
}

}  // namespace

TEST(Startup, DatabaseWithInstitutionsOpensTheMainWindowWhateverItsType) {
    for (const bool branch : {false, true}) {
        TestFolder f(branch);
        f.open().exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (1, 1, 'x')");
        db::Database db;
        const auto out = db::runStartup(f.folder, settings(), db);
        EXPECT_EQ(out.window, db::StartWindow::Main);
        EXPECT_TRUE(db.isOpen());
    }
}

TEST(Startup, FirstRunOfABranchDatabaseAsksForTheName) {
    TestFolder f(true);
    test::writeText(f.folder.institutionList(), kTwoInstitutions);  // not read for a branch
    db::Database db;
    EXPECT_EQ(db::runStartup(f.folder, settings(), db).window, db::StartWindow::BranchName);
    EXPECT_TRUE(db::isFirstRun(db));
}

TEST(Startup, FirstRunOfAHeadDatabaseImportsTheInstitutionList) {
    TestFolder f;
    test::writeText(f.folder.institutionList(), kTwoInstitutions);
    db::Database db;
    EXPECT_EQ(db::runStartup(f.folder, settings(), db).window, db::StartWindow::Main);
    EXPECT_EQ(institutions(db).size(), 2u);
    // The next start opens the main window without importing again.
    db::Database again;
    EXPECT_EQ(db::runStartup(f.folder, settings(), again).window, db::StartWindow::Main);
    EXPECT_EQ(institutions(again).size(), 2u);
}

TEST(Startup, MissingInstitutionListEndsWithItsMessage) {
    TestFolder f;
    db::Database db;
    const auto out = db::runStartup(f.folder, settings(), db);
    EXPECT_EQ(out.window, db::StartWindow::None);
    EXPECT_EQ(out.errorMessage,
              "Не найден файл со списком образовательных учреждений\r\n"
              "Обратитесь к разработчикам программного обеспечения.");
    EXPECT_FALSE(db.isOpen());
}

TEST(Startup, FailedImportLeavesNothingBehindAndIsRetriedNextStart) {
    TestFolder f;
    // The second institution names a column the table lacks.
    test::writeText(f.folder.institutionList(),
                    "<L><I><ID>1</ID><PARENT_ID>1</PARENT_ID><NAME>a</NAME></I>"
                    "<I><ID>2</ID><PARENT_ID>1</PARENT_ID><KPP>123</KPP></I></L>");
    db::Database db;
    const auto out = db::runStartup(f.folder, settings(), db);
    EXPECT_EQ(out.window, db::StartWindow::None);
    EXPECT_EQ(out.errorMessage.rfind("Ошибка подключения к БД - ", 0), 0u) << out.errorMessage;
    EXPECT_NE(out.errorMessage.find("KPP"), std::string::npos) << out.errorMessage;
    EXPECT_TRUE(db::isFirstRun(f.open()));

    test::writeText(f.folder.institutionList(), "<L><I><ID>1</ID><PARENT_ID>1</PARENT_ID></I></L>");
    EXPECT_EQ(db::runStartup(f.folder, settings(), db).window, db::StartWindow::Main);
}

TEST(Startup, BadDatabaseEndsWithTheConnectionMessage) {
    struct Case {
        const char* what;
        std::function<void(TestFolder&)> spoil;
    };
    const std::vector<Case> cases = {
        {"missing", [](TestFolder& f) { std::filesystem::remove(f.folder.database()); }},
        {"damaged", [](TestFolder& f) { test::writeText(f.folder.database(), std::string(8192, '\x5a')); }},
    };
    for (const auto& c : cases) {
        TestFolder f;
        c.spoil(f);
        db::Database db;
        const auto out = db::runStartup(f.folder, settings(), db);
        EXPECT_EQ(out.window, db::StartWindow::None) << c.what;
        EXPECT_EQ(out.errorMessage.rfind("Ошибка подключения к БД - ", 0), 0u) << c.what;
        EXPECT_GT(out.errorMessage.size(), std::string("Ошибка подключения к БД - ").size()) << c.what;
    }
    TestFolder f;
    Settings wrong;
    wrong.databasePassword = "not-the-password";
    db::Database db;
    const auto out = db::runStartup(f.folder, wrong, db);
    EXPECT_EQ(out.errorMessage, "Ошибка подключения к БД - Файл «" + f.folder.database().string() +
                                    "» не является базой данных программы или зашифрован другим паролем "
                                    "(file is encrypted or is not a database)");
}

TEST(InstitutionImport, SkipsOkoguAndEmptyElementsMatchesNamesInAnyCaseKeepsOrder) {
    TestFolder f;
    auto db = f.open();
    test::writeText(f.dir / "list.xml", kTwoInstitutions);
    ASSERT_TRUE(db::importInstitutionFromXml(db, f.dir / "list.xml"));
    const auto rows = institutions(db);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, 1);
    EXPECT_EQ(rows[0].parent, 1);
    EXPECT_EQ(rows[0].name, "Колледж");
    EXPECT_TRUE(rows[0].nameFullNull);
    EXPECT_EQ(rows[0].okpo, "02512345");
    EXPECT_EQ(rows[0].data, "2013-01-15 00:00:00");
    EXPECT_EQ(rows[1].id, 2);
    EXPECT_EQ(rows[1].name, "Филиал");
}

TEST(InstitutionImport, ReadsWindows1251AndUtf8Files) {
    const std::string body = "<L><I><ID>1</ID><PARENT_ID>1</PARENT_ID><NAME>Техникум №1</NAME></I></L>";
    const std::vector<std::pair<const char*, std::string>> files = {
        {"cp1251 declared", toCp1251("<?xml version=\"1.0\" encoding=\"windows-1251\"?>" + body)},
        {"utf-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body},
        {"utf-8 undeclared", body},
        {"cp1251 undeclared", toCp1251(body)},
    };
    for (const auto& [what, bytes] : files) {
        TestFolder f;
        auto db = f.open();
        test::writeText(f.dir / "list.xml", bytes);
        ASSERT_TRUE(db::importInstitutionFromXml(db, f.dir / "list.xml")) << what;
        EXPECT_EQ(institutions(db).at(0).name, "Техникум №1") << what;
    }
}

TEST(InstitutionImport, BadFilesThrowAndLeaveTheTableEmpty) {
    const std::vector<std::pair<const char*, std::string>> files = {
        {"not xml", "this is not xml"},
        {"unknown column", "<L><I><ID>1</ID><Director>x</Director></I></L>"},
        {"not an integer", "<L><I><ID>one</ID></I></L>"},
        {"not a date", "<L><I><ID>1</ID><Data>31.02.2013</Data></I></L>"},
        {"too long", "<L><I><ID>1</ID><OKPO>123456789</OKPO></I></L>"},
        {"second row fails", "<L><I><ID>1</ID></I><I><ID>1</ID></I></L>"},
    };
    for (const auto& [what, bytes] : files) {
        TestFolder f;
        auto db = f.open();
        test::writeText(f.dir / "list.xml", bytes);
        EXPECT_THROW(db::importInstitutionFromXml(db, f.dir / "list.xml"), db::DbError) << what;
        EXPECT_TRUE(db::isFirstRun(db)) << what;
    }
    TestFolder f;
    auto db = f.open();
    EXPECT_FALSE(db::importInstitutionFromXml(db, f.dir / "absent.xml"));
}

TEST(BranchOwnRecord, BlankNamesAreRefusedOthersStoredAsTyped) {
    TestFolder f(true);
    auto db = f.open();
    for (const char* blank : {"", "   ", " \t "}) EXPECT_FALSE(db::saveBranchOwnRecord(db, blank)) << '"' << blank << '"';
    EXPECT_TRUE(db::isFirstRun(db));
    EXPECT_TRUE(db::saveBranchOwnRecord(db, "  Филиал в г. Энске "));
    auto st = db.prepare("SELECT ID, PARENT_ID, NAME FROM T_INSTITUTION");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getInt(0), 9999);
    EXPECT_EQ(st.getInt(1), 0);
    EXPECT_EQ(st.getText(2), "  Филиал в г. Энске ");
}
