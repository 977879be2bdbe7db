/*
 * Loads institution records from an XML file into T_INSTITUTION. parse reads the whole file into
 * libxml2, retrying as windows-1251 when the first parse fails and the file declares no encoding.
 * importInstitutionFromXml treats each element child of the root as one record and each element
 * child of a record as a field, matched to a column by name in any case. Each record becomes one
 * INSERT of only the fields that had text, each value converted by its column's kind. All records
 * share one transaction, committed only after the last insert succeeds.
 */
#include "core/db/institution_import.h"

#include "core/db/db_error.h"
#include "core/db/transaction.h"
#include "core/platform/date_text.h"
#include "core/platform/paths.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>
#include <strings.h>
#include <vector>

namespace kmt3::db {

namespace fs = std::filesystem;

namespace {

enum class Kind { Integer, Text, Date };
struct Column {
    std::string_view name;
    Kind kind;
};
// Only names from this list ever reach the SQL text built in insertInstitution.
constexpr std::array<Column, 15> kColumns = {{
    {"ID", Kind::Integer},
    {"PARENT_ID", Kind::Integer},
    {"NAME", Kind::Text},
    {"NAME_FULL", Kind::Text},
    {"OKPO", Kind::Text},
    {"TER", Kind::Text},
    {"OKIN", Kind::Text},
    {"POST", Kind::Text},
    {"Leader_Fio", Kind::Text},
    {"Leader_Tel", Kind::Text},
    {"Responsible_Position", Kind::Text},
    {"Responsible_Fio", Kind::Text},
    {"Responsible_Tel", Kind::Text},
    {"Data", Kind::Date},
    {"TYPE_OU", Kind::Integer},
}};

const Column* findColumn(std::string_view name) {
    for (const auto& c : kColumns)
        if (c.name.size() == name.size() && strncasecmp(c.name.data(), name.data(), name.size()) == 0) return &c;
    return nullptr;
}

struct XmlDocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using XmlDoc = std::unique_ptr<xmlDoc, XmlDocFree>;

std::string lastXmlError() {
    const xmlError* e = xmlGetLastError();
    if (e == nullptr || e->message == nullptr) return "неизвестная ошибка";
    std::string m = e->message;
    while (!m.empty() && (m.back() == '\n' || m.back() == '\r')) m.pop_back();
    return m + " (строка " + std::to_string(e->line) + ")";
}

// Parses the file as it declares itself; a file without a declaration that is
// not valid UTF-8 is read as windows-1251, the code page such lists come in.
XmlDoc parse(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw DbError("Не удалось открыть файл " + toUtf8(file));
    std::ostringstream s;
    s << in.rdbuf();
    const std::string bytes = s.str();
    // NONET forbids fetching anything over the network, NOBLANKS drops whitespace-only text nodes,
    // and NOERROR and NOWARNING silence printing, so errors are read through xmlGetLastError
    // instead.
    const int options = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    // The reset keeps an error left by an earlier parse from being reported for this file.
    xmlResetLastError();
    XmlDoc doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, options));
    if (!doc) {
        // The first attempt's error is kept because the retry overwrites the last error, and it is
        // the one reported.
        const std::string firstError = lastXmlError();
        // "encoding" is looked for only between "<?xml" at byte 0 and the first "?>", so a file
        // with a byte-order mark before its declaration counts as undeclared.
        const bool declaresEncoding = bytes.compare(0, 5, "<?xml") == 0 &&
                                      bytes.substr(0, bytes.find("?>")).find("encoding") != std::string::npos;
        if (!declaresEncoding) {
            xmlResetLastError();
            doc.reset(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, "windows-1251", options));
        }
        if (!doc) throw DbError("Файл " + toUtf8(file.filename()) + " не является документом XML: " + firstError);
    }
    return doc;
}

