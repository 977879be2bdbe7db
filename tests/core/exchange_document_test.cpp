// The output document: its tree, the institutions each file carries, the
// head's details, value text, the base name and the encoding.

#include "core/checks/check_run.h"
#include "core/exchange/archive.h"
#include "core/exchange/digest.h"
#include "core/exchange/output_document.h"
#include "core/exchange/output_files.h"
#include "core/platform/failure.h"
#include "exchange_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace kmt3;
using namespace kmt3::exchange;
using namespace kmt3::test;

namespace {

using Names = std::vector<std::string>;

// A fixed time: its date gives "20130115" in the base name and "15.01.2013 9:05:07" in
// Service/Date, the hour there without a leading zero.
constexpr const char* kNow = "2013-01-15 09:05:07";

// Builds the federal file for head institution 1 unless another head is given; headWithoutData is
// passed through as the gate would pass it.
OutputDocument federal(db::Database& db, bool headWithoutData = false, int head = 1) {
    DocumentOptions o;
    o.kind = OutputKind::Federal;
    o.headInstitutionId = head;
    o.headWithoutData = headWithoutData;
    o.now = kNow;
    return buildOutputDocument(db, o);
}

// Builds the head's file, leaving headInstitutionId at its default.
OutputDocument forHead(db::Database& db) {
    DocumentOptions o;
    o.kind = OutputKind::Head;
    o.now = kNow;
    return buildOutputDocument(db, o);
}

// Child order of an Institution in the federal file, 16 elements ending with Hash.
const Names kFederalInstitution = {"ID",         "PARENT_ID",  "NAME",           "NAME_FULL",
                                   "OKPO",       "TER",        "OKIN",           "POST",
                                   "Leader_Fio", "Leader_Tel", "Responsible_Position", "Responsible_Fio",
                                   "Responsible_Tel", "Data",  "TYPE_OU",        "Hash"};
// The head's file drops NAME_FULL and Hash and puts Data straight after Leader_Tel.
const Names kHeadInstitution = {"ID",         "PARENT_ID", "NAME",  "OKPO",
                                "TER",        "OKIN",      "POST",  "Leader_Fio",
                                "Leader_Tel", "Data",      "Responsible_Position", "Responsible_Fio",
                                "Responsible_Tel", "TYPE_OU"};

// Ids from from to to, both included, as text, so sequence(1, 18) gives "1" … "18".
Names sequence(int from, int to) {
    Names n;
    for (int i = from; i <= to; ++i) n.push_back(std::to_string(i));
    return n;
}

}  // namespace

