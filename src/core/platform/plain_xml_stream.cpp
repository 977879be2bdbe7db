#include "core/platform/plain_xml_stream.h"

#include "core/platform/utf8_text.h"
#include "core/platform/xml_input.h"

#include <libxml/encoding.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace kmt3 {

namespace {

// How much of the source is asked for at a time, and the most one tag or
// one run of text may take (past it the full parser judges the document).
constexpr std::size_t kChunk = 256 * 1024;
constexpr std::size_t kMaxToken = 4 * 1024 * 1024;
constexpr std::size_t kMaxName = 1000;
// Elements open at once; libxml2 stops at 256.
constexpr std::size_t kMaxDepth = 128;

[[noreturn]] void notPlain() { throw NotPlainXml{}; }

// What a byte may be: a blank, the start of a name, a character of a name.
enum : unsigned char { kBlank = 1, kNameStart = 2, kNameChar = 4 };
constexpr std::array<unsigned char, 256> kByteClass = [] {
    std::array<unsigned char, 256> classes{};
    for (const char c : {' ', '\n', '\r', '\t'}) classes[static_cast<unsigned char>(c)] = kBlank;
    for (int c = 0; c < 256; ++c) {
        const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (start) classes[static_cast<std::size_t>(c)] |= kNameStart | kNameChar;
        if ((c >= '0' && c <= '9') || c == '.' || c == '-') classes[static_cast<std::size_t>(c)] |= kNameChar;
    }
    return classes;
}();

bool isBlank(char c) { return (kByteClass[static_cast<unsigned char>(c)] & kBlank) != 0; }

bool isNameStart(char c) { return (kByteClass[static_cast<unsigned char>(c)] & kNameStart) != 0; }

bool isNameChar(char c) { return (kByteClass[static_cast<unsigned char>(c)] & kNameChar) != 0; }

// The characters of the bytes 0x80-0xFF in UTF-8, as libxml2's converter
// gives them (so that both readers give the same text); empty for a byte
// the code page lacks.
class CodePage {
public:
    CodePage() {
        silenceXmlLibrary();  // the byte the code page lacks is complained of
        xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler("windows-1251");
        if (handler == nullptr) throw std::logic_error("libxml2 has no windows-1251 converter");
        const auto freeBuffer = [](xmlBufferPtr b) { xmlBufferFree(b); };
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            const std::unique_ptr<xmlBuffer, decltype(freeBuffer)> in(xmlBufferCreate(), freeBuffer);
            const std::unique_ptr<xmlBuffer, decltype(freeBuffer)> out(xmlBufferCreate(), freeBuffer);
            if (!in || !out) throw std::bad_alloc();
            const auto c = static_cast<xmlChar>(byte);
            xmlBufferAdd(in.get(), &c, 1);
            if (xmlCharEncInFunc(handler, out.get(), in.get()) > 0 && xmlBufferLength(in.get()) == 0)
                utf8_[static_cast<std::size_t>(byte - 0x80)].assign(
                    reinterpret_cast<const char*>(xmlBufferContent(out.get())),
                    static_cast<std::size_t>(xmlBufferLength(out.get())));
        }
        xmlCharEncCloseFunc(handler);
    }
    const std::string& utf8(unsigned char byte) const { return utf8_[byte - 0x80u]; }

private:
    std::array<std::string, 128> utf8_;
};

const CodePage& codePage() {
    static const CodePage page;
    return page;
}

// Bytes copied as they are: printable ASCII but the markup that needs a
// look ('&', '<', ']').
constexpr std::array<bool, 256> kPlainBytes = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = c != '&' && c != '<' && c != ']';
    return plain;
}();

bool isXmlChar(unsigned long c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// A reference "&…;" at `p` (within [p, end)), its character appended;
// answers where the text goes on.
const char* appendReference(const char* p, const char* end, std::string& out) {
    const char* semicolon = static_cast<const char*>(
        std::memchr(p, ';', static_cast<std::size_t>(std::min<std::ptrdiff_t>(end - p, 12))));
    if (semicolon == nullptr) notPlain();
    const std::string_view name(p + 1, static_cast<std::size_t>(semicolon - p - 1));
    if (name == "lt")
        out += '<';
    else if (name == "gt")
        out += '>';
    else if (name == "amp")
        out += '&';
    else if (name == "quot")
        out += '"';
    else if (name == "apos")
        out += '\'';
    else if (name.size() >= 2 && name[0] == '#') {
        const bool hex = name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty() || digits.size() > (hex ? 6u : 7u)) notPlain();
        unsigned long value = 0;
        for (const char d : digits) {
            int v = -1;
            if (d >= '0' && d <= '9')
                v = d - '0';
            else if (hex && d >= 'a' && d <= 'f')
                v = d - 'a' + 10;
            else if (hex && d >= 'A' && d <= 'F')
                v = d - 'A' + 10;
            if (v < 0) notPlain();
            value = value * (hex ? 16u : 10u) + static_cast<unsigned long>(v);
        }
        if (!isXmlChar(value)) notPlain();
        appendUtf8(out, static_cast<char32_t>(value));
    } else {
        notPlain();
    }
    return semicolon + 1;
}

