#pragma once

#include "core/platform/xml_stream.h"

#include <memory>

namespace kmt3 {

// Thrown by PlainXmlStream at anything outside the plain XML it reads: the
// document is then read again from its start by the full parser
// (UntrustedXmlStream), which says what is wrong, if anything is.
struct NotPlainXml {};

// The documents the program writes, read at the speed of reading their
// bytes: XML declared as windows-1251, elements with attributes and text,
// the five named character references and numeric ones. What it reports is
// what UntrustedXmlStream reports of the same document (names and texts in
// UTF-8, line ends in text as LF). It takes only what it is sure is well
// formed: a comment, a processing instruction, CDATA, a document type, a
// namespace, a name or a byte beyond ASCII names and the code page, text
// where the program writes none, an element deeper than an expanded
// element's children or larger than its limit, more than kMaxXmlAttributes
// attributes, a document cut short: all
// throw NotPlainXml, never a verdict on the document. A source that throws
// ends the reading with what it threw.
class PlainXmlStream final : public XmlElementStream {
public:
    // Reads the declaration; NotPlainXml when it is not the plain one.
    explicit PlainXmlStream(Source source);
    ~PlainXmlStream() override;
    PlainXmlStream(const PlainXmlStream&) = delete;
    PlainXmlStream& operator=(const PlainXmlStream&) = delete;

    bool read() override;
    bool skip() override;
    Node node() const override;
    int depth() const override;
    std::string_view name() const override;
    std::optional<std::string> attribute(std::string_view attributeName) const override;
    bool isEmptyElement() const override;
    const XmlTree* expand(std::uint64_t limit) override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kmt3
