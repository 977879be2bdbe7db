/*
 * Checks how a start picks its first window and how the list of institutions reaches
 * T_INSTITUTION. runStartup opens the database from the folder and settings. A database that
 * already has institutions goes to the main window, an empty branch database asks for its name,
 * and an empty head database imports the list file first. Any failure closes the database and ends
 * with an error box's message. importInstitutionFromXml checks the file's kind, size, encoding,
 * markup and values so that a refused list leaves the table empty, and replaceHeadDetailsFromList
 * takes the head's details from a later list but keeps its ID, branches and figures.
 */
#include "core/startup/startup.h"
#include "core/platform/failure.h"
#include "core/startup/institution_import.h"
#include "fixtures/table_dump.h"
#include "fixtures/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include <iconv.h>
#include <sys/stat.h>

using namespace kmt3;
using kmt3::test::TestFolder;

namespace {

// Default settings; the wrong-password case changes databasePassword on a copy of its own.
Settings settings() { return Settings{}; }

// Converts UTF-8 test text to CP1251 with iconv. For the ASCII and Cyrillic text used here, CP1251
// takes one byte per character, so twice the input's size plus 16 leaves room to spare. For
// example, "Ж" goes from 2 bytes to 1. The string is then cut to what was written, out.size()
// minus outLeft.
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

// The first row spells its tags in other cases (id, Parent_Id, name) and carries okogu, an empty
// NAME_FULL and a DD.MM.YYYY date. The second row names only three columns. The import must match
// tags in any case, skip okogu and empty elements, and store the date as '2013-01-15 00:00:00'.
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

// One stored institution. nameFullNull tells a NULL NAME_FULL from empty text, since empty
// elements must store NULL.
struct InstitutionRow {
    int id;
    int parent;
    std::string name;
    bool nameFullNull;
    std::string okpo;
    std::string data;
};

// Rows come back ordered by rowid, so the import's order can be compared against the file's.
std::vector<InstitutionRow> institutions(const db::Database& db) {
    std::vector<InstitutionRow> rows;
    auto st = db.prepare("SELECT ID, PARENT_ID, NAME, NAME_FULL, OKPO, Data FROM T_INSTITUTION ORDER BY rowid");
    while (st.step())
        rows.push_back({st.getInt(0), st.getInt(1), st.getText(2), st.isNull(3), st.getText(4), st.getText(5)});
    return rows;
}

// What a start that cannot go on says in its error box; the database is
// closed then.
std::string startRefusal(const ProgramFolder& folder, const Settings& settings, db::Database& db) {
    // A refusal must be a Failure with the error caption and icon, and the database must be closed
    // by then. If the start goes on instead, the test fails, and the empty string returned fails
    // the caller's comparison as well.
    try {
        startup::runStartup(folder, settings, db);
    } catch (const Failure& e) {
        EXPECT_FALSE(db.isOpen());
        EXPECT_EQ(e.message().caption, "Ошибка");
        EXPECT_EQ(e.message().icon, MessageIcon::Error);
        return e.what();
    }
    ADD_FAILURE() << "the program started";
    return {};
}

}  // namespace

TEST(Startup, DatabaseWithInstitutionsOpensTheMainWindowWhateverItsType) {
    // Both a head's and a branch's database that already hold an institution skip the first-run
    // windows.
    for (const bool branch : {false, true}) {
        TestFolder f(branch);
        f.open().exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (1, 1, 'x')");
        db::Database db;
        EXPECT_EQ(startup::runStartup(f.folder, settings(), db), startup::StartWindow::Main);
        EXPECT_TRUE(db.isOpen());
    }
}

TEST(Startup, FirstRunOfABranchDatabaseAsksForTheName) {
    TestFolder f(true);
    // The list file is there, yet a branch asks for its own name and stores no institution.
    test::writeText(f.folder.institutionList(), kTwoInstitutions);  // not read for a branch
    db::Database db;
    EXPECT_EQ(startup::runStartup(f.folder, settings(), db), startup::StartWindow::BranchName);
    EXPECT_TRUE(startup::isFirstRun(db));
}

