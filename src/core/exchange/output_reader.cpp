#include "core/exchange/output_reader.h"

#include "core/platform/xml_input.h"

#include "core/exchange/archive.h"
#include "core/exchange/exchange_error.h"
#include "core/form/fields.h"
#include "core/platform/date_text.h"
#include "core/platform/paths.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <strings.h>
#include <tuple>

namespace kmt3::exchange {

namespace {

enum class Kind { Integer, Text, Date };

struct Field {
    std::string_view name;
    Kind kind;
    std::size_t size;  // characters, for text
    std::optional<int> InstitutionFromXml::*integer;
    std::optional<std::string> InstitutionFromXml::*text;
};

using I = InstitutionFromXml;
// The fields of `MemTable_OU_FROM_XML`: the branch file's institution columns.
constexpr std::array<Field, 14> kBranchFields = {{
    {"ID", Kind::Integer, 0, &I::id, nullptr},
    {"PARENT_ID", Kind::Integer, 0, &I::parentId, nullptr},
    {"NAME", Kind::Text, 255, nullptr, &I::name},
    {"OKPO", Kind::Text, 8, nullptr, &I::okpo},
    {"TER", Kind::Text, 5, nullptr, &I::ter},
    {"OKIN", Kind::Text, 2, nullptr, &I::okin},
    {"POST", Kind::Text, 255, nullptr, &I::post},
    {"Leader_Fio", Kind::Text, 100, nullptr, &I::leaderFio},
    {"Leader_Tel", Kind::Text, 100, nullptr, &I::leaderTel},
    {"Responsible_Position", Kind::Text, 100, nullptr, &I::responsiblePosition},
    {"Responsible_Fio", Kind::Text, 50, nullptr, &I::responsibleFio},
    {"Responsible_Tel", Kind::Text, 50, nullptr, &I::responsibleTel},
    {"Data", Kind::Date, 0, nullptr, &I::data},
    {"TYPE_OU", Kind::Integer, 0, &I::typeOu, nullptr},
}};
// What the file for the federal body has besides.
constexpr std::array<Field, 2> kFederalFields = {{
    {"NAME_FULL", Kind::Text, 65536, nullptr, &I::nameFull},
    {"Hash", Kind::Text, 32, nullptr, &I::hash},
}};

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

const Field* findField(std::string_view name, ReadMode mode) {
    for (const Field& f : kBranchFields)
        if (sameName(f.name, name)) return &f;
    if (mode == ReadMode::AnyOutputFile)
        for (const Field& f : kFederalFields)
            if (sameName(f.name, name)) return &f;
    return nullptr;
}

std::size_t characters(std::string_view utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The start of a value for a message: at most 40 characters.
std::string valueStart(std::string_view text) {
    std::size_t bytes = 0, chars = 0;
    while (bytes < text.size() && chars < 40) {
        ++bytes;
        while (bytes < text.size() && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) ++bytes;
        ++chars;
    }
    return std::string(text.substr(0, bytes)) + (bytes < text.size() ? "…" : "");
}

std::string nodePath(const xmlNode* node) {
    xmlChar* path = xmlGetNodePath(node);
    std::string text = path != nullptr ? reinterpret_cast<const char*>(path) : "?";
    xmlFree(path);
    return text;
}

[[noreturn]] void fail(const xmlNode* node, const std::string& problem) {
    throw ExchangeError("Ошибка чтения выходного файла: элемент " + nodePath(node) + ": " + problem + ".");
}

[[noreturn]] void failValue(const xmlNode* node, std::string_view attribute, std::string_view value,
                            const std::string& problem) {
    std::string where = nodePath(node);
    if (!attribute.empty()) where += "/@" + std::string(attribute);
    throw ExchangeError("Ошибка чтения выходного файла: " + std::string(attribute.empty() ? "элемент " : "атрибут ") +
                        where + ", значение «" + valueStart(value) + "»: " + problem + ".");
}

std::vector<xmlNode*> elementChildren(xmlNode* node) {
    std::vector<xmlNode*> children;
    for (xmlNode* c = node->children; c != nullptr; c = c->next)
        if (c->type == XML_ELEMENT_NODE) children.push_back(c);
    return children;
}

xmlNode* childNamed(xmlNode* node, std::string_view name) {
    for (xmlNode* c = node->children; c != nullptr; c = c->next)
        if (c->type == XML_ELEMENT_NODE && reinterpret_cast<const char*>(c->name) == name) return c;
    return nullptr;
}

std::string textOf(const xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

std::optional<int> toInteger(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A value as the form writes it: a comma before the decimals, an exponent
// after an "E" ("12", "12,5", "1E20", "1,5E-5").
std::optional<double> toValue(std::string_view text) {
    if (text.empty() || text.find('.') != std::string_view::npos) return std::nullopt;
    std::string s(text);
    std::replace(s.begin(), s.end(), ',', '.');
    if (s.front() == '+') s.erase(0, 1);
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

int integerAttribute(xmlNode* node, const char* name) {
    xmlChar* raw = xmlGetProp(node, BAD_CAST name);
    if (raw == nullptr) fail(node, std::string("нет атрибута ") + name);
    const std::string text = reinterpret_cast<const char*>(raw);
    xmlFree(raw);
    const auto value = toInteger(text);
    if (!value) failValue(node, name, text, "ожидается целое число");
    return *value;
}

// Outside input read the one safe way: no document type (its entities could
// take all the memory), nothing fetched, the parser's first error.
XmlDocument parse(std::string_view bytes, const std::string& name) {
    try {
        return parseUntrustedXml(std::string(bytes), name);
    } catch (const InputError& e) {
        throw ExchangeError(e.what());
    }
}

void readInstitutions(xmlNode* institutions, ReadMode mode, std::vector<InstitutionFromXml>& table) {
    const auto list = elementChildren(institutions);
    if (list.empty()) return;
    const std::size_t k = elementChildren(list.front()).size();
    for (xmlNode* inst : list) {
        const auto children = elementChildren(inst);
        if (children.size() < k)
            fail(inst, "в нём " + std::to_string(children.size()) + " дочерних элементов, а в первом учреждении " +
                           std::to_string(k));
        InstitutionFromXml record;
        for (std::size_t j = 0; j < k; ++j) {
            xmlNode* child = children[j];
            const std::string text = textOf(child);
            if (text.empty()) continue;
            const Field* field = findField(reinterpret_cast<const char*>(child->name), mode);
            if (field == nullptr)
                failValue(child, {}, text,
                          mode == ReadMode::BranchFile ? "в таблице учреждений файла филиала нет такого поля"
                                                       : "у учреждения нет такого поля");
            switch (field->kind) {
            case Kind::Integer: {
                const auto value = toInteger(text);
                if (!value) failValue(child, {}, text, "ожидается целое число");
                record.*(field->integer) = *value;
                break;
            }
            case Kind::Date: {
                auto stored = parseDateText(text);
                if (!stored) failValue(child, {}, text, "ожидается дата");
                record.*(field->text) = std::move(*stored);
                break;
            }
            case Kind::Text:
                if (characters(text) > field->size)
                    failValue(child, {}, text, "значение длиннее " + std::to_string(field->size) + " символов");
                record.*(field->text) = text;
                break;
            }
        }
        table.push_back(std::move(record));
    }
}

void readData(xmlNode* data, std::vector<DataFromXml>& table) {
    for (xmlNode* sections : elementChildren(data)) {
        const int institution = integerAttribute(sections, "INSTITUTION_ID");
        for (xmlNode* section : elementChildren(sections)) {
            const int sectionId = integerAttribute(section, "ID");
            for (xmlNode* row : elementChildren(section)) {
                DataFromXml record;
                record.id = institution;
                record.idSection = sectionId;
                record.idRow = integerAttribute(row, "ID");
                record.idVo = integerAttribute(row, "VO");
                record.dicVal = integerAttribute(row, "DIC_VAL");
                for (xmlNode* column : elementChildren(row)) {
                    xmlChar* raw = xmlGetProp(column, BAD_CAST "Field");
                    if (raw == nullptr) fail(column, "нет атрибута Field");
                    const std::string field = reinterpret_cast<const char*>(raw);
                    xmlFree(raw);
                    const int number = form::valueColumnNumber(field);
                    if (number < 0) failValue(column, "Field", field, "нет такой графы данных (GR3 … GR28)");
                    const auto index = static_cast<std::size_t>(number - form::kFirstValueColumn);
                    const std::string text = textOf(column);
                    record.inFile.set(index);
                    if (text.empty()) {
                        record.values[index].reset();
                        continue;
                    }
                    const auto value = toValue(text);
                    if (!value) failValue(column, {}, text, "ожидается число с запятой перед дробной частью");
                    record.values[index] = *value;
                }
                table.push_back(record);
            }
        }
    }
}

bool endsWithXml(const std::string& name) {
    return name.size() >= 4 && sameName(std::string_view(name).substr(name.size() - 4), ".xml");
}

}  // namespace

OutputFileTables readOutputDocument(std::string_view bytes, ReadMode mode, const std::string& name) {
    if (bytes.size() > kMaxDocumentBytes)
        throw ExchangeError("Размер выходного файла превышает допустимый предел " +
                            std::to_string(kMaxDocumentBytes / (1024 * 1024)) + " МБ.");
    const auto doc = parse(bytes, name);
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (root == nullptr) throw ExchangeError("Выходной файл не содержит корневого элемента.");
    xmlNode* institutions = childNamed(root, "Institutions");
    if (institutions == nullptr) fail(root, "нет элемента Institutions");
    xmlNode* data = childNamed(root, "Data");
    if (data == nullptr) fail(root, "нет элемента Data");

    OutputFileTables tables;
    tables.federal = childNamed(root, "List_Filials") != nullptr;
    readInstitutions(institutions, mode, tables.MemTable_OU_FROM_XML);
    readData(data, tables.MemTable_DATA_FROM_XML);
    return tables;
}

std::string outputEntryName(const std::filesystem::path& archive) {
    const auto names = archiveEntryNames(archive);
    const std::string own = toUtf8(archive.stem()) + ".xml";
    for (const auto& n : names)
        if (sameName(n, own)) return n;
    std::vector<std::string> xml;
    std::copy_if(names.begin(), names.end(), std::back_inserter(xml), endsWithXml);
    if (xml.size() == 1) return xml.front();
    throw ExchangeError("В архиве " + toUtf8(archive) + " не найден выходной файл " + own + ".");
}

OutputFileTables readOutputArchive(const std::filesystem::path& archive, const std::string& password, ReadMode mode) {
    const std::string entry = outputEntryName(archive);
    return readOutputDocument(readArchiveEntry(archive, entry, password, kMaxDocumentBytes), mode, entry);
}

std::string digestTextOfFile(const OutputFileTables& tables, int institutionId) {
    std::vector<const DataFromXml*> rows;
    for (const auto& r : tables.MemTable_DATA_FROM_XML)
        if (r.id == institutionId) rows.push_back(&r);
    std::stable_sort(rows.begin(), rows.end(), [](const DataFromXml* a, const DataFromXml* b) {
        return std::tie(a->idVo, a->idSection, a->idRow, a->dicVal) < std::tie(b->idVo, b->idSection, b->idRow, b->dicVal);
    });
    std::string text;
    for (const DataFromXml* r : rows) {
        RowValues values = r->values;
        for (std::size_t i = 0; i < values.size(); ++i)
            if (!r->inFile.test(i)) values[i] = 0.0;
        if (rowSumPositive(values)) appendDigestRow(text, r->idVo, r->idSection, values);
    }
    return text;
}

std::optional<bool> hashMatchesFile(const OutputFileTables& tables, const InstitutionFromXml& institution) {
    if (!institution.hash || institution.hash->empty() || !institution.id) return std::nullopt;
    return md5(digestTextOfFile(tables, *institution.id)) == *institution.hash;
}

}  // namespace kmt3::exchange
