#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

struct _xmlDoc;
struct _xmlError;

namespace kmt3 {

// A file from outside the program that cannot be read as it should: the
// message names the file and says what is wrong with it.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The most an institution list or a branch file may weigh.
inline constexpr std::uintmax_t kMaxInputFileBytes = 100u * 1024u * 1024u;

// The bytes of a file from outside, bounded: only a regular file (not a
// folder, a device or a pipe, which could block or never end) of at most
// `maxBytes` is read. Throws InputError.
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
// read as windows-1251. `name` names the file in messages. Throws InputError
// with the parser's first error (xmlErrorText) and its line.
XmlDocument parseUntrustedXml(const std::string& bytes, const std::string& name);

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