TEST(OutputDocument, FederalFileTree) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1, "Колледж", "02512345");
    addInstitution(db, 2, 1, "Филиал");
    addRow(db, 1, 1, 8, 1, 0, {{3, 5}, {4, 2}, {5, 3}});
    addRow(db, 2, 0, 2, 1, 0, {{3, 1}});
    const XmlDocument doc(federal(db).bytes);

    EXPECT_EQ(doc.childNames("/Report"), (Names{"Service", "Institutions", "List_Filials", "Data"}));
    EXPECT_EQ(doc.childNames("/Report/Service"), (Names{"ReportName", "CodeTemplate", "VersionTemplate", "Type_DB", "Date"}));
    // The base name is the head's OKPO, two fixed parts and the date of kNow, joined by "_".
    EXPECT_EQ(doc.one("/Report/Service/ReportName"), "02512345_0609517_20130115_2012");
    EXPECT_EQ(doc.one("/Report/Service/CodeTemplate"), "0609517_2012_P");
    EXPECT_EQ(doc.one("/Report/Service/VersionTemplate"), "1.0");
    EXPECT_EQ(doc.one("/Report/Service/Type_DB"), "0");
    EXPECT_EQ(doc.one("/Report/Service/Date"), "15.01.2013 9:05:07");
    EXPECT_EQ(doc.childNames("/Report/Institutions/Institution[1]"), kFederalInstitution);
    EXPECT_EQ(doc.all("/Report/Institutions/Institution/ID"), (Names{"1", "2"}));
    // List_Filials is written but has no children here.
    EXPECT_EQ(doc.childNames("/Report/List_Filials"), Names{});
    // Each institution whose rows add up to something gets its own Sections, in id order.
    EXPECT_EQ(doc.all("/Report/Data/Sections/@INSTITUTION_ID"), (Names{"1", "2"}));
    // Every section of the form, with or without rows.
    EXPECT_EQ(doc.all("/Report/Data/Sections[1]/Section/@ID"), sequence(1, 18));
    EXPECT_EQ(doc.all("/Report/Data/Sections[2]/Section/@ID"), sequence(1, 18));
    // The value columns of section 2.4 in their order, and nothing else.
    EXPECT_EQ(doc.all("/Report/Data/Sections[1]/Section[@ID='8']/Row/Column/@Field"), (Names{"GR3", "GR4", "GR5"}));
    EXPECT_EQ(doc.all("/Report/Data/Sections[1]/Section[@ID='8']/Row/Column"), (Names{"5", "2", "3"}));
    // Institution 2 set only GR3, yet GR4 … GR6 of section 2 are still written.
    EXPECT_EQ(doc.all("/Report/Data/Sections[2]/Section[@ID='2']/Row/Column/@Field"),
              (Names{"GR3", "GR4", "GR5", "GR6"}));
}

TEST(OutputDocument, HeadFileTree) {
    TestFolder f(true);
    auto db = f.open();
    addInstitution(db, 9999, 0, "Филиал");
    addRow(db, 9999, 1, 8, 1, 0, {{3, 5}});
    const auto document = forHead(db);
    const XmlDocument doc(document.bytes);

    // The head's file has a fixed base name and ReportName, Type_DB "1" instead of "0", and no
    // List_Filials.
    EXPECT_EQ(document.baseName, "dbkmt3f");
    EXPECT_EQ(doc.childNames("/Report"), (Names{"Service", "Institutions", "Data"}));
    EXPECT_EQ(doc.one("/Report/Service/ReportName"), "dbkmt3f");
    EXPECT_EQ(doc.one("/Report/Service/Type_DB"), "1");
    EXPECT_EQ(doc.childNames("/Report/Institutions/Institution"), kHeadInstitution);
    EXPECT_EQ(doc.one("/Report/Institutions/Institution/ID"), "9999");
    EXPECT_EQ(doc.one("/Report/Institutions/Institution/PARENT_ID"), "0");
    EXPECT_EQ(doc.all("/Report/Data/Sections/@INSTITUTION_ID"), Names{"9999"});
}

TEST(OutputDocument, BytesAreWindows1251IndentedWithCrLf) {
    TestFolder f;
    auto db = f.open();
    // A CJK character has no place in windows-1251; a control character none in XML.
    addInstitution(db, 1, 1, "Колледж 中 \x01!", "0251");
    addRow(db, 1, 1, 8, 1, 0, {{3, 5}});
    const std::string bytes = federal(db).bytes;

    // rfind from position 0 can only match at the start, so this pins the exact opening bytes:
    // declaration, two-space indent and CRLF line ends.
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<Report>\r\n  <Service>\r\n"
                          "    <ReportName>0251_0609517_20130115_2012</ReportName>\r\n",
                          0),
              0u)
        << bytes.substr(0, 200);
    EXPECT_NE(bytes.find("    <Institution>\r\n      <ID>1</ID>\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("        <Row ID=\"1\" VO=\"1\" DIC_VAL=\"0\">\r\n          <Column Field=\"GR3\">5</Column>\r\n"),
              std::string::npos);
    // Each line feed must follow a carriage return; the first byte is "<", so i - 1 never falls
    // before the start.
    for (std::size_t i = bytes.find('\n'); i != std::string::npos; i = bytes.find('\n', i + 1))
        ASSERT_EQ(bytes[i - 1], '\r') << "a bare line feed at " << i;
    // "Колледж" in windows-1251, then the character references.
    EXPECT_NE(bytes.find("<NAME>\xCA\xEE\xEB\xEB\xE5\xE4\xE6 &#20013; &#65533;!</NAME>"), std::string::npos);
    // Parsed back, the references return the CJK character and, for the control character, the
    // character of reference 65533.
    EXPECT_EQ(XmlDocument(bytes).one("/Report/Institutions/Institution/NAME"), "Колледж 中 \xEF\xBF\xBD!");
}