std::string elementText(xmlNode* node) {
    // xmlNodeGetContent joins the text of all descendants; it is freed with xmlFree once copied.
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    const auto first = text.find_first_not_of(" \t\r\n");
    // Text of only spaces, tabs, CR and LF becomes empty, which the caller treats as no value.
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::int64_t toInteger(const std::string& text, std::string_view column) {
    std::int64_t value = 0;
    const auto* end = text.data() + text.size();
    // The whole text must be consumed: "-5" is taken, but "+5", " 5", "5a" and numbers beyond
    // int64 are refused.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end)
        throw DbError("Значение «" + text + "» не подходит для поля " + std::string(column) + ": ожидается целое число");
    return value;
}

struct Assignment {
    const Column* column;
    std::string text;
};

// Placeholders are numbered ?1, ?2, … in the order of values, and binding uses the same order. A
// record with no fields inserts DEFAULT VALUES.
void insertInstitution(Database& db, const std::vector<Assignment>& values) {
    std::string columns, markers;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            columns += ", ";
            markers += ", ";
        }
        columns += values[i].column->name;  // our own column names only
        markers += "?" + std::to_string(i + 1);
    }
    const std::string sql = values.empty() ? "INSERT INTO T_INSTITUTION DEFAULT VALUES"
                                           : "INSERT INTO T_INSTITUTION (" + columns + ") VALUES (" + markers + ")";
    Statement st = db.prepare(sql);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int index = static_cast<int>(i + 1);
        const auto& v = values[i];
        switch (v.column->kind) {
        case Kind::Integer: st.bind(index, toInteger(v.text, v.column->name)); break;
        case Kind::Text: st.bind(index, v.text); break;
        case Kind::Date: {
            const auto stored = parseDateText(v.text);
            // parseDateText returns no value for text it does not take as a date, and the whole
            // import then stops.
            if (!stored)
                throw DbError("Значение «" + v.text + "» не подходит для поля Data: ожидается дата");
            st.bind(index, *stored);
            break;
        }
        }
    }
    try {
        st.exec();
    } catch (const DbError& e) {
        // The table name is put in front of the message, and the engine code is kept.
        throw DbError(std::string("T_INSTITUTION: ") + e.what(), e.code());
    }
}

}  // namespace

bool importInstitutionFromXml(Database& db, const fs::path& file) {
    std::error_code ec;
    // A missing file returns false and changes nothing; a file that is there but fails throws.
    if (!fs::exists(file, ec)) return false;
    const XmlDoc doc = parse(file);
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (root == nullptr) throw DbError("Файл " + toUtf8(file.filename()) + " не содержит корневого элемента");

    // The transaction starts after parsing, so a file that is not XML touches no table; an insert
    // that throws leaves tx uncommitted.
    Transaction tx(db);
    for (xmlNode* inst = root->children; inst != nullptr; inst = inst->next) {
        if (inst->type != XML_ELEMENT_NODE) continue;
        std::vector<Assignment> values;
        for (xmlNode* field = inst->children; field != nullptr; field = field->next) {
            if (field->type != XML_ELEMENT_NODE) continue;
            const std::string_view name = reinterpret_cast<const char*>(field->name);
            // Elements named exactly "okogu" are passed over; that name has no column.
            if (name == "okogu") continue;
            std::string text = elementText(field);
            // A field without text is left out, so its column takes the table's default.
            if (text.empty()) continue;
            const Column* column = findColumn(name);
            // An element name that is no column stops the whole import, records already inserted
            // included.
            if (column == nullptr)
                throw DbError("В таблице T_INSTITUTION нет поля «" + std::string(name) + "»");
            // A column named twice takes its last value.
            auto same = std::find_if(values.begin(), values.end(), [&](const Assignment& a) { return a.column == column; });
            if (same != values.end())
                same->text = std::move(text);
            else
                values.push_back({column, std::move(text)});
        }
        insertInstitution(db, values);
    }
    tx.commit();
    return true;
}

}  // namespace kmt3::db