TEST(Startup, FirstRunOfAHeadDatabaseImportsTheInstitutionList) {
    TestFolder f;
    test::writeText(f.folder.institutionList(), kTwoInstitutions);
    db::Database db;
    EXPECT_EQ(startup::runStartup(f.folder, settings(), db), startup::StartWindow::Main);
    EXPECT_EQ(institutions(db).size(), 2u);
    // The next start opens the main window without importing again.
    db::Database again;
    EXPECT_EQ(startup::runStartup(f.folder, settings(), again), startup::StartWindow::Main);
    EXPECT_EQ(institutions(again).size(), 2u);
}

TEST(Startup, MissingInstitutionListEndsWithItsMessage) {
    TestFolder f;
    db::Database db;
    EXPECT_EQ(startRefusal(f.folder, settings(), db),
              "Не найден файл со списком образовательных учреждений\r\n"
              "Обратитесь к разработчикам программного обеспечения.");
}

TEST(Startup, FailedImportLeavesNothingBehindAndIsRetriedNextStart) {
    TestFolder f;
    // The second institution names a column the table lacks.
    test::writeText(f.folder.institutionList(),
                    "<L><I><ID>1</ID><PARENT_ID>1</PARENT_ID><NAME>a</NAME></I>"
                    "<I><ID>2</ID><PARENT_ID>1</PARENT_ID><KPP>123</KPP></I></L>");
    db::Database db;
    // The first institution is valid, yet the refusal of the second keeps neither, so a freshly
    // opened database still counts as a first run.
    const std::string refusal = startRefusal(f.folder, settings(), db);
    // rfind from position 0 returning 0 means the message starts with the prefix.
    EXPECT_EQ(refusal.rfind("Ошибка подключения к БД - ", 0), 0u) << refusal;
    EXPECT_NE(refusal.find("KPP"), std::string::npos) << refusal;
    EXPECT_TRUE(startup::isFirstRun(f.open()));

    test::writeText(f.folder.institutionList(), "<L><I><ID>1</ID><PARENT_ID>1</PARENT_ID></I></L>");
    // Once the list is correct, the same Database object, closed by the refusal, starts and
    // reaches the main window.
    EXPECT_EQ(startup::runStartup(f.folder, settings(), db), startup::StartWindow::Main);
}

TEST(Startup, BadDatabaseEndsWithTheConnectionMessage) {
    struct Case {
        const char* what;
        std::function<void(TestFolder&)> spoil;
    };
    // One case has no database file, and the other has a file of 8192 identical bytes.
    const std::vector<Case> cases = {
        {"missing", [](TestFolder& f) { std::filesystem::remove(f.folder.database()); }},
        {"damaged", [](TestFolder& f) { test::writeText(f.folder.database(), std::string(8192, '\x5a')); }},
    };
    for (const auto& c : cases) {
        TestFolder f;
        c.spoil(f);
        db::Database db;
        const std::string refusal = startRefusal(f.folder, settings(), db);
        EXPECT_EQ(refusal.rfind("Ошибка подключения к БД - ", 0), 0u) << c.what;
        // The message must go on past the prefix with the database's own detail.
        EXPECT_GT(refusal.size(), std::string("Ошибка подключения к БД - ").size()) << c.what;
    }
    TestFolder f;
    // A wrong password gives the full message, naming the database file.
    Settings wrong;
    wrong.databasePassword = "not-the-password";
    db::Database db;
    EXPECT_EQ(startRefusal(f.folder, wrong, db), "Ошибка подключения к БД - Файл «" + f.folder.database().string() +
                                    "» не является базой данных программы или зашифрован другим паролем "
                                    "(код 26)");
}

TEST(InstitutionImport, SkipsOkoguAndEmptyElementsMatchesNamesInAnyCaseKeepsOrder) {
    TestFolder f;
    auto db = f.open();
    test::writeText(f.dir / "list.xml", kTwoInstitutions);
    ASSERT_TRUE(startup::importInstitutionFromXml(db, f.dir / "list.xml"));
    const auto rows = institutions(db);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, 1);
    EXPECT_EQ(rows[0].parent, 1);
    EXPECT_EQ(rows[0].name, "Колледж");
    // The empty NAME_FULL element is stored as NULL, not as empty text.
    EXPECT_TRUE(rows[0].nameFullNull);
    EXPECT_EQ(rows[0].okpo, "02512345");
    EXPECT_EQ(rows[0].data, "2013-01-15 00:00:00");
    EXPECT_EQ(rows[1].id, 2);
    EXPECT_EQ(rows[1].name, "Филиал");
}

