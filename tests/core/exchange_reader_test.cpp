// The reader of output documents: a round trip through the writer, and
// hostile or broken files refused with the element and value named, with
// nothing loaded.

#include "core/datagen/datagen.h"
#include "core/exchange/archive.h"
#include "core/exchange/branch_merge.h"
#include "core/exchange/digest.h"
#include "core/exchange/file_changes.h"
#include "core/exchange/file_digest.h"
#include "core/exchange/form_shape.h"
#include "core/exchange/output_document.h"
#include "core/exchange/output_files.h"
#include "core/exchange/output_reader.h"
#include "core/form/fields.h"
#include "core/platform/failure.h"
#include "exchange_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace kmt3;
using namespace kmt3::exchange;
using namespace kmt3::test;
using ::testing::HasSubstr;

namespace {

// Builds a minimal Report as UTF-8 text: the prolog, a Service with ReportName and CodeTemplate,
// and then the given contents wrapped in Institutions and in Data. Callers swap the leading prolog
// to change the declared encoding or to put a DOCTYPE in front, because the document always begins
// with it.
std::string document(const std::string& institutions, const std::string& data,
                     const std::string& prolog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") {
    return prolog +
           "<Report><Service><ReportName>dbkmt3f</ReportName><CodeTemplate>0609517_2012_P</CodeTemplate>"
           "</Service><Institutions>" +
           institutions + "</Institutions><Data>" + data + "</Data></Report>";
}

// Three children (ID, PARENT_ID, NAME). Institutions after it are measured against that count, and
// its ID of 9999 matches the default INSTITUTION_ID of sections().
const std::string kInstitution = "<Institution><ID>9999</ID><PARENT_ID>0</PARENT_ID><NAME>Филиал</NAME></Institution>";

// Wraps rows in one Sections block holding a single Section with ID 8. An empty attributes string
// gives "<Sections >" with no INSTITUTION_ID, and the "no INSTITUTION_ID" case relies on that.
std::string sections(const std::string& rows, const std::string& attributes = "INSTITUTION_ID=\"9999\"") {
    return "<Sections " + attributes + "><Section ID=\"8\">" + rows + "</Section></Sections>";
}

// The default attributes give row ID 1, VO 1 and DIC_VAL 0. These are read into idRow, idVo and
// dicVal, three of the five parts of a row's key.
std::string row(const std::string& columns, const std::string& attributes = "ID=\"1\" VO=\"1\" DIC_VAL=\"0\"") {
    return "<Row " + attributes + ">" + columns + "</Row>";
}

// GR3 holds 5 and GR4 holds "0,5" with a decimal comma, which the reader turns into 0.5. The same
// value written with a point is refused in "a value with a point".
const std::string kGoodRow = row("<Column Field=\"GR3\">5</Column><Column Field=\"GR4\">0,5</Column>");

// UTF-8 text in another encoding, by iconv.
std::string encoded(const std::string& text, const char* encoding) {
    iconv_t cd = iconv_open(encoding, "UTF-8");
    // Four bytes per input byte plus slack covers every target used here. UTF-32 takes four bytes
    // per character, and each character takes at least one UTF-8 byte. For example, 10 ASCII bytes
    // get a 56-byte buffer, and UTF-32BE fills 40 of them.
    std::string out(text.size() * 4 + 16, '\0');
    // iconv takes a non-const char** for its input; it advances the pointer and only reads the
    // bytes.
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size(), outLeft = out.size();
    char* o = out.data();
    // iconv advances o and lowers outLeft by each byte it writes, so out.size() - outLeft below is
    // the converted length.
    iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

// The two ways a document comes: declared UTF-8, read by libxml2, and
// declared windows-1251, as the program writes it and people exchange it,
// read by the program's own reader (which gives libxml2 what it does not
// take). Every refusal holds both ways.
struct Declaration {
    const char* name;
    // Spliced into the UTF-8 text before conversion, so the declared encoding and the actual bytes
    // always agree. The windows-1251 prolog ends in \r\n.
    std::string prolog;
    // Given to iconv as the target encoding name.
    const char* encoding;  // of the document's bytes
    // The document (UTF-8 text) in the bytes of this declaration.
    std::string bytes(const std::string& text) const { return encoded(text, encoding); }
};
// Each refusal test below loops over both entries, so every expected message is checked once per
// encoding.
const Declaration kDeclarations[] = {
    {"declared UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", "UTF-8"},
    {"declared windows-1251", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n", "WINDOWS-1251"},
};

// Returns the message of the Failure that reading throws, or a fixed sentence when reading
// succeeds. A substring expectation then fails visibly, showing that sentence. Only Failure is
// caught here; any other exception ends the test.
std::string failure(const std::string& bytes, ReadMode mode = ReadMode::BranchFile) {
    try {
        readOutputDocument(bytes, mode);
    } catch (const Failure& e) {
        return e.what();
    }
    return "read without an error";
}

// For n of zero or less the loop does not run and the result is empty.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// 256 Cyrillic characters: one more than NAME holds.
std::string longName(const std::string& prolog) {
    // The limit is in characters, not bytes. "Ж" is two bytes in UTF-8 and one in windows-1251, so
    // the name is 512 bytes in one declaration and 256 in the other, yet it is refused the same
    // way both times.
    return document("<Institution><ID>1</ID><NAME>" + repeat("Ж", 256) + "</NAME></Institution>", "", prolog);
}

}  // namespace

TEST(OutputReader, ReadsABranchFile) {
    // &#20013; is a character reference that the reader must turn into "中". The empty OKPO becomes
    // nullopt, the Data date changes from dd.mm.yyyy to yyyy-mm-dd, and an empty Hash is allowed
    // in a branch file.
    const std::string institution =
        "<Institution><ID>9999</ID><PARENT_ID>0</PARENT_ID><NAME>Филиал &#20013;</NAME><OKPO/><TER>45</TER>"
        "<Data>01.09.2012 14:30:05</Data><TYPE_OU>3</TYPE_OU><Hash/></Institution>";
    // The second row names its column in lower case ("gr5") with no text, writes GR6 in exponent
    // form as 1E20, and carries VO 3 and DIC_VAL 17.
    const auto t = readOutputDocument(document(
        institution, sections(kGoodRow + row("<Column Field=\"gr5\"/><Column Field=\"GR6\">1E20</Column>",
                                             "ID=\"2\" VO=\"3\" DIC_VAL=\"17\""))));
    ASSERT_EQ(t.MemTable_OU_FROM_XML.size(), 1u);
    const auto& i = t.MemTable_OU_FROM_XML[0];
    EXPECT_EQ(i.id, 9999);
    EXPECT_EQ(i.parentId, 0);
    EXPECT_EQ(i.name, "Филиал 中");
    EXPECT_EQ(i.okpo, std::nullopt);
    EXPECT_EQ(i.ter, "45");
    EXPECT_EQ(i.data, "2012-09-01 14:30:05");
    EXPECT_EQ(i.typeOu, 3);
    // A branch file's tables are not marked federal.
    EXPECT_FALSE(t.federal);

    // values[i] holds column GR(i+3), so index 0 is GR3 and index 1 is GR4. The first row has
    // exactly those two in inFile.
    ASSERT_EQ(t.MemTable_DATA_FROM_XML.size(), 2u);
    const auto& a = t.MemTable_DATA_FROM_XML[0];
    // ID comes from INSTITUTION_ID 9999, the section from Section ID 8 and the row from the row's
    // ID 1.
    EXPECT_EQ(std::tie(a.id, a.idForm, a.idVo, a.idSection, a.idRow, a.dicVal), std::make_tuple(9999, 22, 1, 8, 1, 0));
    EXPECT_EQ(a.values[0], 5.0);
    EXPECT_EQ(a.values[1], 0.5);
    EXPECT_EQ(a.values[2], std::nullopt);
    EXPECT_EQ(a.inFile.count(), 2u);
    const auto& b = t.MemTable_DATA_FROM_XML[1];
    EXPECT_EQ(std::tie(b.idVo, b.idRow, b.dicVal), std::make_tuple(3, 2, 17));
    // The lower-case gr5 is matched to index 2: it counts as present in the file even though it
    // holds no value.
    EXPECT_TRUE(b.inFile.test(2));
    EXPECT_EQ(b.values[2], std::nullopt);
    // Index 3 is GR6, the 1E20 read as 1e20.
    EXPECT_EQ(b.values[3], 1e20);
}

TEST(OutputReader, RefusesHostileAndBrokenFiles) {
    for (const Declaration& d : kDeclarations) {
        SCOPED_TRACE(d.name);
        // Six nested entities, each ten copies of the one before. a is 10 characters, b 100, c
        // 1000, d 10000, e 100000, and f one million. The expected message only names DOCTYPE.
        const std::string laughs =
            d.prolog +
            "<!DOCTYPE Report [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
            "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
            "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>\n";
        // The document declares an entity naming a local file. The refusal is expected to name
        // DOCTYPE, that is the declaration itself, not anything the entity would hold.
        const std::string external = d.prolog + "<!DOCTYPE Report [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n";
        // Same as document(), but with this declaration's prolog.
        const auto doc = [&](const std::string& institutions, const std::string& data) {
            return document(institutions, data, d.prolog);
        };
        // Passed by unread, as the reader passes what it does not read.
        const auto withPassed = [&](const std::string& passed) {
            // ReportName is left out here, and List_Filials holds whatever is passed. This lets
            // the nesting case put its 300 levels inside an element the reader does not read.
            return d.prolog + "<Report><Service><CodeTemplate>0609517_2012_P</CodeTemplate></Service><Institutions>" +
                   kInstitution + "</Institutions><List_Filials>" + passed + "</List_Filials><Data/></Report>";
        };
        std::string manyAttributes;
        // Twenty attributes, a0="0" through a19="19". Together with ID, the row has 21, well past
        // the 8 named in the expected message.
        for (int i = 0; i < 20; ++i) manyAttributes += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
        struct Case {
            const char* name;
            std::string text;
            std::vector<std::string> message;  // fragments
        };
        // replace(0, prolog size, …) swaps the leading prolog for one with a DOCTYPE. The
        // reference &apos; counts as one character, making OKPO 9 long against 8. The second
        // institution has 2 children against the first's 3. One ID plus 5000 NAMEs is 5001
        // children against 16. 1100×1024 "Ж" in POST is at least 1100 KB in either encoding, above
        // 1024 KB.
        const std::vector<Case> cases = {
            {"entity expansion", doc("<Institution><ID>1</ID><NAME>&f;</NAME></Institution>", "").replace(0, d.prolog.size(), laughs),
             {"DOCTYPE"}},
            {"an external entity", doc("<Institution><ID>1</ID><NAME>&x;</NAME></Institution>", "").replace(0, d.prolog.size(), external),
             {"DOCTYPE"}},
            {"an external document type",
             doc(kInstitution, "").replace(0, d.prolog.size(),
                                           d.prolog + "<!DOCTYPE Report SYSTEM \"http://127.0.0.1:9/x.dtd\">\n"),
             {"DOCTYPE"}},
            {"not XML", "Report", {"не является правильным документом XML: строка 1"}},
            {"empty", "", {"пуст"}},
            {"no Institutions", d.prolog + "<Report><Data/></Report>", {"нет элемента Institutions"}},
            {"no Data", d.prolog + "<Report><Institutions/></Report>", {"нет элемента Data"}},
            {"a name longer than its column", longName(d.prolog),
             {"/Report/Institutions/Institution/NAME", "«" + repeat("Ж", 40) + "…»", "длиннее 255 символов"}},
            {"an OKPO of 9 characters", doc("<Institution><ID>1</ID><OKPO>123456789</OKPO></Institution>", ""),
             {"/Report/Institutions/Institution/OKPO", "«123456789»", "длиннее 8 символов"}},
            {"an apostrophe by its reference", doc("<Institution><ID>1</ID><OKPO>1234&apos;5678</OKPO></Institution>", ""),
             {"/Report/Institutions/Institution/OKPO", "«1234'5678»", "длиннее 8 символов"}},
            {"a non-numeric ID", doc("<Institution><ID>12a</ID></Institution>", ""),
             {"/Report/Institutions/Institution/ID", "«12a»", "целое число"}},
            {"a date that is none", doc("<Institution><ID>1</ID><Data>31.02.2012</Data></Institution>", ""),
             {"/Report/Institutions/Institution/Data", "«31.02.2012»", "дата"}},
            {"a federal file's full name", doc("<Institution><ID>1</ID><NAME_FULL>ГБОУ</NAME_FULL></Institution>", ""),
             {"/Report/Institutions/Institution/NAME_FULL", "«ГБОУ»", "файла филиала нет такого поля"}},
            {"a federal file's digest",
             doc("<Institution><ID>1</ID><Hash>D41D8CD98F00B204E9800998ECF8427E</Hash></Institution>", ""),
             {"/Hash", "«D41D8CD98F00B204E9800998ECF8427E»"}},
            {"an institution with fewer children than the first",
             doc(kInstitution + "<Institution><ID>2</ID><PARENT_ID>0</PARENT_ID></Institution>", ""),
             {"/Report/Institutions/Institution[2]", "2 дочерних элементов", "в первом учреждении 3"}},
            {"an institution with thousands of children",
             doc("<Institution><ID>1</ID>" + repeat("<NAME>Ф</NAME>", 5000) + "</Institution>", ""),
             {"/Report/Institutions/Institution", "в нём 5001 дочерних элементов", "не больше 16"}},
            {"an institution larger than the form writes one",
             doc("<Institution><ID>1</ID><POST>" + repeat("Ж", 1100 * 1024) + "</POST></Institution>", ""),
             {"/Report/Institutions/Institution", "он больше 1024 КБ"}},
            {"no INSTITUTION_ID", doc(kInstitution, sections(kGoodRow, "")),
             {"/Report/Data/Sections", "нет атрибута INSTITUTION_ID"}},
            {"a section without ID", doc(kInstitution, "<Sections INSTITUTION_ID=\"1\"><Section/></Sections>"),
             {"/Report/Data/Sections/Section", "нет атрибута ID"}},
            {"no VO in the second row", doc(kInstitution, sections(kGoodRow + row("", "ID=\"2\" DIC_VAL=\"0\""))),
             {"/Report/Data/Sections/Section/Row[2]", "нет атрибута VO"}},
            {"a non-numeric DIC_VAL", doc(kInstitution, sections(row("", "ID=\"1\" VO=\"1\" DIC_VAL=\"x1\""))),
             {"атрибут /Report/Data/Sections/Section/Row/@DIC_VAL", "«x1»"}},
            {"attributes without a blank between them",
             doc(kInstitution, sections(row("", "ID=\"1\"VO=\"1\" DIC_VAL=\"0\""))),
             {"не является правильным документом XML: строка"}},
            {"more attributes than a document carries", doc(kInstitution, sections(row("", "ID=\"1\"" + manyAttributes))),
             {"у элемента в строке", "больше 8 атрибутов"}},
            {"elements nested deeper than a parser goes", withPassed(repeat("<a>", 300) + repeat("</a>", 300)),
             {"превышает пределы, в которых он читается"}},
            {"a value with a point", doc(kInstitution, sections(row("<Column Field=\"GR3\">1.5</Column>"))),
             {"/Report/Data/Sections/Section/Row/Column", "«1.5»", "запятой"}},
            {"a value that is no number", doc(kInstitution, sections(row("<Column Field=\"GR3\">abc</Column>"))),
             {"/Column", "«abc»"}},
            {"an infinite value", doc(kInstitution, sections(row("<Column Field=\"GR3\">1E999</Column>"))),
             {"/Column", "«1E999»"}},
            {"a column that is not a value column",
             doc(kInstitution, sections(row("<Column Field=\"GR29\">1</Column>"))), {"/Column/@Field", "«GR29»"}},
            {"a key column named as a value", doc(kInstitution, sections(row("<Column Field=\"ID\">1</Column>"))),
             {"/Column/@Field", "«ID»"}},
            {"a column without Field", doc(kInstitution, sections(row("<Column>1</Column>"))),
             {"/Column", "нет атрибута Field"}},
        };
        // Each case is read in the declaration's bytes. "not XML" and "empty" carry no prolog, so
        // conversion leaves their ASCII bytes the same in both encodings.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // d.bytes converts the whole text, prolog included, so the windows-1251 pass hands the
            // reader real single-byte Cyrillic.
            const std::string message = failure(d.bytes(c.text));
            // Every message says which file: the output file, or the document by name.
            EXPECT_THAT(message, AnyOf(HasSubstr("ыходно"), HasSubstr("«dbkmt3f.xml»"))) << message;
            // Each fragment is checked on its own; their order in the message is not checked.
            for (const auto& fragment : c.message) EXPECT_THAT(message, HasSubstr(fragment));
        }
    }
}

// Past its bound a document is refused as it is read, whatever the archive's
// directory says; the writer refuses what its reader would not take.
TEST(OutputReader, RefusesADocumentAboveTheSizeLimitAndTheWriterWritesNone) {
    TempDir dir;
    std::string bytes = document(kInstitution, "");
    // Pads the document with trailing spaces after the root element, to exactly 3 MiB (3,145,728
    // bytes).
    bytes.resize(3 * 1024 * 1024, ' ');
    // The entry is stored in a password-protected archive, as output files are written.
    writeArchiveEntry(dir / "big.zip", "big.xml", bytes, "пароль");
    // A limit of 2 MiB refuses the 3 MiB entry, and the message names the limit in MB.
    EXPECT_THAT([&] { readOutputEntry(dir / "big.zip", "big.xml", "пароль", 2 * 1024 * 1024, ReadMode::BranchFile); },
                ::testing::ThrowsMessage<Failure>(HasSubstr("превышает допустимый предел 2 МБ")));
    // With the limit equal to the entry's size, 3,145,728 bytes against 3,145,728, the same entry
    // reads, so a size equal to the limit is accepted.
    EXPECT_EQ(readOutputEntry(dir / "big.zip", "big.xml", "пароль", 3 * 1024 * 1024, ReadMode::BranchFile)
                  .MemTable_OU_FROM_XML.size(),
              1u);

    TestFolder f(true);
    auto db = f.open();
    addInstitution(db, 9999, 0, "Филиал");
    // Three specialities of generated figures give the head's document enough rows to have a real
    // size.
    datagen::GenOptions o;
    o.specialities = 3;
    datagen::generateData(db, o);
    DocumentOptions options;
    options.kind = OutputKind::Head;
    // Measures the head-kind document under the default limit, which must lie within
    // kMaxBranchDocumentBytes.
    const std::size_t size = buildOutputDocument(db, options).bytes.size();
    EXPECT_LE(size, kMaxBranchDocumentBytes);
    // One byte below the document's real size makes the writer refuse it, naming the file for the
    // head.
    options.maxBytes = size - 1;
    EXPECT_THAT([&] { buildOutputDocument(db, options); },
                ::testing::ThrowsMessage<Failure>(HasSubstr("Файл для головного учреждения получается больше")));
    // With the same one-byte-short limit, the federal kind is refused with its own wording, the
    // output file.
    options.kind = OutputKind::Federal;
    EXPECT_THAT([&] { buildOutputDocument(db, options); },
                ::testing::ThrowsMessage<Failure>(HasSubstr("Выходной файл получается больше")));
}

TEST(OutputReader, MoreChildrenThanTheFirstInstitutionAreIgnored) {
    // The second institution has four children, one more than the first's three, and the fourth is
    // NAME_FULL. As a first institution's child, NAME_FULL is refused in the hostile-file cases.
    // Here it is past the first's count, and the read succeeds.
    const auto t = readOutputDocument(document(
        kInstitution + "<Institution><ID>2</ID><PARENT_ID>0</PARENT_ID><NAME>Б</NAME><NAME_FULL>x</NAME_FULL></Institution>",
        ""));
    ASSERT_EQ(t.MemTable_OU_FROM_XML.size(), 2u);
    // The children within the first's count are still read.
    EXPECT_EQ(t.MemTable_OU_FROM_XML[1].name, "Б");
}

// The head's file and the federal file from generated figures with
// fractions read back to the rows of the database.
class OutputRoundTrip : public ::testing::Test {
protected:
    using Key = std::tuple<int, int, int, int, int>;  // ID, VO, section, row, DIC_VAL

