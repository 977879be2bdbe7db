#pragma once

// The program's own reader of plain XML (PlainXmlStream) against libxml2's
// stream reader (UntrustedXmlStream), fed the same bytes. The plain reader
// may give a document up (to libxml2, which then reads it from its start);
// what it reports before then, and the whole of what it takes, must be what
// libxml2 reports of the same bytes, and it never takes a document libxml2
// refuses.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kmt3::fuzz {

// What a reader reports of a document, walked as the output reader walks
// one: each element's depth, name and attributes, Service, Institution and
// Row parsed whole (with their children's texts), List_Filials passed by.
struct ReaderTrace {
    std::vector<std::string> nodes;
    bool finished = false;  // walked to the end of the document
};

struct ReaderComparison {
    ReaderTrace plain, full;
    bool gaveUp = false;  // the plain reader gave the document up
    std::string refusal;  // libxml2's, empty when it read the document through
};

// Both readers on the bytes, handed to them in pieces of `piece` bytes.
ReaderComparison readBoth(std::string_view bytes, std::size_t piece);

// What the two readings disagree on; empty when they agree.
std::string disagreement(const ReaderComparison& readings);

}  // namespace kmt3::fuzz