// The same body is written to four files: CP1251 or UTF-8, each with or without an encoding
// declaration. Every one must store the same Cyrillic name, so an undeclared CP1251 file is not
// read as UTF-8.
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
        ASSERT_TRUE(startup::importInstitutionFromXml(db, f.dir / "list.xml")) << what;
        EXPECT_EQ(institutions(db).at(0).name, "Техникум №1") << what;
    }
}

TEST(InstitutionImport, BadFilesThrowAndLeaveTheTableEmpty) {
    // Each bad file must throw and leave the table empty. In the last one the second row repeats
    // the first's ID, so a valid first row is not kept either.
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
        EXPECT_THROW(startup::importInstitutionFromXml(db, f.dir / "list.xml"), Failure) << what;
        EXPECT_TRUE(startup::isFirstRun(db)) << what;
    }
    TestFolder f;
    auto db = f.open();
    // A file that does not exist is no error: the import returns false.
    EXPECT_FALSE(startup::importInstitutionFromXml(db, f.dir / "absent.xml"));
}

TEST(BranchOwnRecord, BlankNamesAreRefusedOthersStoredAsTyped) {
    TestFolder f(true);
    auto db = f.open();
    // Empty or whitespace-only names, tabs included, are refused and store nothing.
    for (const char* blank : {"", "   ", " \t "}) EXPECT_FALSE(startup::saveBranchOwnRecord(db, blank)) << '"' << blank << '"';
    EXPECT_TRUE(startup::isFirstRun(db));
    // A name with text in it is stored as typed, spaces included, under ID 9999 with PARENT_ID 0.
    EXPECT_TRUE(startup::saveBranchOwnRecord(db, "  Филиал в г. Энске "));
    auto st = db.prepare("SELECT ID, PARENT_ID, NAME FROM T_INSTITUTION");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getInt(0), 9999);
    EXPECT_EQ(st.getInt(1), 0);
    EXPECT_EQ(st.getText(2), "  Филиал в г. Энске ");
}

namespace {

// The message of a refused import of `bytes` into a fresh head database, or
// "imported"; the table must stay empty either way it fails.
std::string refusal(const std::string& bytes) {
    TestFolder f;
    auto db = f.open();
    test::writeText(f.dir / "list.xml", bytes);
    try {
        startup::importInstitutionFromXml(db, f.dir / "list.xml");
    } catch (const Failure& e) {
        EXPECT_TRUE(startup::isFirstRun(db)) << "stored something: " << e.what();
        return e.what();
    }
    return "imported";
}

// Joins n copies of s; n of 0 or less gives empty text.
std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

}  // namespace

TEST(InstitutionImport, DocumentTypesAndEntitiesAreRefusedBeforeAnythingIsExpanded) {
    const std::string refused =
        "Файл «list.xml» содержит объявление типа документа (<!DOCTYPE …>, строка 1). Такие файлы не читаются: "
        "объявленные в них сущности могут занять всю память. Удалите объявление <!DOCTYPE …> из файла";
    // 160 KB that would expand to 2 GB: one 100 KB entity referenced 20,000 times.
    const std::string bomb = "<!DOCTYPE L [<!ENTITY big \"" + std::string(100000, 'x') +
                             "\">]>\n<L><I><ID>1</ID><NAME_FULL>" + repeat("&big;", 20000) + "</NAME_FULL></I></L>";
    // The assertion checks that the file holds the 100000-character entity and 20000
    // five-character references. Each reference would expand to the whole entity, 20000 × 100000
    // characters in all.
    ASSERT_GT(bomb.size(), 100000u + 5 * 20000u);
    const std::vector<std::pair<const char*, std::string>> files = {
        {"expansion", bomb},
        {"nested loop",
         "<!DOCTYPE L [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]>\n<L><I><ID>1</ID><NAME>&a;</NAME></I></L>"},
        {"external entity",
         "<!DOCTYPE L [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>\n<L><I><ID>1</ID><NAME>&e;</NAME></I></L>"},
        {"external subset", "<!DOCTYPE L SYSTEM \"http://127.0.0.1:9/list.dtd\">\n<L><I><ID>1</ID></I></L>"},
        {"bare declaration", "<!DOCTYPE L>\n<L><I><ID>1</ID></I></L>"},
    };
    // Every file with a DOCTYPE gets the same message, even a bare one that declares nothing. The
    // refusal does not depend on what the declaration holds.
    for (const auto& [what, bytes] : files) EXPECT_EQ(refusal(bytes), refused) << what;
    // Without a declaration an entity is simply unknown.
    EXPECT_EQ(refusal("<L><I><ID>1</ID><NAME>&x;</NAME></I></L>"),
              "Файл «list.xml» не является правильным документом XML: строка 1: неизвестная ссылка на сущность &x; "
              "(код 26)");
}

