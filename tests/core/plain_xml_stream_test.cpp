// The program's own reader of plain XML against libxml2's stream reader:
// on the documents the program writes, and on the same documents damaged
// at random, the plain reader reports what libxml2 reports, node for node,
// or gives the document up (to libxml2) before it reports anything else.
// It never takes a document libxml2 refuses.

#include "core/platform/plain_xml_stream.h"
#include "core/exchange/xml_writer.h"
#include "core/platform/failure.h"
#include "core/platform/xml_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace kmt3;

namespace {

XmlElementStream::Source sourceOf(const std::string& bytes, std::size_t piece) {
    return [rest = std::string_view(bytes), piece](char* buffer, std::size_t size) mutable {
        const std::size_t n = std::min({size, rest.size(), piece});
        std::copy_n(rest.data(), n, buffer);
        rest.remove_prefix(n);
        return n;
    };
}

std::string describe(const XmlElement& e) {
    std::string out = e.name;
    for (const auto& [name, value] : e.attributes) out += " " + name + "=[" + value + "]";
    return out + " {" + e.text + "}";
}

// What a reader reports of a document, walked as the output reader walks
// one: Service, Institution and Row parsed whole, List_Filials passed by.
struct Trace {
    std::vector<std::string> nodes;
    bool finished = false;
};

void walk(XmlElementStream& s, Trace& trace) {
    bool advance = true;
    for (;;) {
        if (advance && !s.read()) break;
        advance = true;
        if (s.node() == XmlElementStream::Node::EndElement) {
            trace.nodes.push_back("/" + std::to_string(s.depth()));
            continue;
        }
        if (s.node() != XmlElementStream::Node::Element) continue;
        std::string line = std::to_string(s.depth()) + " " + std::string(s.name()) + (s.isEmptyElement() ? "/" : "");
        for (const char* a : {"ID", "INSTITUTION_ID", "VO", "Field", "a"})
            if (const auto v = s.attribute(a)) line += std::string(" ") + a + "=[" + *v + "]";
        trace.nodes.push_back(line);
        const std::string_view name = s.name();
        if (name == "Service" || name == "Institution" || name == "Row") {
            const XmlTree* tree = s.expand(64 * 1024);
            if (tree == nullptr) {
                trace.nodes.push_back("too large");
                return;
            }
            trace.nodes.push_back("tree " + describe(tree->root()));
            for (const XmlElement& c : tree->children()) trace.nodes.push_back("  " + describe(c));
        } else if (name != "List_Filials") {
            continue;
        }
        if (!s.skip()) break;
        advance = false;
    }
    trace.finished = true;
}

struct Readings {
    Trace plain, full;
    bool gaveUp = false;
    std::string refusal;  // libxml2's
};

Readings readBoth(const std::string& bytes, std::size_t piece) {
    Readings r;
    try {
        PlainXmlStream plain(sourceOf(bytes, piece));
        walk(plain, r.plain);
    } catch (const NotPlainXml&) {
        r.gaveUp = true;
    }
    try {
        UntrustedXmlStream full(sourceOf(bytes, piece), "test.xml");
        walk(full, r.full);
    } catch (const Failure& e) {
        r.refusal = e.what();
    }
    return r;
}

// A document as the program writes it, with what its texts may hold:
// Cyrillic, characters the code page lacks, markup characters, line breaks
// and tabs in text and in attributes, empty elements.
std::string writtenDocument(std::mt19937& random) {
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
    const auto text = [&] { return texts[random() % texts.size()]; };
    exchange::XmlWriter w(1 << 20, "too large");
    w.start("Report");
    w.start("Service");
    w.element("CodeTemplate", "0609517_2012_P");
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
            for (int c = 3; c < 6; ++c) w.element("Column", "Field", "GR" + std::to_string(c), text());
            w.end();
        }
        w.end();
        w.end();
    }
    w.start("Sections");
    w.attribute("INSTITUTION_ID", "3");
    w.end();
    w.end();
    w.end();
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

std::string damaged(std::string doc, std::mt19937& random) {
    const auto at = [&] { return static_cast<std::size_t>(random() % (doc.size() + 1)); };
    switch (random() % 6) {
    case 5: {
        // Into a start tag, after its name.
        std::size_t tag = doc.find('<', at());
        if (tag == std::string::npos || tag + 1 >= doc.size() || doc[tag + 1] == '/' || doc[tag + 1] == '?') break;
        const std::size_t nameEnd = doc.find_first_of(" />", tag);
        if (nameEnd != std::string::npos) doc.insert(nameEnd, kAttributes[random() % kAttributes.size()]);
        break;
    }
    case 0:
    case 1: doc.insert(at(), kInserts[random() % kInserts.size()]); break;
    case 2: {
        const std::size_t from = at();
        doc.erase(from, random() % 8 + 1);
        break;
    }
    case 3:
        if (!doc.empty()) doc[random() % doc.size()] = static_cast<char>(random() % 256);
        break;
    default: doc.resize(at()); break;
    }
    return doc;
}

void expectAgreement(const std::string& doc, std::size_t piece, const std::string& what) {
    const Readings r = readBoth(doc, piece);
    SCOPED_TRACE(what);
    if (!r.gaveUp) {
        // Taken whole: libxml2 takes it too, and reports the same.
        EXPECT_TRUE(r.refusal.empty()) << "libxml2 refuses what the plain reader took: " << r.refusal;
        EXPECT_EQ(r.plain.nodes, r.full.nodes);
        EXPECT_TRUE(r.plain.finished);
    } else {
        // Given up: what both reported agrees. libxml2 may have stopped
        // first: it parses ahead of the node it reports.
        const std::size_t both = std::min(r.plain.nodes.size(), r.full.nodes.size());
        EXPECT_TRUE(std::equal(r.plain.nodes.begin(), r.plain.nodes.begin() + static_cast<std::ptrdiff_t>(both),
                               r.full.nodes.begin()))
            << "libxml2: " << r.refusal;
    }
}

}  // namespace

TEST(PlainXmlStream, TakesTheDocumentsTheProgramWritesAndReportsWhatLibxml2Reports) {
    std::mt19937 random(29);
    for (int i = 0; i < 40; ++i) {
        const std::string doc = writtenDocument(random);
        for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{7}}) {
            const Readings r = readBoth(doc, piece);
            SCOPED_TRACE("document " + std::to_string(i) + ", pieces of " + std::to_string(piece));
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
        const int damages = static_cast<int>(random() % 3) + 1;
        for (int d = 0; d < damages; ++d) doc = damaged(doc, random);
        expectAgreement(doc, random() % 2 == 0 ? 1 << 20 : random() % 13 + 1, "case " + std::to_string(i));
        if (HasFailure()) break;
    }
}

// Declarations the plain reader takes, and those it leaves to libxml2.
TEST(PlainXmlStream, OnlyTheDeclarationOfWindows1251IsItsOwn) {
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
        const Readings r = readBoth(c.declaration + body, 1 << 20);
        SCOPED_TRACE(c.declaration);
        EXPECT_EQ(!r.gaveUp, c.plain);
        if (!r.gaveUp) {
            EXPECT_EQ(r.plain.nodes, r.full.nodes);
        }
    }
}
