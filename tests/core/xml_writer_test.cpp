// The output document's writer against libxml2's text writer, whose bytes
// the files' readers have always been given: the same calls, the same bytes,
// whatever the texts hold.

#include "core/exchange/xml_writer.h"
#include "core/platform/failure.h"

#include <gtest/gtest.h>
#include <libxml/xmlwriter.h>

#include <random>
#include <string>
#include <vector>

using namespace kmt3;
using exchange::XmlWriter;

namespace {

// libxml2's text writer as the program used it: windows-1251, two spaces a
// level, LF made CR LF as the bytes come.
class LibxmlWriter {
public:
    LibxmlWriter() {
        xmlOutputBufferPtr out = xmlOutputBufferCreateIO(collect, nullptr, this, nullptr);
        writer_ = xmlNewTextWriter(out);
        xmlTextWriterSetIndent(writer_, 1);
        xmlTextWriterSetIndentString(writer_, BAD_CAST "  ");
        xmlTextWriterStartDocument(writer_, "1.0", "windows-1251", nullptr);
    }
    ~LibxmlWriter() {
        if (writer_ != nullptr) xmlFreeTextWriter(writer_);
    }
    void start(const std::string& name) { xmlTextWriterStartElement(writer_, BAD_CAST name.c_str()); }
    void attribute(const std::string& name, const std::string& value) {
        xmlTextWriterWriteAttribute(writer_, BAD_CAST name.c_str(), BAD_CAST value.c_str());
    }
    void text(const std::string& value) {
        if (!value.empty()) xmlTextWriterWriteString(writer_, BAD_CAST value.c_str());
    }
    void end() { xmlTextWriterEndElement(writer_); }
    void element(const std::string& name, const std::string& attributeName, const std::string& attributeValue,
                 const std::string& value) {
        start(name);
        attribute(attributeName, attributeValue);
        text(value);
        end();
    }
    std::string finish() {
        xmlTextWriterEndDocument(writer_);
        xmlFreeTextWriter(writer_);
        writer_ = nullptr;
        return bytes_;
    }

private:
    static int collect(void* context, const char* data, int length) {
        auto* self = static_cast<LibxmlWriter*>(context);
        for (int i = 0; i < length; ++i) {
            if (data[i] == '\n') self->bytes_ += '\r';
            self->bytes_ += data[i];
        }
        return length;
    }
    xmlTextWriterPtr writer_ = nullptr;
    std::string bytes_;
};

// Texts of every kind the document's values take: figures, names in
// Russian, marks XML escapes, line breaks, characters windows-1251 lacks.
const std::vector<std::string> kTexts = {
    "",
    "0",
    "12,5",
    "Колледж «Север» № 7",
    "ЁёЎў Ґґ €",
    "a < b > c & d \" e ' f",
    "строка\r\nвторая\nтретья\rчетвёртая",
    "\tтаб",
    "中文 and \xEF\xBF\xBD",
    "\xF0\x9F\x98\x80 smile",
    "  пробелы  ",
};

template <typename Writer>
void writeDocument(Writer& w, unsigned seed) {
    std::mt19937 random(seed);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    int depth = 0;
    w.start("Report");
    for (int step = 0; step < 60; ++step) {
        switch (pick(4)) {
        case 0:  // an element of text
            w.start("E" + std::to_string(pick(5)));
            if (pick(2) != 0) w.attribute("A", kTexts[pick(kTexts.size())]);
            w.text(kTexts[pick(kTexts.size())]);
            w.end();
            break;
        case 1:  // an element of elements
            w.start("Group");
            if (pick(2) != 0) w.attribute("ID", kTexts[pick(kTexts.size())]);
            ++depth;
            break;
        case 2:  // an element with one attribute, and one with two
            if (pick(2) != 0) {
                w.element("Column", "Field", kTexts[pick(kTexts.size())], kTexts[pick(kTexts.size())]);
            } else {
                w.start("Column");
                w.attribute("Field", kTexts[pick(kTexts.size())]);
                w.attribute("Other", kTexts[pick(kTexts.size())]);
                w.end();
            }
            break;
        default:
            if (depth > 0) {
                w.end();
                --depth;
            }
        }
    }
}

}  // namespace

TEST(XmlWriter, WritesTheBytesOfLibxml2sTextWriter) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        LibxmlWriter reference;
        writeDocument(reference, seed);
        XmlWriter ours(1u << 20, "too large");
        writeDocument(ours, seed);
        ASSERT_EQ(ours.finish(), reference.finish());
    }
}

TEST(XmlWriter, ADocumentPastItsLimitIsRefusedWithItsSentence) {
    XmlWriter w(200, "Файл получается больше 0 МБ.");
    w.start("Report");
    try {
        for (int i = 0; i < 100; ++i) w.element("Value", "1234567890");
        FAIL() << "a document past its limit was written";
    } catch (const Failure& e) {
        EXPECT_EQ(e.kind(), FailureKind::Exchange);
        EXPECT_STREQ(e.what(), "Файл получается больше 0 МБ.");
    }
}