TEST(OutputDocument, WhichInstitutionsEachFileCarries) {
    struct Case {
        const char* name;
        bool federal;
        Values values;
        bool written;
    };
    const std::vector<Case> cases = {
        {"a value in GR3", true, {{3, 1}}, true},
        {"only GR28, federal file", true, {{28, 1}}, true},
        {"only GR28, file for the head: the sum stops at GR27", false, {{28, 1}}, false},
        {"only GR27, file for the head", false, {{27, 1}}, true},
        {"a value beside an empty one: the row has no sum", true, {{3, 5}, {4, std::nullopt}}, false},
        {"values that add up to 0", true, {{3, 2}, {4, -2}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder f(!c.federal);
        auto db = f.open();
        // The head's file is tried with institution 9999 under parent 0, the federal one with
        // institution 1 as its own parent.
        const int id = c.federal ? 1 : 9999;
        addInstitution(db, id, c.federal ? 1 : 0, "Учреждение");
        addRow(db, id, 1, 8, 1, 0, c.values);
        const XmlDocument doc(c.federal ? federal(db).bytes : forHead(db).bytes);
        // An institution is written, details and Sections, only when one of its rows has a nonzero
        // sum; a row with an empty value has none, and the head's file sums only up to GR27.
        EXPECT_EQ(doc.all("/Report/Institutions/Institution").size(), c.written ? 1u : 0u);
        EXPECT_EQ(doc.all("/Report/Data/Sections").size(), c.written ? 1u : 0u);
    }
}

TEST(OutputDocument, EveryRowOfAnInstitutionWithDataIsWritten) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1, "Колледж");
    addRow(db, 1, 1, 8, 1, 0, {{3, 5}});
    addRow(db, 1, 1, 8, 2, 0, {});                       // all zero
    addRow(db, 1, 3, 8, 1, 0, {{4, std::nullopt}});      // an empty value
    addRow(db, 1, 1, 3, 1, 7, {{4, 1}});                 // a speciality row
    addRow(db, 1, 1, 3, 1, 0, {{4, 1}});
    // Once one row has a sum, every row of the institution is written, even all-zero rows and rows
    // with empty values.
    const XmlDocument doc(federal(db).bytes);
    // Ordered by form of study, then row, then DIC_VAL.
    EXPECT_EQ(doc.all("//Section[@ID='8']/Row/@VO"), (Names{"1", "1", "3"}));
    EXPECT_EQ(doc.all("//Section[@ID='8']/Row/@ID"), (Names{"1", "2", "1"}));
    // Columns that were never set are written as 0.
    EXPECT_EQ(doc.all("//Section[@ID='8']/Row[2]/Column"), (Names{"0", "0", "0"}));
    // An empty value is written as an element with no text.
    EXPECT_EQ(doc.all("//Section[@ID='8']/Row[3]/Column"), (Names{"0", "", "0"}));
    EXPECT_EQ(doc.all("//Section[@ID='3']/Row/@DIC_VAL"), (Names{"0", "7"}));
    // Section 1 has no rows yet is still written, with no children.
    EXPECT_EQ(doc.all("//Section[@ID='1']/*").size(), 0u);
}