// What a run of bytes is: an element's text, an attribute's value, or text
// in what is passed by (checked, not kept).
enum class Run { Text, Attribute, Passed };

// Text or an attribute's value, [p, end) whole, in UTF-8 as the parser
// gives it: references replaced, CR LF and a lone CR in text as LF. In an
// attribute a line break or a tab (which the parser folds into spaces) and
// '<' are not taken, nor "]]>" in text, nor a CR with only blanks before it
// in an element's text (libxml2 drops those blanks, as between elements).
void appendText(const char* p, const char* end, std::string& out, Run run) {
    const bool attribute = run == Run::Attribute;
    const CodePage& page = codePage();
    const char* const begin = p;
    while (p < end) {
        const auto c = static_cast<unsigned char>(*p);
        if (kPlainBytes[c]) {
            const char* run = p;
            while (p < end && kPlainBytes[static_cast<unsigned char>(*p)]) ++p;
            out.append(run, static_cast<std::size_t>(p - run));
            continue;
        }
        if (c >= 0x80) {
            const std::string& utf8 = page.utf8(c);
            if (utf8.empty()) notPlain();
            out += utf8;
            ++p;
            continue;
        }
        switch (c) {
        case '&': p = appendReference(p, end, out); continue;
        case ']':
            if (!attribute && end - p >= 3 && p[1] == ']' && p[2] == '>') notPlain();
            out += ']';
            break;
        case '\r':
            if (attribute || (run == Run::Text && std::all_of(begin, p, isBlank))) notPlain();
            if (p + 1 == end || p[1] != '\n') out += '\n';
            break;
        case '\n':
        case '\t':
            if (attribute) notPlain();
            out += static_cast<char>(c);
            break;
        default: notPlain();  // '<' in an attribute, a control character
        }
        ++p;
    }
}

}  // namespace

struct PlainXmlStream::State {
    Source source;
    std::vector<char> bytes;
    std::size_t pos = 0;        // the next byte not taken
    std::size_t size = 0;       // the bytes read into `bytes`
    std::uint64_t dropped = 0;  // bytes taken and let go before bytes[0]
    bool ended = false;

    std::vector<std::string> open;  // the elements open, outermost first
    Node node = Node::Other;
    int depth = 0;
    XmlElement current;   // the current element's name and attributes
    bool empty = false;   // the current element is <X/>
    bool inside = false;  // the current element's content is still to come
    bool expanded = false;  // the current element is in `tree` (its attributes too)
    bool rootSeen = false;
    XmlTree tree;
    XmlElement scratch;
    std::string text;

    const char* at() const { return bytes.data() + pos; }
    const char* end() const { return bytes.data() + size; }
    std::uint64_t offset() const { return dropped + pos; }

    // More of the document after what is there; false at its end.
    bool more() {
        if (ended) return false;
        if (size - pos > kMaxToken) notPlain();
        if (pos > 0) std::memmove(bytes.data(), bytes.data() + pos, size - pos);
        dropped += pos;
        size -= pos;
        pos = 0;
        if (bytes.size() < size + kChunk) bytes.resize(size + kChunk);
        const std::size_t n = source(bytes.data() + size, kChunk);
        size += n;
        ended = n == 0;
        return n > 0;
    }
    // Runs `scan` (which answers false when the bytes there end before
    // what it reads does) until it has what it reads.
    template <typename Scan>
    void need(Scan scan) {
        while (!scan())
            if (!more()) notPlain();
    }