    // The database's rows of the institutions, the columns the file carries.
    static std::map<Key, std::map<int, std::optional<double>>> databaseRows(db::Database& db) {
        // Maps each section to the numbers of its value columns. These are the columns of form 22
        // that the query selects from T_Form_Col, turned into numbers by form::valueColumnNumber.
        std::map<int, std::vector<int>> columns;
        // Only columns of this type are written to the file, so only they are compared.
        auto c = db.prepare("SELECT ID_SECTION, Field FROM T_Form_Col WHERE ID_FORM = 22 AND ID_Type_Col = 2");
        while (c.step()) columns[c.getInt(0)].push_back(form::valueColumnNumber(c.getText(1)));
        std::map<Key, std::map<int, std::optional<double>>> rows;
        // Positions in SELECT * are taken as the key parts in the order of Key. Column 1 of T_DATA
        // is left out of the key.
        auto st = db.prepare("SELECT * FROM T_DATA");
        while (st.step()) {
            auto& values = rows[{st.getInt(0), st.getInt(2), st.getInt(3), st.getInt(4), st.getInt(5)}];
            // Every listed column of the row's section is recorded, even an empty one. The file
            // side must therefore carry the same columns with the same empty values for the maps
            // to be equal.
            for (const int col : columns[st.getInt(3)]) values[col] = st.getOptionalDouble(st.columnIndex("GR" + std::to_string(col)));
        }
        return rows;
    }