TEST(OutputDocument, HeadDetailsOpenTheListWhenTheHeadHasNoDataOfItsOwn) {
    struct Case {
        const char* name;
        Values headValues;  // section 3.3 (GR3 … GR23), full-time
        Names ids;          // the Institution elements
        Names hashes;       // their Hash: "" empty, "*" a digest
        Names sections;     // the Sections elements
    };
    const std::vector<Case> cases = {
        {"the head has data", {{3, 4}}, {"1", "2"}, {"*", "*"}, {"1", "2"}},
        {"only branches have data", {}, {"1", "2"}, {"", "*"}, {"2"}},
        {"data only in GR18 … GR28: the head is written twice", {{20, 4}}, {"1", "1", "2"}, {"", "*", "*"},
         {"1", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder f;
        auto db = f.open();
        addInstitution(db, 1, 1, "Колледж");
        addInstitution(db, 2, 1, "Филиал");
        // Without head values no head row is added, so only the branch has data.
        if (!c.headValues.empty()) addRow(db, 1, 0, 18, 1, 0, c.headValues);
        addRow(db, 2, 0, 18, 1, 0, {{3, 1}});
        // The flag as the gate leaves it, whatever the gate decided.
        const auto gate = checks::checkOutputXml(db, 1);
        const XmlDocument doc(federal(db, gate.headWithoutData).bytes);
        // In the third case the head appears first without a Hash and then again with one, but its
        // Sections only once.
        EXPECT_EQ(doc.all("/Report/Institutions/Institution/ID"), c.ids);
        Names hashes;
        // Only whether each Hash is empty matters here, so digests are reduced to "*" or "".
        for (const auto& h : doc.all("/Report/Institutions/Institution/Hash")) hashes.push_back(h.empty() ? "" : "*");
        EXPECT_EQ(hashes, c.hashes);
        EXPECT_EQ(doc.all("/Report/Data/Sections/@INSTITUTION_ID"), c.sections);
        // The opening head entry has the full set of federal elements even when it carries no
        // Hash.
        EXPECT_EQ(doc.childNames("/Report/Institutions/Institution[1]"), kFederalInstitution);
    }
}

TEST(OutputDocument, ValueText) {
    struct Case {
        std::optional<double> value;
        const char* text;
    };
    const std::vector<Case> cases = {
        {12, "12"},         {12.5, "12,5"},       {0.5, "0,5"},         {0, "0"},
        {1e20, "1E20"},     {1.5e-5, "1,5E-5"},   {123456789012345.0, "123456789012345"},
        {0.1 + 0.2, "0,3"}, {std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TestFolder f;
        auto db = f.open();
        addInstitution(db, 1, 1, "Колледж");
        // Row 1 sums 1 plus the value under test; when that value is empty row 1 has no sum, and
        // row 2 keeps the institution written.
        addRow(db, 1, 1, 8, 1, 0, {{3, 1}, {4, c.value}});
        addRow(db, 1, 1, 8, 2, 0, {{3, 1}});
        const XmlDocument doc(federal(db).bytes);
        // Values use a decimal comma and an upper-case E with no plus sign; 0.1 + 0.2 comes out
        // "0,3", and std::nullopt as empty text.
        EXPECT_EQ(doc.one("//Section[@ID='8']/Row[1]/Column[@Field='GR4']"), c.text);
    }
}

TEST(OutputDocument, AStoredValueThatIsNoNumberStopsTheFileAndIsNamed) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1, "Колледж");
    addRow(db, 1, 1, 8, 2, 0, {{3, 1}});
    db.execScript("UPDATE T_DATA SET GR4 = 9e999;");  // an infinity a hand-edited file may hold
    try {
        // Building throws instead of writing the value, so no document comes back.
        federal(db);
        FAIL() << "written";
    } catch (const Failure& e) {
        // The Failure message names the section, row and column that hold the value, in Russian.
        EXPECT_THAT(e.what(), ::testing::HasSubstr("раздел 8, строка 2, GR4")) << e.what();
    }
}

TEST(OutputDocument, InstitutionColumnsAndTheDate) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1, "Колледж <№ 1> & «Ко»");
    // TER, TYPE_OU and a midnight Data are set for institution 1 only; institution 2 keeps them
    // unset.
    db.exec("UPDATE T_INSTITUTION SET TYPE_OU = 3, Data = '2012-09-01 00:00:00', TER = '45' WHERE ID = 1");
    addInstitution(db, 2, 1, "Филиал");
    db.exec("UPDATE T_INSTITUTION SET Data = '2012-09-01 14:30:05' WHERE ID = 2");
    addRow(db, 1, 1, 8, 1, 0, {{3, 1}});
    addRow(db, 2, 1, 8, 1, 0, {{3, 1}});
    // The kind is left at its default here.
    DocumentOptions o;
    o.headInstitutionId = 1;
    o.now = "2013-01-15 00:00:00";
    const XmlDocument doc(buildOutputDocument(db, o).bytes);
    // A time of exactly midnight drops the time part, both in Service/Date and in each Data.
    EXPECT_EQ(doc.one("/Report/Service/Date"), "15.01.2013");
    // Markup characters in a name are escaped on writing and read back unchanged.
    EXPECT_EQ(doc.all("//Institution/NAME"), (Names{"Колледж <№ 1> & «Ко»", "Филиал"}));
    EXPECT_EQ(doc.all("//Institution/Data"), (Names{"01.09.2012", "01.09.2012 14:30:05"}));
    // Unset TYPE_OU and TER are written as empty elements.
    EXPECT_EQ(doc.all("//Institution/TYPE_OU"), (Names{"3", ""}));
    EXPECT_EQ(doc.all("//Institution/TER"), (Names{"45", ""}));
}