    // Blanks; false at the end of the document.
    bool passBlanks() {
        for (;;) {
            const char* p = at();
            while (p < end() && isBlank(*p)) ++p;
            pos = static_cast<std::size_t>(p - bytes.data());
            if (p < end()) return true;
            if (!more()) return false;
        }
    }
    // A name at `p`; its length, 0 when the bytes end first.
    std::size_t name(const char* p) const {
        if (p == end()) return 0;
        if (!isNameStart(*p)) notPlain();
        const char* q = p + 1;
        while (q < end() && isNameChar(*q)) ++q;
        if (q == end()) return 0;
        if (static_cast<std::size_t>(q - p) > kMaxName) notPlain();
        return static_cast<std::size_t>(q - p);
    }
    // "<name attr="value" …>" or "…/>" at pos, into `element`.
    bool startTag(XmlElement& element, bool& isEmpty) {
        const char* p = at() + 1;
        const std::size_t length = name(p);
        if (length == 0) return false;
        element.name.assign(p, length);
        // The element's pairs are filled again in place, keeping their room.
        auto& attributes = element.attributes;
        std::size_t count = 0;
        p += length;
        for (;;) {
            const char* before = p;
            while (p < end() && isBlank(*p)) ++p;
            if (p == end()) return false;
            if (*p == '>') {
                isEmpty = false;
                ++p;
                break;
            }
            if (*p == '/') {
                if (p + 1 == end()) return false;
                if (p[1] != '>') notPlain();
                isEmpty = true;
                p += 2;
                break;
            }
            if (p == before) notPlain();
            const std::size_t n = name(p);
            if (n == 0) return false;
            const std::string_view attributeName(p, n);
            // xmlns, xml:… and the like: namespaces and the parser's own.
            if (n >= 3 && (p[0] == 'x' || p[0] == 'X') && (p[1] == 'm' || p[1] == 'M') && (p[2] == 'l' || p[2] == 'L'))
                notPlain();
            // More than a document of the program has is for the full
            // parser to refuse, before a quadratic comparison of them.
            if (count == kMaxXmlAttributes) notPlain();
            for (std::size_t i = 0; i < count; ++i)
                if (attributes[i].first == attributeName) notPlain();
            p += n;
            while (p < end() && isBlank(*p)) ++p;
            if (p == end()) return false;
            if (*p != '=') notPlain();
            ++p;
            while (p < end() && isBlank(*p)) ++p;
            if (p == end()) return false;
            if (*p != '"' && *p != '\'') notPlain();
            const char* value = p + 1;
            const auto* close = static_cast<const char*>(
                std::memchr(value, *p, static_cast<std::size_t>(end() - value)));
            if (close == nullptr) return false;
            if (count == attributes.size()) attributes.emplace_back();
            auto& [key, text] = attributes[count++];
            key.assign(attributeName);
            text.clear();
            appendText(value, close, text, Run::Attribute);
            p = close + 1;
        }
        attributes.resize(count);
        pos = static_cast<std::size_t>(p - bytes.data());
        return true;
    }
    // "</name>" at pos, closing the element open last.
    bool endTag() {
        const char* p = at() + 2;
        const std::size_t length = name(p);
        if (length == 0) return false;
        if (open.empty() || std::string_view(p, length) != open.back()) notPlain();
        p += length;
        while (p < end() && isBlank(*p)) ++p;
        if (p == end()) return false;
        if (*p != '>') notPlain();
        pos = static_cast<std::size_t>(p + 1 - bytes.data());
        open.pop_back();
        return true;
    }
    // What the '<' at pos starts: '/' an end tag, a name a start tag.
    char markup() {
        need([&] { return size - pos >= 2; });
        const char c = at()[1];
        if (c == '/') return '/';
        if (!isNameStart(c)) notPlain();  // a comment, CDATA, a declaration, an instruction
        return '<';
    }
    // Text up to the next '<', appended to `out`.
    bool textRun(std::string& out, Run run) {
        const auto* lt = static_cast<const char*>(std::memchr(at(), '<', size - pos));
        if (lt == nullptr) return false;
        appendText(at(), lt, out, run);
        pos = static_cast<std::size_t>(lt - bytes.data());
        return true;
    }
    // Blanks up to the next '<'; other text is not taken where the
    // program writes none.
    void blanksToMarkup() {
        if (!passBlanks()) notPlain();
        if (*at() != '<') notPlain();
    }
    void push(const std::string& name) {
        if (open.size() >= kMaxDepth) notPlain();
        open.push_back(name);
    }
    // The content of the element open last, up to and past its end tag,
    // checked and let go.
    void passContent() {
        const std::size_t depth = open.size() - 1;
        while (open.size() > depth) {
            text.clear();
            need([&] { return textRun(text, Run::Passed); });
            if (markup() == '/') {
                need([&] { return endTag(); });
            } else {
                bool isEmpty = false;
                need([&] { return startTag(scratch, isEmpty); });
                if (!isEmpty) push(scratch.name);
            }
        }
    }
};

