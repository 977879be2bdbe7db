// The program's own reader of plain XML against libxml2's stream reader:
// on the documents the program writes, and on the same documents damaged
// at random, the plain reader reports what libxml2 reports, node for node,
// or gives the document up (to libxml2) before it reports anything else.
// It never takes a document libxml2 refuses.

#include "core/exchange/xml_writer.h"
#include "reader_comparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace kmt3;

namespace {

using fuzz::ReaderComparison;
using fuzz::readBoth;

// A document as the program writes it, with what its texts may hold:
// Cyrillic, characters the code page lacks, markup characters, line breaks
// and tabs in text and in attributes, empty elements.
std::string writtenDocument(std::mt19937& random) {
    // The pool covers empty, blank-padded, multi-line and tabbed texts, markup characters and
    // "]]>", and bytes beyond the windows-1251 code page.
    const std::vector<std::string> texts = {"",
                                            "Колледж «Север» № 1",
                                            "a<b>&c\"d'e",
                                            "строка\nдругая",
                                            "таб\tи\rCR",
                                            "漢字 и €",
                                            "  пробелы  ",
                                            "12,5",
                                            "]]>",
                                            "1E20",
                                            "Ёё Її Ґґ",
                                            "\xF0\x9F\x98\x80"};
    // Each call picks from the pool independently, and the seeded generator makes every run build
    // the same documents.
    const auto text = [&] { return texts[random() % texts.size()]; };
    exchange::XmlWriter w(1 << 20, "too large");
    w.start("Report");
    w.start("Service");
    w.element("CodeTemplate", "0609517_2012_P");
    // Date takes any text from the pool, not a date, so free text appears in every kind of
    // element.
    w.element("Date", text());
    w.end();
    w.start("Institutions");
    for (int i = 0; i < 3; ++i) {
        w.start("Institution");
        w.element("ID", std::to_string(i + 1));
        w.element("NAME", text());
        w.element("NAME_FULL", text());
        w.end();
    }
    w.end();
    w.start("List_Filials");
    w.start("Filial");
    // The random text goes into an attribute and then into content, so escapes of quotes, tabs and
    // line breaks are compared in both places.
    w.attribute("a", text());
    w.text(text());
    w.end();
    w.end();
    w.start("Data");
    for (int i = 0; i < 2; ++i) {
        w.start("Sections");
        w.attribute("INSTITUTION_ID", std::to_string(i + 1));
        w.start("Section");
        w.attribute("ID", "1");
        for (int r = 0; r < 3; ++r) {
            w.start("Row");
            w.attribute("ID", std::to_string(r + 1));
            w.attribute("VO", text());
            // c runs 3, 4 and 5, giving three Column elements per row, with Field values GR3 to
            // GR5.
            for (int c = 3; c < 6; ++c) w.element("Column", "Field", "GR" + std::to_string(c), text());
            w.end();
        }
        w.end();
        w.end();
    }
    // An institution's Sections with an attribute and no children, so an element that is empty
    // apart from its attributes is read as well.
    w.start("Sections");
    w.attribute("INSTITUTION_ID", "3");
    w.end();
    w.end();
    w.end();
    // Every start above is matched by an end in nesting order before finish returns the text.
    return w.finish();
}

// Damage of the kinds a file meets, and of the kinds the plain reader must
// give up on.
const std::vector<std::string> kInserts = {"<!-- c -->",
                                           "<?pi x?>",
                                           "<![CDATA[x]]>",
                                           "<!DOCTYPE Report>",
                                           "&amp;",
                                           "&lt;",
                                           "&#13;",
                                           "&#10;",
                                           "&#x41;",
                                           "&#X41;",
                                           "&#0;",
                                           "&#xD800;",
                                           "&#65",
                                           "&nope;",
                                           "&",
                                           "\r",
                                           "\r\n",
                                           "\t",
                                           "\n",
                                           "]]>",
                                           "]]",
                                           ">",
                                           "<",
                                           "</",
                                           "/>",
                                           "<a>",
                                           "</a>",
                                           "<a/>",
                                           "<x:y/>",
                                           " xmlns=\"u\"",
                                           " a=\"1\"",
                                           " a='2'",
                                           " a=1",
                                           "=",
                                           "\"",
                                           "'",
                                           "\x98",
                                           "\x01",
                                           "\x7F",
                                           "\xC0\xE0",
                                           "\xEF\xBB\xBF",
                                           "<Row ID=\"1\"><Column Field=\"GR3\">1</Column></Row>",
                                           "<b><c/></b>",
                                           "\xA0",
                                           " ",
                                           std::string(1, '\0')};

// Attributes put into a start tag: one the element has, a namespace, bad values.
const std::vector<std::string> kAttributes = {" a=\"1\"",           " ID=\"7\"",  " Field=\"GR3\"",
                                              " xmlns=\"u\"",       " x:y=\"1\"", " a=\"&#0;\"",
                                              " a=\"<\"",           " a=\"\t\"",  " a=\"&#38;&amp;lt;\"",
                                              " b=\"\xC0&#x263A;\""};

// Takes the document by value and returns one damaged copy. random() % 6 chooses the damage: 0 and
// 1 insert a piece, which makes insertion twice as likely as the others; 2 erases, 3 overwrites a
// byte, 4 truncates, and 5 adds an attribute.
std::string damaged(std::string doc, std::mt19937& random) {
    // Picks a position from 0 to doc.size() inclusive, taking the size at the moment it is called,
    // so inserting at the very end is possible.
    const auto at = [&] { return static_cast<std::size_t>(random() % (doc.size() + 1)); };
    switch (random() % 6) {
    case 5: {
        // Into a start tag, after its name.
        std::size_t tag = doc.find('<', at());
        // Leaves the document unchanged when no '<' follows, when '<' is the last byte, or when it
        // opens an end tag or a "<?" instruction.
        if (tag == std::string::npos || tag + 1 >= doc.size() || doc[tag + 1] == '/' || doc[tag + 1] == '?') break;
        // The name ends at the first blank, '/' or '>'. For <Row ID="1"> with " ID=\"7\""
        // inserted, the result is <Row ID="7" ID="1">, a duplicate attribute.
        const std::size_t nameEnd = doc.find_first_of(" />", tag);
        if (nameEnd != std::string::npos) doc.insert(nameEnd, kAttributes[random() % kAttributes.size()]);
        break;
    }
    case 0:
    case 1: doc.insert(at(), kInserts[random() % kInserts.size()]); break;
    case 2: {
        const std::size_t from = at();
        // Removes 1 to 8 bytes; erase stops at the end of the string, so at doc.size() nothing is
        // removed.
        doc.erase(from, random() % 8 + 1);
        break;
    }
    case 3:
        // Any of the 256 byte values, including NUL and bytes that are invalid in UTF-8.
        if (!doc.empty()) doc[random() % doc.size()] = static_cast<char>(random() % 256);
        break;
    // Cuts the document anywhere, from nothing at all to the full length with no change.
    default: doc.resize(at()); break;
    }
    return doc;
}

void expectAgreement(const std::string& doc, std::size_t piece, const std::string& what) {
    SCOPED_TRACE(what);
    // An empty disagreement means the two readers agreed or the plain reader gave up in time.
    EXPECT_EQ(fuzz::disagreement(readBoth(doc, piece)), "");
}

}  // namespace