TEST(OutputDocument, BaseName) {
    struct Case {
        const char* name;
        std::optional<std::string> okpo;
        int selectedParent;
        const char* baseName;
    };
    const std::vector<Case> cases = {
        {"the head's OKPO", "02512345", 1, "02512345_0609517_20130115_2012"},
        {"an empty OKPO leaves a leading \"_\"", "", 1, "_0609517_20130115_2012"},
        {"no OKPO at all", std::nullopt, 1, "_0609517_20130115_2012"},
        {"the OKPO of the selected institution's parent", "02512345", 2, "77777777_0609517_20130115_2012"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder f;
        auto db = f.open();
        // Institution 2 is its own parent with OKPO "77777777", so selecting it takes that OKPO;
        // an empty or missing OKPO gives a base name starting with "_".
        addInstitution(db, 1, 1, "Колледж", c.okpo);
        addInstitution(db, 2, 2, "Другой", "77777777");
        DocumentOptions o;
        o.headInstitutionId = c.selectedParent;
        o.now = kNow;
        EXPECT_EQ(outputBaseName(db, o), c.baseName);
    }
    // An OKPO that would lead the archive out of its folder is refused.
    for (const char* okpo : {"../x", "a/b", "a\\b", "a:b"}) {
        TestFolder f;
        auto db = f.open();
        addInstitution(db, 1, 1, "Колледж", okpo);
        DocumentOptions o;
        o.headInstitutionId = 1;
        EXPECT_THROW(outputBaseName(db, o), Failure) << okpo;
    }
}

TEST(OutputDocument, HashIsTheDigestOfTheInstitutionsRows) {
    TestFolder f;
    auto db = f.open();
    addInstitution(db, 1, 1, "Колледж");
    addInstitution(db, 2, 1, "Филиал");
    addRow(db, 1, 1, 8, 1, 0, {{3, 5}, {4, 2.25}});
    addRow(db, 1, 1, 8, 2, 0, {{3, 1}, {5, std::nullopt}});  // no sum: not in the digest
    addRow(db, 2, 0, 2, 1, 0, {{3, 0.5}});
    const XmlDocument doc(federal(db).bytes);
    // Each Hash is the md5 of that institution's own text (false), not of a head's summary.
    EXPECT_EQ(doc.all("//Institution/Hash"), (Names{md5(getHash(db, 1, false)), md5(getHash(db, 2, false))}));
    // Makes sure the compared digests are not both taken over empty text.
    EXPECT_NE(getHash(db, 1, false), "");
}

// Gate, then write, as export, send and the window's output commands run it:
// a refused gate asks for no folder and writes nothing; one that lets the
// output through writes the file with the gate's HeadWithoutData; a folder
// step that gives up leaves nothing reported as written.
TEST(GateThenWrite, WritesOnlyWhatTheGateLetsThroughWithItsFlag) {
    struct Case {
        const char* name;
        OutputKind kind;
        Values headValues;  // section 2.5, full-time, row 01: GR5 <= GR4 passes
        Values branchValues;
        bool giveUp;         // the folder step answers "Отмена"
        bool pass;
        Names hashes;        // of the Institution elements written; empty: none written
    };
    const std::vector<Case> cases = {
        {"final file, the head without data", OutputKind::Federal, {}, {{4, 3}, {5, 1}}, false, true, {"", "*"}},
        {"final file, the head with data", OutputKind::Federal, {{4, 5}}, {{4, 3}, {5, 1}}, false, true, {"*", "*"}},
        {"final file, given up in the folder step", OutputKind::Federal, {{4, 5}}, {}, true, true, {}},
        {"final file, a branch's violation", OutputKind::Federal, {{4, 5}}, {{4, 1}, {5, 3}}, false, false, {}},
        {"head's file, no data at all", OutputKind::Head, {}, {}, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder f;
        auto db = f.open();
        addInstitution(db, 1, 1, "Колледж");
        addInstitution(db, 2, 1, "Филиал");
        // Rows go to section 9, form of study 1, row 1, for head and branch alike.
        if (!c.headValues.empty()) addRow(db, 1, 1, 9, 1, 0, c.headValues);
        if (!c.branchValues.empty()) addRow(db, 2, 1, 9, 1, 0, c.branchValues);
        const auto dir = f.dir / "out";
        std::filesystem::create_directories(dir);
        // Counts calls of the folder step; it is reached once when the gate passes and never when
        // it refuses.
        int asked = 0;
        // The same string given as the request's third field is passed to readArchiveEntry below
        // to open the entry.
        const auto out = gateThenWrite(db, OutputRequest{c.kind, 1, "qmvtalro,sekgnuzpw586"},
                                       [&](const OutputWriter& write) {
                                           ++asked;
                                           // Returning false gives up before write is called, so
                                           // nothing reaches the folder even though the gate
                                           // passed.
                                           if (c.giveUp) return false;
                                           write(dir);
                                           return true;
                                       });
        EXPECT_EQ(out.gate.pass, c.pass);
        EXPECT_EQ(asked, c.pass ? 1 : 0);
        // No expected hashes means nothing written: no archive path is reported and the folder
        // stays empty, whether the gate refused or the folder step gave up.
        if (c.hashes.empty()) {
            EXPECT_TRUE(out.archive.empty());
            EXPECT_TRUE(std::filesystem::is_empty(dir));
            continue;
        }
        // The archive sits at the path built from the folder and the base name, and holds the XML
        // under the base name plus ".xml".
        ASSERT_EQ(out.archive, outputArchivePath(dir, out.baseName));
        EXPECT_EQ(out.folder, dir);
        const XmlDocument doc(readArchiveEntry(out.archive, out.baseName + ".xml", "qmvtalro,sekgnuzpw586", 1 << 24));
        Names hashes;
        for (const auto& h : doc.all("/Report/Institutions/Institution/Hash")) hashes.push_back(h.empty() ? "" : "*");
        // With no head row the head's Hash is empty, as the gate's flag makes it; with data it
        // carries a digest.
        EXPECT_EQ(hashes, c.hashes);
    }
}
