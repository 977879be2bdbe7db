#include "core/exchange/xml_writer.h"

#include "core/platform/failure.h"

#include <libxml/encoding.h>
#include <libxml/tree.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

namespace kmt3::exchange {

namespace {

bool isAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Text that goes out as it is: printable ASCII without a mark XML escapes,
// as figures and the form's names are.
bool isPlain(std::string_view text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x80 || c == '<' || c == '>' || c == '&' || c == '"') return false;
    }
    return true;
}

// UTF-8 text in windows-1251: the conversion libxml2's output takes, a
// character the code page lacks written as a character reference.
void appendWindows1251(std::string& out, std::string_view utf8) {
    if (isAscii(utf8)) {
        out += utf8;
        return;
    }
    static xmlCharEncodingHandlerPtr const handler = xmlFindCharEncodingHandler("windows-1251");
    if (handler == nullptr) throw std::logic_error("libxml2 has no windows-1251 converter");
    const auto freeBuffer = [](xmlBufferPtr b) { xmlBufferFree(b); };
    const std::unique_ptr<xmlBuffer, decltype(freeBuffer)> in(xmlBufferCreateSize(utf8.size() + 1), freeBuffer);
    const std::unique_ptr<xmlBuffer, decltype(freeBuffer)> converted(xmlBufferCreateSize(utf8.size() + 64),
                                                                     freeBuffer);
    if (!in || !converted ||
        xmlBufferAdd(in.get(), reinterpret_cast<const xmlChar*>(utf8.data()), static_cast<int>(utf8.size())) != 0)
        throw std::bad_alloc();
    while (xmlBufferLength(in.get()) > 0) {
        const int before = xmlBufferLength(in.get());
        // Text that is not UTF-8 (what reaches here has been made so) stops
        // the document as libxml2's writer stopped it.
        if (xmlCharEncOutFunc(handler, converted.get(), in.get()) < 0 && xmlBufferLength(in.get()) == before)
            throw Failure(FailureKind::Exchange, "Ошибка формирования XML-документа выходного файла.");
    }
    out.append(reinterpret_cast<const char*>(xmlBufferContent(converted.get())),
               static_cast<std::size_t>(xmlBufferLength(converted.get())));
}

// Text content, or an attribute's value, marked up as XML wants it: a CR
// as a reference, so that it survives a reader's line-end handling; in an
// attribute the line feed and the tab too, which a reader would fold into
// spaces; in text a line feed is a line end, CR LF.
void appendEscaped(std::string& out, std::string_view text, bool attribute) {
    if (isPlain(text)) {
        out += text;
        return;
    }
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '&': escaped += "&amp;"; break;
        case '"': escaped += "&quot;"; break;
        case '\r': escaped += "&#13;"; break;
        case '\n': escaped += attribute ? "&#10;" : "\r\n"; break;
        case '\t': escaped += attribute ? "&#9;" : "\t"; break;
        default: escaped += c;
        }
    }
    appendWindows1251(out, escaped);
}

}  // namespace

XmlWriter::XmlWriter(std::size_t maxBytes, std::string tooLarge)
    : maxBytes_(maxBytes), tooLarge_(std::move(tooLarge)) {
    bytes_ = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n";
}

XmlWriter XmlWriter::fragment(std::size_t maxBytes, std::string tooLarge, std::size_t level) {
    XmlWriter w(maxBytes, std::move(tooLarge));
    w.bytes_.clear();
    w.level_ = level;
    return w;
}

void XmlWriter::closeStartTag() {
    if (!startTagOpen_) return;
    bytes_ += '>';
    startTagOpen_ = false;
}

void XmlWriter::indent(std::size_t level) {
    static constexpr std::string_view kSpaces = "                                ";
    for (std::size_t n = 2 * level; n > 0;) {
        const std::size_t now = std::min(n, kSpaces.size());
        bytes_.append(kSpaces.data(), now);
        n -= now;
    }
}

void XmlWriter::checkSize() const {
    if (bytes_.size() > maxBytes_) throw Failure(FailureKind::Exchange, tooLarge_);
}

// The current element takes elements: its start tag ends its line.
void XmlWriter::beginContent() {
    if (open_.empty()) return;
    if (open_.back().text) throw std::logic_error("an element inside an element of text");
    if (!open_.back().children) {
        closeStartTag();
        bytes_ += "\r\n";
        open_.back().children = true;
    }
}

void XmlWriter::start(std::string_view name) {
    beginContent();
    indent(level_ + open_.size());
    bytes_ += '<';
    bytes_ += name;
    open_.push_back({std::string(name)});
    startTagOpen_ = true;
}

void XmlWriter::attribute(std::string_view name, std::string_view value) {
    if (!startTagOpen_) throw std::logic_error("an attribute after the element's content");
    bytes_ += ' ';
    bytes_ += name;
    bytes_ += "=\"";
    appendEscaped(bytes_, value, true);
    bytes_ += '"';
}

void XmlWriter::text(std::string_view value) {
    if (value.empty()) return;
    if (open_.empty() || open_.back().children) throw std::logic_error("text outside an element of text");
    closeStartTag();
    appendEscaped(bytes_, value, false);
    open_.back().text = true;
}

void XmlWriter::end() {
    if (open_.empty()) throw std::logic_error("no element to end");
    if (startTagOpen_) {
        bytes_ += "/>";
        startTagOpen_ = false;
    } else {
        if (open_.back().children) indent(level_ + open_.size() - 1);
        bytes_ += "</";
        bytes_ += open_.back().name;
        bytes_ += '>';
    }
    bytes_ += "\r\n";
    open_.pop_back();
    checkSize();
}

void XmlWriter::element(std::string_view name, std::string_view value) {
    start(name);
    text(value);
    end();
}

std::string XmlWriter::finishWith(std::string fragment) {
    if (!fragment.empty()) {
        beginContent();
        fragment.insert(0, bytes_);
        bytes_ = std::move(fragment);
        checkSize();
    }
    return finish();
}

void XmlWriter::element(std::string_view name, std::string_view attribute, std::string_view attributeValue,
                        std::string_view value) {
    // start, attribute, text and end in one go, without keeping the name.
    beginContent();
    indent(level_ + open_.size());
    bytes_ += '<';
    bytes_ += name;
    bytes_ += ' ';
    bytes_ += attribute;
    bytes_ += "=\"";
    appendEscaped(bytes_, attributeValue, true);
    bytes_ += '"';
    if (value.empty()) {
        bytes_ += "/>\r\n";
    } else {
        bytes_ += '>';
        appendEscaped(bytes_, value, false);
        bytes_ += "</";
        bytes_ += name;
        bytes_ += ">\r\n";
    }
    checkSize();
}

std::string XmlWriter::finish() {
    while (!open_.empty()) end();
    checkSize();
    return std::move(bytes_);
}

}  // namespace kmt3::exchange
