#pragma once

#include "core/platform/failure.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

struct _xmlDoc;
struct _xmlError;
struct _xmlNode;
struct _xmlTextReader;

namespace kmt3 {

// The most an institution list or a branch file may weigh.
inline constexpr std::uintmax_t kMaxInputFileBytes = 100u * 1024u * 1024u;

// The bytes of a file from outside, bounded: only a regular file (not a
// folder, a device or a pipe, which could block or never end) of at most
// `maxBytes` is read. Throws a Failure.
std::string readInputFile(const std::filesystem::path& file, std::uintmax_t maxBytes = kMaxInputFileBytes);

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
// `source` fills a buffer and returns 0 at the end; what it throws ends the
// reading and is thrown again by the call that was reading. Everything else
// that goes wrong throws a Failure with its sentence (no full stop), as
// parseUntrustedXml words it; `name` names the file in them.
class UntrustedXmlStream {
public:
    using Source = std::function<std::size_t(char*, std::size_t)>;

    // Reads the start of the document (enough to tell its encoding).
    UntrustedXmlStream(Source source, const std::string& name);
    ~UntrustedXmlStream();
    UntrustedXmlStream(const UntrustedXmlStream&) = delete;
    UntrustedXmlStream& operator=(const UntrustedXmlStream&) = delete;

    // The reader, to ask about the current node.
    _xmlTextReader* reader() const;
    // The next node; false at the end of the document.
    bool read();
    // Past the current node and what is inside it; false at the end.
    bool skip();
    // The current element parsed whole (the reader keeps it), taking at
    // most `limit` bytes more of the document; null when it would take
    // more, after which the stream reads no further.
    _xmlNode* expand(std::uint64_t limit);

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
