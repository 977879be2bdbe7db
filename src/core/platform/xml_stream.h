#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kmt3 {

// The most attributes an element of a document from outside may carry. The
// documents the program reads carry at most three (a Row's ID, VO and
// DIC_VAL); a parser compares each attribute of an element with every
// other, so an element of many thousands of them would hold a reading up
// for minutes. Both readers refuse more before they read them.
inline constexpr std::size_t kMaxXmlAttributes = 8;

// An element of a document from outside: its name, its attributes and its
// text (all the text inside it, its descendants' included).
struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;

    // The value of the first attribute of that name; null when it has none.
    const std::string* attribute(std::string_view attributeName) const {
        for (const auto& [n, value] : attributes)
            if (n == attributeName) return &value;
        return nullptr;
    }
};

// An element parsed whole: the element (its text left empty) and its child
// elements in order. It is filled again by each parsing, keeping the room
// it took, so that reading row after row allocates nothing.
class XmlTree {
public:
    const XmlElement& root() const { return root_; }
    std::span<const XmlElement> children() const { return {children_.data(), count_}; }

    // Starts again with `root` (its attributes as addChild leaves them) and
    // no children.
    XmlElement& start() {
        root_.text.clear();
        count_ = 0;
        return root_;
    }
    // A new last child, without text; its attributes are what the parser
    // sets (a slot's last ones, for it to fill again in place).
    XmlElement& addChild() {
        if (count_ == children_.size()) children_.emplace_back();
        XmlElement& child = children_[count_++];
        child.name.clear();
        child.text.clear();
        return child;
    }

private:
    XmlElement root_;
    std::vector<XmlElement> children_;
    std::size_t count_ = 0;
};

// A document from outside read a node at a time: the start and the end of
// each element, as libxml2's text reader reports them (the root at depth
// 0; an empty element, <X/>, has no end). Text between elements is not
// reported.
class XmlElementStream {
public:
    // Fills a buffer and returns how many bytes it put there, 0 at the end.
    using Source = std::function<std::size_t(char*, std::size_t)>;
    enum class Node { Element, EndElement, Other };

    virtual ~XmlElementStream() = default;

    // The next node; false at the end of the document.
    virtual bool read() = 0;
    // Past the current node and what is inside it, to the next; false at
    // the end.
    virtual bool skip() = 0;
    virtual Node node() const = 0;
    virtual int depth() const = 0;
    // The current element's name as the document writes it.
    virtual std::string_view name() const = 0;
    // An attribute of the current element.
    virtual std::optional<std::string> attribute(std::string_view attributeName) const = 0;
    // The current element is written <X/>.
    virtual bool isEmptyElement() const = 0;
    // The current element parsed whole, taking at most `limit` bytes more
    // of the document; null when it would take more, after which the
    // stream reads no further. What follows is skip().
    virtual const XmlTree* expand(std::uint64_t limit) = 0;
};

}  // namespace kmt3