    // Rebuilds the same map from what the reader handed on, keyed the same way as databaseRows.
    static std::map<Key, std::map<int, std::optional<double>>> fileRows(const OutputFileTables& t) {
        std::map<Key, std::map<int, std::optional<double>>> rows;
        for (const auto& r : t.MemTable_DATA_FROM_XML) {
            auto& values = rows[{r.id, r.idVo, r.idSection, r.idRow, r.dicVal}];
            for (std::size_t i = 0; i < r.values.size(); ++i)
                if (r.inFile.test(i)) values[static_cast<int>(i) + 3] = r.values[i];
        }
        return rows;
    }

    // Fractions in every kind of place, and an empty value.
    static void addFractions(db::Database& db) {
        // Each value must survive the decimal comma and come back exactly equal, because the maps
        // are compared with ==. These include halves on rows with DIC_VAL other than 0, 1234.5678,
        // 0.1 (not exact in binary), 1e-7, 99999999.99, the 15-digit 123456789012345, and a NULL
        // in GR9.
        db.execScript(
            "UPDATE T_DATA SET GR4 = GR4 + 0.5 WHERE DIC_VAL <> 0;"
            "UPDATE T_DATA SET GR3 = 1234.5678 WHERE ID_SECTION = 18 AND ID_ROW = 1;"
            "UPDATE T_DATA SET GR5 = 0.1, GR6 = 1e-7, GR7 = 99999999.99, GR8 = 123456789012345 "
            "  WHERE ID_SECTION = 7 AND ID_ROW = 2;"
            "UPDATE T_DATA SET GR9 = NULL WHERE ID_SECTION = 7 AND ID_ROW = 3;");
    }
};

TEST_F(OutputRoundTrip, TheFederalFileReadsBackToTheDatabasesRows) {
    TestFolder f;
    auto db = f.open();
    datagen::GenOptions o;
    // Three branches plus the head give the four institutions asserted below.
    o.branches = 3;
    o.specialities = 2;
    datagen::generateData(db, o);
    addFractions(db);
    const auto dir = f.dir / "Outputdata";
    std::filesystem::create_directories(dir);
    // Returns the base name of the written document, from which outputArchivePath gives the
    // archive.
    const std::string base = createOutputXml(db, dir, 1, false, "пароль");
    // AnyOutputFile takes a federal file, which the BranchFile mode refuses.
    const auto t = readOutputArchive(outputArchivePath(dir, base), "пароль", ReadMode::AnyOutputFile);

    EXPECT_TRUE(t.federal);
    ASSERT_EQ(t.MemTable_OU_FROM_XML.size(), 4u);
    // The first institution is the head: the federal file lists it before its branches.
    EXPECT_EQ(t.MemTable_OU_FROM_XML[0].name, "ГБОУ СПО Колледж (образец)");
    EXPECT_EQ(t.MemTable_OU_FROM_XML[0].okpo, "02512345");
    EXPECT_EQ(t.MemTable_OU_FROM_XML[3].name, "Филиал № 3");
    // Every institution's rows and value columns, including the fractions and the NULL, must match
    // the database.
    EXPECT_EQ(fileRows(t), databaseRows(db));
    for (const auto& i : t.MemTable_OU_FROM_XML) {
        // Each institution's Hash is the md5 of the digest text rebuilt from the file's tables.
        // That text must equal getHash computed from the database, so the file and the database
        // agree on the digest.
        EXPECT_EQ(i.hash, md5(digestTextOfFile(t, *i.id))) << *i.id;
        EXPECT_EQ(digestTextOfFile(t, *i.id), getHash(db, *i.id, false)) << *i.id;
    }
    // The strict reader of the merge takes no federal file.
    EXPECT_THAT(failure(readArchiveEntry(outputArchivePath(dir, base), base + ".xml", "пароль", kMaxDocumentBytes)),
                HasSubstr("/Report/Institutions/Institution/Hash"));
}

TEST_F(OutputRoundTrip, TheFileForTheHeadReadsBackToTheDatabasesRows) {
    TestFolder f(true);
    auto db = f.open();
    // The branch name carries a character outside windows-1251, which must survive the round trip.
    addInstitution(db, 9999, 0, "Филиал в г. Торжок 中");
    datagen::GenOptions o;
    o.specialities = 3;
    datagen::generateData(db, o);
    addFractions(db);
    const auto dir = f.dir / "SubmitData";
    std::filesystem::create_directories(dir);
    // The head's file is always named dbkmt3f here, and its archive is dbkmt3f.zip in the same
    // folder.
    EXPECT_EQ(createOutputXmlForFil(db, dir, "пароль"), "dbkmt3f");
    const auto t = readOutputArchive(dir / "dbkmt3f.zip", "пароль");
    // The file for the head is a branch file, not a federal one.
    EXPECT_FALSE(t.federal);
    ASSERT_EQ(t.MemTable_OU_FROM_XML.size(), 1u);
    EXPECT_EQ(t.MemTable_OU_FROM_XML[0].name, "Филиал в г. Торжок 中");
    EXPECT_EQ(t.MemTable_OU_FROM_XML[0].id, 9999);
    EXPECT_EQ(fileRows(t), databaseRows(db));
    // Reading with the wrong password must fail with a Failure.
    EXPECT_THAT([&] { readOutputArchive(dir / "dbkmt3f.zip", "wrong"); }, ::testing::Throws<Failure>());
}


// The document type is looked for before the parser sees a byte of it:
// after blanks, comments and processing instructions, in any encoding a
// document may come in, and across the pieces the stream arrives in.
TEST(OutputReader, ADocumentTypeIsFoundWhereverThePrologHidesIt) {
    const std::string body = "<Report><Institutions>" + kInstitution + "</Institutions><Data/></Report>";
    // Even a harmless internal subset is refused: any DOCTYPE at all is enough.
    const std::string doctype = "<!DOCTYPE Report [<!ENTITY a \"x\">]>";
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The long comment is over 200000 characters, so the DOCTYPE starts far into the stream. Two
    // UTF-16 cases carry a byte order mark, and the little-endian one without a mark and the
    // UTF-32BE one must be recognised from their first bytes alone.
    const std::vector<Case> cases = {
        {"after a comment and a processing instruction",
         "<?xml version=\"1.0\"?>\n<!-- a comment with <!DOCTYPE in it? no: -->\n<?pi data?>\n" + doctype + body},
        {"after a long comment", "<!--" + std::string(200000, '-').replace(0, 1, " ") + " -->" + doctype + body},
        {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + doctype + body},
        {"UTF-16 little-endian with a mark", "\xFF\xFE" + encoded("<?xml version=\"1.0\"?>" + doctype + body, "UTF-16LE")},
        {"UTF-16 big-endian with a mark", "\xFE\xFF" + encoded("<?xml version=\"1.0\"?>" + doctype + body, "UTF-16BE")},
        {"UTF-16 little-endian without a mark", encoded("<?xml version=\"1.0\"?>" + doctype + body, "UTF-16LE")},
        {"UTF-32 big-endian", encoded("<?xml version=\"1.0\"?>" + doctype + body, "UTF-32BE")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gives the same message, whatever encoding or prolog the DOCTYPE hides behind.
        EXPECT_THAT(failure(c.bytes), HasSubstr("содержит объявление типа документа (<!DOCTYPE …>"));
    }
    // Without one, the same document in UTF-16 reads.
    EXPECT_EQ(readOutputDocument("\xFF\xFE" + encoded("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body, "UTF-16LE"))
                  .MemTable_OU_FROM_XML.size(),
              1u);
}

// The stream hands on one institution's rows at a time; a summary of the
// file keeps no rows and refuses an institution whose rows come twice.
TEST(OutputReader, TheStreamHandsOnOneInstitutionAtATime) {
    // Two institutions, then two Sections blocks in document order: 9999 with two rows, then 5
    // with one.
    const std::string doc = document(
        kInstitution + "<Institution><ID>5</ID><PARENT_ID>0</PARENT_ID><NAME>Б</NAME></Institution>",
        sections(kGoodRow + row("", "ID=\"2\" VO=\"1\" DIC_VAL=\"0\"")) +
            sections(kGoodRow, "INSTITUTION_ID=\"5\""));
    std::vector<std::pair<int, std::size_t>> blocks;
    std::size_t institutions = 0;
    OutputDocumentHandler handler;
    // Counts institutions as they are handed on. The InstitutionFromXml is taken by rvalue and
    // dropped.
    handler.institution = [&](InstitutionFromXml&&) { ++institutions; };
    // Receives an institution's ID and its rows as one block. The third argument, a path, is
    // unused here.
    handler.sections = [&](int id, std::vector<DataFromXml>&& rows, const std::string&) {
        blocks.emplace_back(id, rows.size());
    };
    const auto info = readOutputStream(
        [&] {
            // The outer lambda makes a new reader over the whole document each time it is called,
            // because rest is captured by value from doc. A reading started again therefore begins
            // at the first byte. Returning 0 marks the end.
            return [rest = std::string_view(doc)](char* buffer, std::size_t size) mutable {
                // At most 7 bytes a call, so tags, names and two-byte Cyrillic characters are
                // split across calls.
                const std::size_t n = std::min<std::size_t>({size, rest.size(), 7});  // in small pieces
                std::copy_n(rest.data(), n, buffer);
                rest.remove_prefix(n);
                return n;
            };
        },
        ReadMode::BranchFile, "dbkmt3f.xml", handler);
    EXPECT_FALSE(info.federal);
    EXPECT_EQ(institutions, 2u);
    // Blocks arrive in document order, each with the number of rows in it.
    EXPECT_EQ(blocks, (std::vector<std::pair<int, std::size_t>>{{9999, 2}, {5, 1}}));

    TempDir dir;
    // The same institution's Sections appear twice. The summary refuses the second, naming it
    // Sections[2].
    writeArchiveEntry(dir / "twice.zip", "twice.xml",
                      document(kInstitution, sections(kGoodRow) + sections(kGoodRow)), "пароль");
    const TestFolder form;
    // The form shape comes from a test folder's database. The summary checks the document against
    // it.
    const auto shape = FormShape::load(form.open());
    EXPECT_THAT([&] { summarizeOutputArchive(dir / "twice.zip", "пароль", shape); },
                ::testing::ThrowsMessage<Failure>(
                    HasSubstr("/Report/Data/Sections[2]: данные учреждения 9999 записаны в файле второй раз")));
}

// A document the program's own reader gives up on part way (a comment, a
// CDATA section) is read again by libxml2 from its start: what the first
// reading had handed on is not handed on twice, and the rest comes in order.
TEST(OutputReader, ADocumentReadAgainFromItsStartHandsEachPartOnOnce) {
    const std::string prolog = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n";
    const std::string second = "<Institution><ID>5</ID><PARENT_ID>0</PARENT_ID><NAME>B</NAME></Institution>";
    // betweenBlocks goes between the two Sections blocks, and inSecondRow inside the second row,
    // after its GR3 column.
    const auto read = [&](const std::string& betweenBlocks, const std::string& inSecondRow) {
        const std::string doc = document(kInstitution + second,
                                         sections(kGoodRow) + betweenBlocks +
                                             sections(row("<Column Field=\"GR3\">7</Column>" + inSecondRow),
                                                      "INSTITUTION_ID=\"5\""),
                                         prolog);
        std::vector<std::string> handed;
        OutputDocumentHandler handler;
        // Records the order of the handed-on parts as text, so a part handed on twice or out of
        // order shows in the comparison.
        handler.institution = [&](InstitutionFromXml&& i) { handed.push_back("institution " + std::to_string(*i.id)); };
        handler.sections = [&](int id, std::vector<DataFromXml>&& rows, const std::string& where) {
            std::string line = "block " + std::to_string(id) + " " + where;
            // Each row contributes its GR3 value as an integer, or -1 if it is empty.
            for (const auto& r : rows) line += " " + std::to_string(static_cast<int>(r.values[0].value_or(-1)));
            handed.push_back(line);
        };
        readOutputStream(
            [&] {
                return [rest = std::string_view(doc)](char* buffer, std::size_t size) mutable {
                    // Unlike the earlier stream, pieces are as large as the buffer allows.
                    const std::size_t n = std::min(size, rest.size());
                    std::copy_n(rest.data(), n, buffer);
                    rest.remove_prefix(n);
                    return n;
                };
            },
            ReadMode::BranchFile, "dbkmt3f.xml", handler);
        return handed;
    };
    // Both institutions come first, then one line per block: 9999 with the kGoodRow value 5, and 5
    // with 7. The path tells the blocks apart by their 1-based position.
    const std::vector<std::string> expected = {"institution 9999", "institution 5",
                                               "block 9999 /Report/Data/Sections 5",
                                               "block 5 /Report/Data/Sections[2] 7"};
    // The plain document sets the expected order. Each of the three after it adds a comment or a
    // CDATA section, and must give exactly the same four lines.
    EXPECT_EQ(read("", ""), expected);
    EXPECT_EQ(read("<!-- между блоками -->", ""), expected);
    EXPECT_EQ(read("", "<!-- в строке -->"), expected);
    EXPECT_EQ(read("<![CDATA[ ]]>", "<?pi?>"), expected);
}

// read, diff and the merge read a document against the form: what a
// document may make them hold is what the form holds, whatever it claims.
// A row the form lacks is refused before it is kept, an institution's
// rows past what the form has room for as soon as there are that many, a
// document of another form or year, more institutions than are read, and
// an element far larger than the form writes one.
TEST(OutputReader, ReadAgainstTheFormADocumentHoldsNoMoreThanTheFormHolds) {
    TestFolder head;
    auto db = head.open();
    // The shape loaded from the head's database bounds what any of the three readers may take.
    const auto shape = FormShape::load(db);
    TempDir dir;
    for (const Declaration& d : kDeclarations) {
        SCOPED_TRACE(d.name);
        // Writes the document in this declaration's bytes into its own password-protected archive
        // and returns the archive's path.
        const auto archive = [&](const std::string& name, const std::string& doc) {
            writeArchiveEntry(dir / (name + ".zip"), name + ".xml", d.bytes(doc), "пароль");
            return dir / (name + ".zip");
        };
        // Shadows the namespace-level document, so the body calls it as ::document to use this
        // declaration's prolog.
        const auto document = [&](const std::string& institutions, const std::string& data) {
            return ::document(institutions, data, d.prolog);
        };
        std::string tooMany;
        // The loop runs maxRowsPerInstitution + 1 times, one row past the limit. All rows share
        // one key, and the expected refusal is about their number.
        for (std::size_t i = 0; i <= shape.maxRowsPerInstitution(); ++i)
            tooMany += row("", "ID=\"1\" VO=\"1\" DIC_VAL=\"0\"");
        std::string manyInstitutions;
        // kMaxDocumentInstitutions + 1 children of Institutions. They are named I, not
        // Institution, and the refusal still counts them.
        for (std::size_t i = 0; i <= kMaxDocumentInstitutions; ++i) manyInstitutions += "<I/>";
        std::string wideRow;
        // Each column element is 30 bytes, so 5000 of them make a row of 150,000 bytes, past 64 KB
        // (65,536).
        for (int i = 0; i < 5000; ++i) wideRow += "<Column Field=\"GR3\">1</Column>";
        // Service has only a Date, so the form named by CodeTemplate is missing.
        const std::string withoutTemplate = d.prolog + "<Report><Service><Date>15.01.2013</Date></Service><Institutions>" +
                                            kInstitution + "</Institutions><Data>" + sections(kGoodRow) +
                                            "</Data></Report>";
        struct Case {
            const char* name;
            std::filesystem::path archive;
            std::string refusal;
        };
        const std::vector<Case> cases = {
            {"more rows than the form holds", archive("rows", document(kInstitution, sections(tooMany))),
             "/Report/Data/Sections: в нём больше строк, чем форма вмещает у одного учреждения (" +
                 std::to_string(shape.maxRowsPerInstitution()) + ")"},
            {"a key the form lacks",
             archive("key", document(kInstitution, "<Sections INSTITUTION_ID=\"9999\"><Section ID=\"99\">" + kGoodRow +
                                                       "</Section></Sections>")),
             "строка файла (учреждение 9999, раздел 99, форма обучения 1, строка 1, DIC_VAL 0) не соответствует форме: "
             "такого раздела в форме нет"},
            {"another year",
             archive("year",
                     [&] {
                         auto doc = document(kInstitution, sections(kGoodRow));
                         // find locates the code in Service, and 14 is the length of
                         // "0609517_2012_P", so only its year changes.
                         doc.replace(doc.find("0609517_2012_P"), 14, "0609517_2013_P");
                         return doc;
                     }()),
             "документ другой формы или другого года: в нём CodeTemplate «0609517_2013_P»"},
            {"no form named", archive("none", withoutTemplate), "нет элемента Service/CodeTemplate"},
            {"more institutions than are read", archive("institutions", document(manyInstitutions, "")),
             "в файле больше " + std::to_string(kMaxDocumentInstitutions) + " учреждений"},
            {"a row far larger than the form writes one", archive("wide", document(kInstitution, sections(row(wideRow)))),
             "/Report/Data/Sections/Section/Row: он больше 64 КБ"},
        };
        // Works like failure() above, but for any call, so all three readers share one way of
        // reporting.
        const auto thrown = [](const std::function<void()>& read) {
            try {
                read();
            } catch (const Failure& e) {
                return std::string(e.what());
            }
            return std::string("read without an error");
        };
        // Each archive must be refused with the same message by all three readers: the summary,
        // the comparison for institution 9999 and the merge's readBranchFile.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_THAT(thrown([&] { summarizeOutputArchive(c.archive, "пароль", shape); }), HasSubstr(c.refusal));
            EXPECT_THAT(thrown([&] { compareWithOutputArchive(db, 9999, c.archive, "пароль"); }), HasSubstr(c.refusal));
            EXPECT_THAT(thrown([&] { readBranchFile(db, c.archive, "пароль"); }), HasSubstr(c.refusal));
        }
    }
}
