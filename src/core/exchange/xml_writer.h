#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kmt3::exchange {

// The output document's writer: XML in windows-1251 (a character the code
// page lacks becomes a character reference), two spaces an element level,
// CR LF line ends, an element without content closed as <Name/>. Its bytes
// are those of libxml2's text writer set so, which the files' readers have
// always been given. Names are the program's own; texts and attribute
// values are UTF-8 that XML can carry (controls already replaced).
class XmlWriter {
public:
    // A document past `maxBytes` throws a Failure with `tooLarge` as its
    // sentence.
    XmlWriter(std::size_t maxBytes, std::string tooLarge);
    // A part of a document written aside, its elements `level` levels deep,
    // put in place with `finishWith`.
    static XmlWriter fragment(std::size_t maxBytes, std::string tooLarge, std::size_t level);

    void start(std::string_view name);
    // An attribute of the element just started.
    void attribute(std::string_view name, std::string_view value);
    // Text in the current element; an empty one writes nothing.
    void text(std::string_view value);
    void end();
    // An element with text; an empty text gives an empty element.
    void element(std::string_view name, std::string_view value);
    // The same with one attribute, as most of a document's elements are.
    void element(std::string_view name, std::string_view attribute, std::string_view attributeValue,
                 std::string_view value);

    // Room for a document of about `bytes`, so that it is not moved as it grows.
    void reserve(std::size_t bytes) { bytes_.reserve(std::min(bytes, maxBytes_)); }

    std::size_t size() const { return bytes_.size(); }

    // The document's bytes, a finished fragment the content of the current
    // element and every element ended; the fragment's room is taken over,
    // so a large one is not copied into new memory.
    std::string finishWith(std::string fragment);

    // The document's bytes, every element ended.
    std::string finish();

private:
    struct Open {
        std::string name;
        bool children = false;
        bool text = false;
    };
    void closeStartTag();
    void beginContent();
    void indent(std::size_t level);
    void checkSize() const;

    std::size_t level_ = 0;  // of the outermost element
    std::size_t maxBytes_;
    std::string tooLarge_;
    std::string bytes_;
    std::vector<Open> open_;
    bool startTagOpen_ = false;
};

}  // namespace kmt3::exchange