// An element of thousands of attributes would hold the parser up for
// minutes (it compares each with every other): more than the documents
// carry is refused before the parser reads them. Markup in a comment, in a
// CDATA section or in a quoted value is no tag of its own.
TEST(InstitutionImport, AnElementOfManyAttributesIsRefusedBeforeTheParserReadsThem) {
    std::string many;
    for (int i = 0; i < 20000; ++i) many += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    EXPECT_EQ(refusal("<L>\n<!-- a comment -->\n<I" + many + "><ID>1</ID></I></L>"),
              "Файл «list.xml» не является документом, который читает программа: у элемента в строке 3 больше 8 "
              "атрибутов, а в её документах их не больше трёх");
    const std::string nine = "<x a='1' b='2' c='3' d='4' e='5' f='6' g='7' h='8' i='9'>";
    EXPECT_EQ(refusal("<L><!-- " + nine + " --><?pi " + nine + "?><I a=\">\" b='\"' c=\"'\" d=\"4\" e=\"5\" f=\"6\" "
                      "g=\"7\" h=\"8\"><ID>1</ID><NAME><![CDATA[" + nine + "]]></NAME></I></L>"),
              "imported");
}

TEST(InstitutionImport, ValuesAreCheckedBeforeAnythingIsStoredNamingTheInstitutionFieldAndValue) {
    struct Case {
        const char* what;
        std::string body;  // institutions inside <L>, each on its own line from line 2
        std::string message;
    };
    const std::string first = "Учреждение № 1 списка (элемент <I>, строка 2): ";
    const std::string second = "Учреждение № 2 списка (элемент <I>, строка 3): ";
    const std::string ok = "<I><ID>1</ID><PARENT_ID>1</PARENT_ID></I>\n";
    // 4294967297 is one past 2^32, and 2147483648 is one past the largest 32-bit integer. Even a
    // value too big for 64 bits is reported against the 32-bit range. Lengths count letters, not
    // bytes, so 256 "Ж" take 512 bytes yet are reported as 256. A lower-case tag is named in the
    // table's spelling, Responsible_Tel, and a repeated ID points back to the institution that had
    // it first.
    const std::vector<Case> cases = {
        {"ID past 32 bits", "<I><ID>4294967297</ID></I>\n",
         first + "значение «4294967297» поля ID вне допустимого диапазона целых чисел (от -2147483648 до 2147483647)"},
        {"PARENT_ID past 32 bits", ok + "<I><ID>2</ID><PARENT_ID>2147483648</PARENT_ID></I>\n",
         second +
             "значение «2147483648» поля PARENT_ID вне допустимого диапазона целых чисел (от -2147483648 до "
             "2147483647)"},
        {"TYPE_OU past 64 bits", "<I><ID>1</ID><TYPE_OU>99999999999999999999</TYPE_OU></I>\n",
         first +
             "значение «99999999999999999999» поля TYPE_OU вне допустимого диапазона целых чисел (от -2147483648 до "
             "2147483647)"},
        {"not an integer", "<I><ID>1x</ID></I>\n", first + "значение «1x» поля ID не является целым числом"},
        {"no ID", ok + "<I><PARENT_ID>1</PARENT_ID><NAME>Филиал</NAME></I>\n",
         second + "нет кода учреждения (элемента ID или он пуст)"},
        {"empty ID", ok + "<I><ID></ID><PARENT_ID>1</PARENT_ID></I>\n",
         second + "нет кода учреждения (элемента ID или он пуст)"},
        {"ID twice", ok + "<I><ID>1</ID></I>\n",
         second + "код ID 1 уже указан: Учреждение № 1 списка (элемент <I>, строка 2)"},
        {"OKPO too long", "<I><ID>1</ID><OKPO>123456789</OKPO></I>\n",
         first + "значение поля OKPO длиннее допустимого: 9 знаков, а поле вмещает не больше 8"},
        {"NAME too long in letters", "<I><ID>1</ID><NAME>" + repeat("Ж", 256) + "</NAME></I>\n",
         first + "значение поля NAME длиннее допустимого: 256 знаков, а поле вмещает не больше 255"},
        {"Responsible_Tel too long", ok + "<I><ID>2</ID><responsible_tel>" + std::string(51, '1') +
                                          "</responsible_tel></I>\n",
         second + "значение поля Responsible_Tel длиннее допустимого: 51 знаков, а поле вмещает не больше 50"},
        {"not a date", "<I><ID>1</ID><Data>31.02.2013</Data></I>\n",
         first + "значение «31.02.2013» поля Data не является датой (ДД.ММ.ГГГГ)"},
        {"unknown column", ok + "<I><ID>2</ID><KPP>1</KPP></I>\n", second + "в таблице T_INSTITUTION нет поля «KPP»"},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal("<L>\n" + c.body + "</L>"), c.message) << c.what;
    // The longest values that fit are taken.
    EXPECT_EQ(refusal("<L><I><ID>2147483647</ID><PARENT_ID>-2147483648</PARENT_ID><NAME>" + repeat("Ж", 255) +
                      "</NAME><OKPO>12345678</OKPO></I></L>"),
              "imported");
}