TEST(PlainXmlStream, TakesTheDocumentsTheProgramWritesAndReportsWhatLibxml2Reports) {
    // Seed 29 fixes the 40 documents from run to run.
    std::mt19937 random(29);
    for (int i = 0; i < 40; ++i) {
        const std::string doc = writtenDocument(random);
        // Each document is read whole in a single 1 << 20 piece and again in 7-byte pieces, so
        // names, entities and multibyte characters are split across piece boundaries.
        for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{7}}) {
            const ReaderComparison r = readBoth(doc, piece);
            SCOPED_TRACE("document " + std::to_string(i) + ", pieces of " + std::to_string(piece));
            // Undamaged documents must all stay with the plain reader, be refused by neither
            // reader, be read to the end, and give the same nodes as libxml2.
            EXPECT_FALSE(r.gaveUp);
            EXPECT_EQ(r.refusal, "");
            EXPECT_TRUE(r.plain.finished);
            EXPECT_EQ(r.plain.nodes, r.full.nodes);
        }
    }
}

TEST(PlainXmlStream, ADamagedDocumentIsReportedAsLibxml2ReportsItOrGivenUp) {
    std::mt19937 random(2912);
    for (int i = 0; i < 3000; ++i) {
        std::string doc = writtenDocument(random);
        // Stacks one to three damages on each document.
        const int damages = static_cast<int>(random() % 3) + 1;
        for (int d = 0; d < damages; ++d) doc = damaged(doc, random);
        // Half the time the document is read whole; otherwise it is read in pieces of 1 to 13
        // bytes.
        expectAgreement(doc, random() % 2 == 0 ? 1 << 20 : random() % 13 + 1, "case " + std::to_string(i));
        // Stops at the first failing case, so one fault does not repeat through 3000 traces.
        if (HasFailure()) break;
    }
}

// Declarations the plain reader takes, and those it leaves to libxml2.
TEST(PlainXmlStream, OnlyTheDeclarationOfWindows1251IsItsOwn) {
    // The body starts with CRLF, so the line break after the declaration is read too.
    const std::string body = "\r\n<Report><Data/></Report>";
    const struct {
        std::string declaration;
        bool plain;
    } cases[] = {
        {R"(<?xml version="1.0" encoding="windows-1251"?>)", true},
        {R"(<?xml version='1.0' encoding='WINDOWS-1251' standalone="yes"?>)", true},
        {R"(<?xml  version = "1.0"  encoding = "Windows-1251" ?>)", true},
        {R"(<?xml version="1.0" encoding="UTF-8"?>)", false},
        {R"(<?xml version="1.0"?>)", false},
        {R"(<?xml version="1.1" encoding="windows-1251"?>)", false},
        {R"(<?xml version="1.0" encoding="windows-1251" standalone="maybe"?>)", false},
        {"\xEF\xBB\xBF"
         R"(<?xml version="1.0" encoding="windows-1251"?>)",
         false},
        {"", false},
    };
    for (const auto& c : cases) {
        const ReaderComparison r = readBoth(c.declaration + body, 1 << 20);
        SCOPED_TRACE(c.declaration);
        // Only windows-1251, in any letter case, with either kind of quote, with extra blanks, or
        // with standalone "yes", stays with the plain reader. UTF-8, a missing encoding, version
        // 1.1, standalone "maybe", a byte-order mark in front, or no declaration at all are given
        // up.
        EXPECT_EQ(!r.gaveUp, c.plain);
        if (!r.gaveUp) {
            // A document the plain reader keeps must give libxml2's nodes exactly.
            EXPECT_EQ(r.plain.nodes, r.full.nodes);
        }
    }
}
