/*
 * Test helpers for looking into output documents. fromCp1251 turns windows-1251 bytes into UTF-8
 * through iconv, so they can be compared with the UTF-8 literals in the tests. XmlDocument parses
 * the bytes once with libxml2 and answers XPath queries over them. It owns its xmlDoc and frees it
 * when destroyed. Each query makes and frees its own XPath context, so queries can run in any
 * order.
 */
#pragma once

// Small databases for the output files and a look into the documents.

#include "core/db/database.h"
#include "fixtures/data_rows.h"
#include "fixtures/test_support.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <iconv.h>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kmt3::test {

// windows-1251 bytes as UTF-8 text.
inline std::string fromCp1251(const std::string& bytes) {
    iconv_t cd = iconv_open("UTF-8", "WINDOWS-1251");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv");
    // Each windows-1251 byte becomes at most three UTF-8 bytes, so size*3 leaves enough room. For
    // 10 Cyrillic bytes the buffer is 46, and the resize below cuts it to the 20 bytes written.
    std::string out(bytes.size() * 3 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    const std::size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
    // The descriptor is closed before the result is checked, so a failed conversion throws without
    // leaving it open.
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1)) throw std::runtime_error("not windows-1251");
    out.resize(out.size() - outLeft);
    return out;
}

// A parsed document and XPath over it.
class XmlDocument {
public:
    explicit XmlDocument(const std::string& bytes)
        : doc_(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOBLANKS)) {
        if (!doc_) throw std::runtime_error("not XML");
    }
    // The text of every node the expression selects (elements: their content).
    std::vector<std::string> all(const std::string& xpath) const {
        std::vector<std::string> out;
        std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> ctx(xmlXPathNewContext(doc_.get()),
                                                                             xmlXPathFreeContext);
        std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> r(
            xmlXPathEvalExpression(BAD_CAST xpath.c_str(), ctx.get()), xmlXPathFreeObject);
        // An expression that fails to compile, or that yields a value other than a node set, gives
        // an empty list rather than an error.
        if (!r || r->nodesetval == nullptr) return out;
        for (int i = 0; i < r->nodesetval->nodeNr; ++i) {
            // For an element this is the joined text of all its descendants. The copy is allocated
            // by libxml2 and freed with xmlFree.
            xmlChar* c = xmlNodeGetContent(r->nodesetval->nodeTab[i]);
            out.emplace_back(c != nullptr ? reinterpret_cast<const char*>(c) : "");
            xmlFree(c);
        }
        return out;
    }
    std::string one(const std::string& xpath) const {
        const auto v = all(xpath);
        // Exactly one match is required. The message carries the expression and the count, e.g.
        // "//Institution/NAME: 0 nodes".
        if (v.size() != 1) throw std::runtime_error(xpath + ": " + std::to_string(v.size()) + " nodes");
        return v.front();
    }
    // Names of the element children of what the expression selects first.
    std::vector<std::string> childNames(const std::string& xpath) const {
        std::vector<std::string> out;
        std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> ctx(xmlXPathNewContext(doc_.get()),
                                                                             xmlXPathFreeContext);
        std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> r(
            xmlXPathEvalExpression(BAD_CAST xpath.c_str(), ctx.get()), xmlXPathFreeObject);
        if (!r || r->nodesetval == nullptr || r->nodesetval->nodeNr == 0) return out;
        for (xmlNode* c = r->nodesetval->nodeTab[0]->children; c != nullptr; c = c->next)
            if (c->type == XML_ELEMENT_NODE) out.emplace_back(reinterpret_cast<const char*>(c->name));
        return out;
    }

private:
    struct Free {
        void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
    };
    std::unique_ptr<xmlDoc, Free> doc_;
};

}  // namespace kmt3::test