TEST(InstitutionImport, TextIsStoredUnchangedOnlyEmptyElementsAreSkipped) {
    TestFolder f;
    auto db = f.open();
    // Only empty elements are skipped. A POST of one space is stored, NAME keeps its surrounding
    // spaces, and the ID " 7 " is read as 7. NAME_FULL written empty and OKPO written self-closing
    // both stay NULL.
    test::writeText(f.dir / "list.xml",
                    "<L><I><ID> 7 </ID><PARENT_ID>7</PARENT_ID><NAME>  Колледж  </NAME><POST> </POST>"
                    "<NAME_FULL></NAME_FULL><OKPO/><Leader_Fio> Иванов  </Leader_Fio></I></L>");
    ASSERT_TRUE(startup::importInstitutionFromXml(db, f.dir / "list.xml"));
    auto st = db.prepare("SELECT ID, NAME, POST, NAME_FULL IS NULL, OKPO IS NULL, Leader_Fio FROM T_INSTITUTION");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getInt(0), 7);
    EXPECT_EQ(st.getText(1), "  Колледж  ");
    EXPECT_EQ(st.getText(2), " ");
    EXPECT_EQ(st.getInt(3), 1);
    EXPECT_EQ(st.getInt(4), 1);
    EXPECT_EQ(st.getText(5), " Иванов  ");
}

