/*
 * Feeds one byte string to the program's plain XML reader and to the libxml2 stream, both through
 * the same piecewise source, and then names where their reports disagree. Each reader is walked
 * the same way into its own ReaderTrace. readBoth runs the plain reader first and treats
 * NotPlainXml as giving up. It then runs the full reader from byte 0 and keeps any Failure's text
 * as its refusal. disagreement judges the pair only afterwards, so it needs both traces and the
 * three flags that readBoth fills.
 */
#include "reader_comparison.h"

#include "core/platform/failure.h"
#include "core/platform/plain_xml_stream.h"
#include "core/platform/xml_input.h"

#include <algorithm>

namespace kmt3::fuzz {

namespace {

// Each call copies at most `piece` bytes, and never more than the buffer holds, so a reader sees
// the document cut at arbitrary points; with piece 3, "<a/>" comes as "<a/", then ">", then 0,
// which ends the input. Each source keeps its own view, so both readers start at the first byte;
// the bytes must outlive the source.
XmlElementStream::Source sourceOf(std::string_view bytes, std::size_t piece) {
    return [rest = bytes, piece](char* buffer, std::size_t size) mutable {
        const std::size_t n = std::min({size, rest.size(), piece});
        std::copy_n(rest.data(), n, buffer);
        rest.remove_prefix(n);
        return n;
    };
}

// Name, every attribute as name=[value], then the text in braces, so a difference in any of them
// shows in the trace.
std::string describe(const XmlElement& e) {
    std::string out = e.name;
    for (const auto& [name, value] : e.attributes) out += " " + name + "=[" + value + "]";
    return out + " {" + e.text + "}";
}

// `advance` is false right after skip(), which has already moved the stream onto the next node;
// reading again there would lose that node. Only end elements and elements are recorded, and
// attributes only from the fixed list below.
void walk(XmlElementStream& s, ReaderTrace& trace) {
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
        for (const char* a : {"ID", "INSTITUTION_ID", "VO", "DIC_VAL", "Field", "a"})
            if (const auto v = s.attribute(a)) line += std::string(" ") + a + "=[" + *v + "]";
        trace.nodes.push_back(line);
        const std::string_view name = s.name();
        if (name == "Service" || name == "Institution" || name == "Row") {
            // The three containers are expanded whole within 64 KiB; a refused expansion records
            // "too large" and returns without setting `finished`.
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
        // A false from skip() ends the walk just as the end of input does, and `finished` is still
        // set.
        if (!s.skip()) break;
        advance = false;
    }
    trace.finished = true;
}

}  // namespace

// Only NotPlainXml is caught around the plain reader; it leaves r.plain holding what was traced
// before it gave up, and any other exception leaves readBoth.
ReaderComparison readBoth(std::string_view bytes, std::size_t piece) {
    ReaderComparison r;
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

std::string disagreement(const ReaderComparison& r) {
    // Shows up to three nodes from `from` on, as context for the place where the traces part.
    const auto listed = [](const std::vector<std::string>& nodes, std::size_t from) {
        std::string out;
        for (std::size_t i = from; i < nodes.size() && i < from + 3; ++i) out += "\n    " + nodes[i];
        return out;
    };
    // Where the two reports part, as far as both go.
    const std::size_t both = std::min(r.plain.nodes.size(), r.full.nodes.size());
    // The comparison covers only the shared length; `at` equals `both` when one trace is a prefix
    // of the other.
    const auto parted = std::mismatch(r.plain.nodes.begin(), r.plain.nodes.begin() + static_cast<std::ptrdiff_t>(both),
                                      r.full.nodes.begin());
    const auto at = static_cast<std::size_t>(parted.first - r.plain.nodes.begin());
    const std::string reports = "\n  the plain reader:" + listed(r.plain.nodes, at) +
                                "\n  libxml2:" + listed(r.full.nodes, at);
    if (r.gaveUp) {
        // libxml2 may have stopped first: it parses ahead of the node it reports.
        if (at < both)
            return "before the plain reader gave up, the reports differ at node " + std::to_string(at) + reports;
        // After a give-up, an agreeing shared prefix is enough; libxml2's refusal and the plain
        // reader's end are not judged.
        return {};
    }
    // Refusal is checked before the end and the equality, so a refused document reports the
    // refusal itself.
    if (!r.refusal.empty()) return "the plain reader took a document libxml2 refuses: " + r.refusal;
    if (!r.plain.finished) return "the plain reader stopped before the end of a document it took";
    if (r.plain.nodes != r.full.nodes) return "the reports differ at node " + std::to_string(at) + reports;
    return {};
}

}  // namespace kmt3::fuzz