PlainXmlStream::PlainXmlStream(Source source) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.source = std::move(source);
    s.bytes.resize(kChunk);
    // <?xml version="1.0" encoding="windows-1251"?>, with a standalone
    // declaration or without; anything else is for the full parser.
    while (s.size < 256 && s.more()) {}
    const std::string_view head(s.bytes.data(), s.size);
    std::size_t i = 0;
    const auto literal = [&](std::string_view text) {
        if (head.substr(i, text.size()) != text) return false;
        i += text.size();
        return true;
    };
    const auto blanks = [&] {
        const std::size_t from = i;
        while (i < head.size() && isBlank(head[i])) ++i;
        return i > from;
    };
    const auto pseudoAttribute = [&](std::string_view name) -> std::string_view {
        if (!blanks() || !literal(name)) notPlain();
        blanks();
        if (!literal("=")) notPlain();
        blanks();
        if (i >= head.size() || (head[i] != '"' && head[i] != '\'')) notPlain();
        const std::size_t close = head.find(head[i], i + 1);
        if (close == std::string_view::npos) notPlain();
        const std::string_view value = head.substr(i + 1, close - i - 1);
        i = close + 1;
        return value;
    };
    if (!literal("<?xml")) notPlain();
    if (pseudoAttribute("version") != "1.0") notPlain();
    if (!equalsNoCase(pseudoAttribute("encoding"), "windows-1251")) notPlain();
    const std::size_t beforeStandalone = i;
    blanks();
    if (head.substr(i, 10) == "standalone") {
        i = beforeStandalone;
        const std::string_view standalone = pseudoAttribute("standalone");
        if (standalone != "yes" && standalone != "no") notPlain();
    }
    blanks();
    if (!literal("?>")) notPlain();
    s.pos = i;
}

PlainXmlStream::~PlainXmlStream() = default;

bool PlainXmlStream::read() {
    State& s = *state_;
    s.inside = false;
    s.expanded = false;
    if (s.rootSeen && s.open.empty()) {
        // After the root: blanks to the end.
        if (s.passBlanks()) notPlain();
        return false;
    }
    s.blanksToMarkup();
    if (s.markup() == '/') {
        if (s.open.empty()) notPlain();
        s.current.name = s.open.back();
        s.need([&] { return s.endTag(); });
        s.node = Node::EndElement;
        s.depth = static_cast<int>(s.open.size());
        s.empty = false;
        return true;
    }
    s.need([&] { return s.startTag(s.current, s.empty); });
    s.node = Node::Element;
    s.depth = static_cast<int>(s.open.size());
    s.rootSeen = true;
    if (!s.empty) {
        s.push(s.current.name);
        s.inside = true;
    }
    return true;
}

bool PlainXmlStream::skip() {
    State& s = *state_;
    if (s.node == Node::Element && s.inside) s.passContent();
    return read();
}

XmlElementStream::Node PlainXmlStream::node() const { return state_->node; }

int PlainXmlStream::depth() const { return state_->depth; }

std::string_view PlainXmlStream::name() const { return state_->current.name; }

std::optional<std::string> PlainXmlStream::attribute(std::string_view attributeName) const {
    const State& s = *state_;
    if (s.node != Node::Element) return std::nullopt;
    const std::string* value = (s.expanded ? s.tree.root() : s.current).attribute(attributeName);
    return value != nullptr ? std::optional<std::string>(*value) : std::nullopt;
}

bool PlainXmlStream::isEmptyElement() const { return state_->empty; }

const XmlTree* PlainXmlStream::expand(std::uint64_t limit) {
    State& s = *state_;
    if (s.node != Node::Element) throw std::logic_error("expand() is for an element");
    if (s.expanded) return &s.tree;
    XmlElement& root = s.tree.start();
    root.name = s.current.name;
    root.attributes.swap(s.current.attributes);
    s.expanded = true;
    if (!s.inside) return &s.tree;
    s.inside = false;
    const std::uint64_t start = s.offset();
    const std::size_t depth = s.open.size() - 1;
    while (s.open.size() > depth) {
        if (s.offset() - start > limit) notPlain();
        s.blanksToMarkup();
        if (s.markup() == '/') {
            s.need([&] { return s.endTag(); });
            continue;
        }
        // A child: its text, and no element inside it.
        XmlElement& child = s.tree.addChild();
        bool isEmpty = false;
        s.need([&] { return s.startTag(child, isEmpty); });
        if (isEmpty) continue;
        s.push(child.name);
        s.need([&] { return s.textRun(child.text, Run::Text); });
        if (s.markup() != '/') notPlain();
        s.need([&] { return s.endTag(); });
    }
    if (s.offset() - start > limit) notPlain();
    return &s.tree;
}

}  // namespace kmt3