// A name, an address, a telephone is one line, as the details window keeps
// it: a control character in one (a line break, a tab, an escape sequence)
// refuses the list before anything is stored. The full name is a memo and
// may run over lines.
TEST(InstitutionImport, ControlCharactersAreRefusedInOneLineFields) {
    struct Case {
        const char* name;
        std::string element;
        std::optional<std::string> refused;  // how the message names it; none: imported
    };
    // &#10; and &#13; are character references to codes 10 and 13. The bytes C2 9B are the UTF-8
    // form of code 155, 2 × 64 + 27. NAME_FULL accepts a CR LF line break but not code 155.
    const std::vector<Case> cases = {
        {"a line break in the name", "<NAME>Колледж&#10;№ 2</NAME>", "поля NAME содержит управляющий знак с кодом 10"},
        {"a tab in the head's name", "<Leader_Fio>Иванов\tИ. И.</Leader_Fio>",
         "поля Leader_Fio содержит управляющий знак с кодом 9"},
        {"an escape sequence in the address",
         "<POST>ул. Ленина, 1\xC2\x9B"
         "2J</POST>",
         "поля POST содержит управляющий знак с кодом 155"},
        {"a carriage return in the telephone", "<Leader_Tel>11-22&#13;</Leader_Tel>",
         "поля Leader_Tel содержит управляющий знак с кодом 13"},
        {"lines of the full name", "<NAME_FULL>Колледж\r\nимени А. С. Попова</NAME_FULL>", std::nullopt},
        {"an escape sequence in the full name",
         "<NAME_FULL>Колледж\xC2\x9B"
         "2J</NAME_FULL>",
         "поля NAME_FULL содержит управляющий знак с кодом 155"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder f;
        auto db = f.open();
        test::writeText(f.dir / "list.xml",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><L><I><ID>7</ID><PARENT_ID>7</PARENT_ID>"
                        "<NAME>Колледж</NAME>" +
                            c.element + "</I></L>");
        // Only cases with no expected refusal may import, and only those with one may throw. A
        // refusal must name the field and code and leave the table empty.
        try {
            EXPECT_TRUE(startup::importInstitutionFromXml(db, f.dir / "list.xml"));
            EXPECT_FALSE(c.refused.has_value()) << "imported";
        } catch (const Failure& e) {
            ASSERT_TRUE(c.refused.has_value()) << e.what();
            EXPECT_NE(std::string(e.what()).find(*c.refused), std::string::npos) << e.what();
            EXPECT_EQ(db.scalarInt("SELECT count(*) FROM T_INSTITUTION", -1), 0);
        }
    }
}

TEST(InstitutionImport, OnlyRegularFilesUpToTheLimitAreRead) {
    TestFolder f;
    auto db = f.open();
    // Returns the refusal's text, or "imported" when the call returns without throwing.
    const auto message = [&](const std::filesystem::path& file) {
        try {
            startup::importInstitutionFromXml(db, file);
        } catch (const Failure& e) {
            return std::string(e.what());
        }
        return std::string("imported");
    };
    std::filesystem::create_directory(f.dir / "folder.xml");
    // A folder given in place of the file is refused with its full path.
    EXPECT_EQ(message(f.dir / "folder.xml"), "Вместо файла указана папка «" + (f.dir / "folder.xml").string() + "»");
    const std::string special =
        " не является обычным файлом (это устройство, канал или другой особый файл); читаются только обычные файлы";
    // A device and a named pipe are both refused as special files.
    EXPECT_EQ(message("/dev/zero"), "«/dev/zero»" + special);
    ASSERT_EQ(::mkfifo((f.dir / "fifo.xml").c_str(), 0600), 0);
    EXPECT_EQ(message(f.dir / "fifo.xml"), "«" + (f.dir / "fifo.xml").string() + "»" + special);
    // One byte past 100 MB (a sparse file: nothing is written).
    {
        std::ofstream big(f.dir / "big.xml");
    }
    // resize_file makes the file 100 × 1024 × 1024 + 1 = 104857601 bytes without writing them, one
    // byte past the 100 MB limit.
    std::filesystem::resize_file(f.dir / "big.xml", 100u * 1024 * 1024 + 1);
    EXPECT_EQ(message(f.dir / "big.xml"), "Файл «" + (f.dir / "big.xml").string() +
                                              "» слишком велик (104857601 байт): читаются файлы не больше 100 МБ");
    test::writeText(f.dir / "empty.xml", "");
    // An empty file has its own message, which names the file without its folder.
    EXPECT_EQ(message(f.dir / "empty.xml"), "Файл «empty.xml» пуст: в нём нет документа XML");
    // None of the refused files stored anything.
    EXPECT_TRUE(startup::isFirstRun(db));
}

// The parser's first error, in Russian with its code, naming the tags.
TEST(InstitutionImport, XmlErrorsAreTheParsersFirstWithTheirLineOnce) {
    EXPECT_EQ(refusal("<L>\n<I><ID>1</ID></X>\n<I><ID>2</ID></I>\n</Q>"),
              "Файл «list.xml» не является правильным документом XML: строка 2: закрывающий тег </X> не "
              "соответствует открывающему <I> из строки 2 (код 76)");
    EXPECT_EQ(refusal("<L>\n<I><ID>1</ID></I>\n"),
              "Файл «list.xml» не является правильным документом XML: строка 3: элемент <L> из строки 1 не закрыт: "
              "документ оборван или повреждён (код 77)");
    EXPECT_EQ(refusal("<L><I>"),
              "Файл «list.xml» не является правильным документом XML: строка 1: элемент <I> из строки 1 не закрыт: "
              "документ оборван или повреждён (код 77)");
    EXPECT_EQ(refusal("this is not xml"),
              "Файл «list.xml» не является правильным документом XML: строка 1: нет начального тега документа («<» не "
              "найден) (код 4)");
}

TEST(InstitutionImport, ABranchDatabaseDoesNotTakeTheList) {
    TestFolder f(true);
    auto db = f.open();
    test::writeText(f.dir / "list.xml", kTwoInstitutions);
    try {
        startup::importInstitutionFromXml(db, f.dir / "list.xml");
        FAIL() << "a branch database took the list";
    } catch (const Failure& e) {
        // A branch's database refuses the list with kBranchTakesNoListMessage and stores nothing.
        EXPECT_EQ(std::string(e.what()), startup::kBranchTakesNoListMessage);
    }
    EXPECT_TRUE(startup::isFirstRun(db));
}

// The list of institutions received after the first start (made with the
// sample list the program comes with, or another): the head's details come
// from it and it keeps its ID, its branches, the details the list leaves out
// and every figure; a list of another institution than the one whose
// figures are kept is refused and changes nothing, unless there are no
// figures yet; the list is checked as the first import checks it.
TEST(InstitutionList, TheHeadsDetailsComeFromTheListReceivedLaterAndTheFiguresStay) {
    // The sample list is passed to replaceHeadDetailsFromList along with the received list.
    const std::filesystem::path sample = std::filesystem::path(KMT3_DATA_DIR) / "InfoScriptGenerate.xml";
    const auto list = [](const std::string& institutions) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Institutions>" + institutions + "</Institutions>\n";
    };
    // A head is an institution whose PARENT_ID equals its ID.
    const auto head = [](const std::string& id, const std::string& fields) {
        return "<Institution><ID>" + id + "</ID><PARENT_ID>" + id + "</PARENT_ID>" + fields + "</Institution>";
    };
    const std::string college = head("7", "<NAME>Колледж связи № 7</NAME><OKPO>01234567</OKPO><TER>46</TER>");
    struct Case {
        const char* name;
        std::string storedName;  // the head's details in the database
        std::string storedOkpo;
        bool figures;
        std::string list;
        std::string refusal;  // what the refusal says; empty: the list is taken
        std::string after;    // the head's name afterwards
    };
    // When figures are stored, a list is matched by OKPO where both sides have one and by name
    // otherwise. The same OKPO under a new name is taken, while another OKPO or another name is
    // refused. The sample's head, with no OKPO, takes the college's list, but not once an OKPO was
    // typed for it. With no figures, another institution is taken. The last five cases fail the
    // list's own checks.
    const std::vector<Case> cases = {
        {"the sample's head with figures", "Образовательное учреждение", "", true, list(college), "",
         "Колледж связи № 7"},
        {"the same code", "Колледж", "01234567", true,
         list(head("1", "<NAME>ГБОУ Колледж связи № 7</NAME><OKPO>01234567</OKPO>")), "", "ГБОУ Колледж связи № 7"},
        {"another code", "Колледж", "76543210", true, list(college),
         "Список «list.xml» описывает другое учреждение: «Колледж связи № 7» (ОКПО 01234567), а в базе данных "
         "хранятся цифры учреждения «Колледж» (ОКПО 76543210)",
         ""},
        {"another code, no figures yet", "Колледж", "76543210", false, list(college), "", "Колледж связи № 7"},
        {"another name, neither coded", "Колледж", "", true, list(head("1", "<NAME>Лицей</NAME>")),
         "описывает другое учреждение: «Лицей», а в базе данных хранятся цифры учреждения «Колледж».", ""},
        {"the same name, the list coded", "Колледж связи № 7", "", true, list(college), "", "Колледж связи № 7"},
        {"the sample's head with its code typed", "Образовательное учреждение", "11111111", true, list(college),
         "описывает другое учреждение", ""},
        {"no head in the list", "Образовательное учреждение", "", true,
         list("<I><ID>2</ID><PARENT_ID>1</PARENT_ID><NAME>Филиал</NAME></I>"),
         "В списке «list.xml» нет головного учреждения (учреждения, у которого PARENT_ID равен ID).", ""},
        {"two heads", "Образовательное учреждение", "", true, list(college + head("8", "<NAME>Лицей</NAME>")),
         "не одно головное учреждение", ""},
        {"a code longer than its column", "Образовательное учреждение", "", false,
         list(head("1", "<NAME>Колледж</NAME><OKPO>012345678</OKPO>")), "значение поля OKPO длиннее допустимого", ""},
        {"a name of two lines", "Образовательное учреждение", "", false,
         list(head("1", "<NAME>Колледж\nсвязи</NAME>")), "управляющий знак с кодом 10", ""},
        {"a document type", "Образовательное учреждение", "", false,
         "<?xml version=\"1.0\"?><!DOCTYPE L [<!ENTITY e \"x\">]><L>" + head("1", "<NAME>&e;</NAME>") + "</L>",
         "содержит объявление типа документа", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder f;
        auto db = f.open();
        // The head is stored as ID 1 with a Responsible_Fio that no list carries, and that value
        // must survive. A branch with ID 2 sits under it.
        db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME, OKPO, Responsible_Fio) VALUES (1, 1, ?1, ?2, ?3)",
                c.storedName, c.storedOkpo, std::string("Петрова П. П."));
        db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (2, 1, 'Филиал в Твери')");
        // With figures, the head and the branch each get one total row.
        if (c.figures)
            db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3) VALUES "
                    "(1, 22, 1, 6, 1, 0, 40), (2, 22, 1, 6, 1, 0, 25)");
        test::writeText(f.dir / "list.xml", c.list);
        // Every table is snapshotted so that a refused list can be shown to change nothing.
        const std::string before = test::dumpTables(db);
        std::string refusal;
        try {
            const auto done = startup::replaceHeadDetailsFromList(db, f.dir / "list.xml", sample);
            // The result gives the head's ID and its name before and after.
            EXPECT_EQ(done.id, 1);
            EXPECT_EQ(done.oldName, c.storedName);
            EXPECT_EQ(done.newName, c.after);
        } catch (const Failure& e) {
            refusal = e.what();
        }
        if (!c.refusal.empty()) {
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
            EXPECT_EQ(test::dumpTables(db), before);
            continue;
        }
        EXPECT_EQ(refusal, "");
        const auto rows = institutions(db);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].id, 1);  // the head keeps its ID, and its branch
        EXPECT_EQ(rows[0].parent, 1);
        EXPECT_EQ(rows[0].name, c.after);
        EXPECT_EQ(rows[1].parent, 1);
        EXPECT_EQ(rows[1].name, "Филиал в Твери");
        // Both figures stay when there were any; without figures the count is 0, since none were
        // stored.
        EXPECT_EQ(db.scalarInt("SELECT count(*) FROM T_DATA WHERE (ID = 1 AND GR3 = 40) OR (ID = 2 AND GR3 = 25)", -1),
                  c.figures ? 2 : 0);
        auto kept = db.prepare("SELECT Responsible_Fio FROM T_INSTITUTION WHERE ID = 1");
        ASSERT_TRUE(kept.step());
        // A detail the list leaves out is kept.
        EXPECT_EQ(kept.getText(0), "Петрова П. П.");
    }

    // A branch's database takes no list.
    TestFolder branch(true);
    auto db = branch.open();
    db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (9999, 0, 'Филиал')");
    test::writeText(branch.dir / "list.xml", list(college));
    // With a branch's own record (ID 9999, PARENT_ID 0), the database refuses the list.
    EXPECT_THROW(startup::replaceHeadDetailsFromList(db, branch.dir / "list.xml", sample), Failure);
}
