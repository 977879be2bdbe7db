#pragma once

#include "core/platform/failure.h"
#include "core/platform/xml_stream.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

struct _xmlDoc;
struct _xmlError;

namespace kmt3 {

// The most an institution list or a branch file may weigh.
inline constexpr std::uintmax_t kMaxInputFileBytes = 100u * 1024u * 1024u;

// The bytes of a file from outside, bounded: only a regular file (not a
// folder, a device or a pipe, which could block or never end) of at most
// `maxBytes` is read. Throws a Failure.
std::string readInputFile(const std::filesystem::path& file, std::uintmax_t maxBytes = kMaxInputFileBytes);

// libxml2's own error printing (encoding and I/O complaints on stderr) off:
// the caller hears of a failure through the message instead.
void silenceXmlLibrary();

struct XmlDocumentFree {
    void operator()(_xmlDoc* doc) const;
};
using XmlDocument = std::unique_ptr<_xmlDoc, XmlDocumentFree>;

// An XML document from outside, read safely: nothing is fetched from the
// network, and a document that declares a document type (<!DOCTYPE …>, with
// or without entities, internal or external) is refused as soon as the
// declaration is met, before any entity can be declared or expanded; such
// files are not what the program exchanges, and their entities could take
// all the memory. A document that declares no encoding and is not UTF-8 is
// read as windows-1251. `name` names the file in messages. Throws a Failure
// with the parser's first error (xmlErrorText) and its line.
XmlDocument parseUntrustedXml(const std::string& bytes, const std::string& name);

// An XML document from outside read as a stream (libxml2's text reader), a
// node at a time, with the care of parseUntrustedXml: nothing fetched from
// the network, a document type declaration refused before the parser sees a
// byte of it (so no entity is ever declared), an undeclared encoding that is
// not UTF-8 read as windows-1251, the parser's own error printing silenced.
// What the source throws ends the reading and is thrown again by the call
// that was reading. Everything else that goes wrong throws a Failure with
// its sentence (no full stop), as parseUntrustedXml words it; `name` names
// the file in them.
class UntrustedXmlStream final : public XmlElementStream {
public:
    // Reads the start of the document (enough to tell its encoding).
    UntrustedXmlStream(Source source, const std::string& name);
    ~UntrustedXmlStream() override;
    UntrustedXmlStream(const UntrustedXmlStream&) = delete;
    UntrustedXmlStream& operator=(const UntrustedXmlStream&) = delete;

    bool read() override;
    bool skip() override;
    Node node() const override;
    int depth() const override;
    std::string_view name() const override;
    std::optional<std::string> attribute(std::string_view attributeName) const override;
    bool isEmptyElement() const override;
    const XmlTree* expand(std::uint64_t limit) override;

private:
    [[noreturn]] void fail();
    struct State;
    std::unique_ptr<State> state_;
};

// The XML parser's error (its code, xmlParserErrors) as the user reads it:
// a Russian phrase and the code, "элемент не закрыт: документ оборван или
// повреждён (код 77)". The parser's own text is English and is not shown.
std::string xmlErrorText(int code);

// The parser's error with what it names: the tags, the entity, its line.
struct XmlErrorInfo {
    int code = 0;
    int line = 0;
    int int1 = 0;      // the line an unclosed or mismatched tag opened at
    std::string str1;  // a tag or entity name
    std::string str2;
};
XmlErrorInfo xmlErrorInfo(const _xmlError* error);
// Like xmlErrorText(code), naming the tags or the entity where it helps:
// "закрывающий тег </X> не соответствует открывающему <I> из строки 2 (код 76)".
std::string xmlErrorText(const XmlErrorInfo& error);

}  // namespace kmt3
