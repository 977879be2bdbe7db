#include "core/exchange/output_reader.h"

#include "core/platform/xml_input.h"

#include "core/db/institution_columns.h"
#include "core/exchange/archive.h"
#include "core/exchange/exchange_error.h"
#include "core/exchange/form_shape.h"
#include "core/form/fields.h"
#include "core/platform/date_text.h"
#include "core/platform/paths.h"
#include "core/platform/utf8_text.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <tuple>

namespace kmt3::exchange {

namespace {

using db::ColumnKind;

// A field of an `Institution`: what it holds and where it goes.
struct Field {
    db::InstitutionColumn column;
    std::optional<int> InstitutionFromXml::*integer;
    std::optional<std::string> InstitutionFromXml::*text;
};

using I = InstitutionFromXml;
constexpr Field integerField(std::string_view column, std::optional<int> I::*member) {
    return {db::institutionColumn(column), member, nullptr};
}
constexpr Field textField(std::string_view column, std::optional<std::string> I::*member) {
    return {db::institutionColumn(column), nullptr, member};
}
// The fields of `MemTable_OU_FROM_XML`: the branch file's institution columns.
constexpr std::array<Field, 14> kBranchFields = {{
    integerField("ID", &I::id),
    integerField("PARENT_ID", &I::parentId),
    textField("NAME", &I::name),
    textField("OKPO", &I::okpo),
    textField("TER", &I::ter),
    textField("OKIN", &I::okin),
    textField("POST", &I::post),
    textField("Leader_Fio", &I::leaderFio),
    textField("Leader_Tel", &I::leaderTel),
    textField("Responsible_Position", &I::responsiblePosition),
    textField("Responsible_Fio", &I::responsibleFio),
    textField("Responsible_Tel", &I::responsibleTel),
    textField("Data", &I::data),
    integerField("TYPE_OU", &I::typeOu),
}};
// What the file for the federal body has besides: the full name, and the
// digest of the institution's rows, which is no column of the table.
constexpr std::array<Field, 2> kFederalFields = {{
    textField("NAME_FULL", &I::nameFull),
    {{"Hash", ColumnKind::Text, 32}, nullptr, &I::hash},
}};

const Field* findField(std::string_view name, ReadMode mode) {
    for (const Field& f : kBranchFields)
        if (equalsNoCase(f.column.name, name)) return &f;
    if (mode == ReadMode::AnyOutputFile)
        for (const Field& f : kFederalFields)
            if (equalsNoCase(f.column.name, name)) return &f;
    return nullptr;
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

struct XmlTextFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};
using XmlText = std::unique_ptr<xmlChar, XmlTextFree>;

// Where an element is, as "/Report/Institutions/Institution[2]/NAME": an
// element among others of its name carries its position.
std::string childSegment(const xmlNode* node) {
    const std::string name = reinterpret_cast<const char*>(node->name);
    int before = 0;
    bool others = false;
    for (const xmlNode* s = node->prev; s != nullptr; s = s->prev)
        if (s->type == XML_ELEMENT_NODE && reinterpret_cast<const char*>(s->name) == name) ++before;
    for (const xmlNode* s = node->next; s != nullptr && !others; s = s->next)
        others = s->type == XML_ELEMENT_NODE && reinterpret_cast<const char*>(s->name) == name;
    return before > 0 || others ? name + "[" + std::to_string(before + 1) + "]" : name;
}

[[noreturn]] void fail(const std::string& where, const std::string& problem) {
    throw ExchangeError("Ошибка чтения выходного файла: элемент " + where + ": " + problem + ".");
}

[[noreturn]] void failValue(const std::string& where, std::string_view attribute, std::string_view value,
                            const std::string& problem) {
    throw ExchangeError("Ошибка чтения выходного файла: " + std::string(attribute.empty() ? "элемент " : "атрибут ") +
                        where + (attribute.empty() ? "" : "/@" + std::string(attribute)) + ", значение «" +
                        valueStart(value) + "»: " + problem + ".");
}

std::vector<xmlNode*> elementChildren(xmlNode* node) {
    std::vector<xmlNode*> children;
    for (xmlNode* c = node->children; c != nullptr; c = c->next)
        if (c->type == XML_ELEMENT_NODE) children.push_back(c);
    return children;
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

int integer(const std::string& where, const char* name, const xmlChar* raw) {
    if (raw == nullptr) fail(where, std::string("нет атрибута ") + name);
    const std::string text = reinterpret_cast<const char*>(raw);
    const auto value = toInteger(text);
    if (!value) failValue(where, name, text, "ожидается целое число");
    return *value;
}

int integerAttribute(xmlNode* node, const std::string& where, const char* name) {
    xmlChar* raw = xmlGetProp(node, BAD_CAST name);
    const XmlText owned(raw);
    return integer(where, name, raw);
}

// One `Institution`: its first k children by position, each set into the
// field named like it.
InstitutionFromXml readInstitution(xmlNode* inst, const std::string& where, ReadMode mode, std::size_t k) {
    const auto children = elementChildren(inst);
    if (children.size() < k)
        fail(where, "в нём " + std::to_string(children.size()) + " дочерних элементов, а в первом учреждении " +
                        std::to_string(k));
    InstitutionFromXml record;
    for (std::size_t j = 0; j < k; ++j) {
        xmlNode* child = children[j];
        const std::string text = textOf(child);
        if (text.empty()) continue;
        const std::string at = where + "/" + childSegment(child);
        const Field* field = findField(reinterpret_cast<const char*>(child->name), mode);
        if (field == nullptr)
            failValue(at, {}, text,
                      mode == ReadMode::BranchFile ? "в таблице учреждений файла филиала нет такого поля"
                                                   : "у учреждения нет такого поля");
        switch (field->column.kind) {
        case ColumnKind::Integer: {
            const auto value = toInteger(text);
            if (!value) failValue(at, {}, text, "ожидается целое число");
            record.*(field->integer) = *value;
            break;
        }
        case ColumnKind::Date: {
            auto stored = parseDateText(text);
            if (!stored) failValue(at, {}, text, "ожидается дата");
            record.*(field->text) = std::move(*stored);
            break;
        }
        case ColumnKind::Text:
            if (characterCount(text) > field->column.maxChars)
                failValue(at, {}, text, "значение длиннее " + std::to_string(field->column.maxChars) + " символов");
            record.*(field->text) = text;
            break;
        }
    }
    return record;
}

// One `Row`: its keys and a value per `Column`.
DataFromXml readRow(xmlNode* row, const std::string& where, int institution, int sectionId) {
    DataFromXml record;
    record.id = institution;
    record.idSection = sectionId;
    record.idRow = integerAttribute(row, where, "ID");
    record.idVo = integerAttribute(row, where, "VO");
    record.dicVal = integerAttribute(row, where, "DIC_VAL");
    for (xmlNode* column : elementChildren(row)) {
        const std::string at = where + "/" + childSegment(column);
        xmlChar* raw = xmlGetProp(column, BAD_CAST "Field");
        if (raw == nullptr) fail(at, "нет атрибута Field");
        const std::string field = reinterpret_cast<const char*>(raw);
        xmlFree(raw);
        const int number = form::valueColumnNumber(field);
        if (number < 0) failValue(at, "Field", field, "нет такой графы данных (GR3 … GR28)");
        const auto index = static_cast<std::size_t>(number - form::kFirstValueColumn);
        const std::string text = textOf(column);
        record.inFile.set(index);
        if (text.empty()) {
            record.values[index].reset();
            continue;
        }
        const auto value = toValue(text);
        if (!value) failValue(at, {}, text, "ожидается число с запятой перед дробной частью");
        record.values[index] = *value;
    }
    return record;
}

bool endsWithXml(const std::string& name) {
    return name.size() >= 4 && equalsNoCase(std::string_view(name).substr(name.size() - 4), ".xml");
}

// --- The document as a stream -------------------------------------------

// Before the root element only the XML declaration, comments, processing
// instructions and blanks may stand; a declaration "<!…" there is a
// document type. Read as bytes of an ASCII-compatible text (a document in
// UTF-16 or UTF-32 is looked at through its ASCII characters); what is
// looked at is let go as soon as it is passed.
class PrologScan {
public:
    enum class Verdict { NeedMore, Doctype, Done };

    Verdict feed(std::string_view bytes, bool atEnd) {
        if (verdict_ != Verdict::NeedMore) return verdict_;
        for (const char c : bytes) {
            if (width_ == 0) {
                head_ += c;
                if (head_.size() == 4) startWith(head_);
                continue;
            }
            take(c);
        }
        if (width_ == 0 && atEnd) startWith(head_);
        if (width_ != 0) verdict_ = judge(atEnd);
        return verdict_;
    }
    long doctypeLine() const { return line_; }

private:
    void startWith(const std::string& head) {
        const auto b = [&](std::size_t i) { return i < head.size() ? static_cast<unsigned char>(head[i]) : 0x100u; };
        if ((b(0) == 0xFF && b(1) == 0xFE && b(2) == 0 && b(3) == 0) || (b(0) == 0 && b(1) == 0 && b(2) == 0xFE && b(3) == 0xFF)) {
            width_ = 4, skip_ = 4, offset_ = b(0) == 0xFF ? 0 : 3;
        } else if ((b(0) == '<' && b(1) == 0 && b(2) == 0 && b(3) == 0) || (b(0) == 0 && b(1) == 0 && b(2) == 0 && b(3) == '<')) {
            width_ = 4, offset_ = b(0) == '<' ? 0 : 3;
        } else if ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF)) {
            width_ = 2, skip_ = 2, offset_ = b(0) == 0xFF ? 0 : 1;
        } else if ((b(0) == '<' && b(1) == 0) || (b(0) == 0 && b(1) == '<')) {
            width_ = 2, offset_ = b(0) == '<' ? 0 : 1;
        } else {
            width_ = 1, skip_ = b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF ? 3 : 0;
        }
        for (const char c : head) take(c);
    }
    // One byte of the document: the characters as ASCII, anything else as
    // 0x80.
    void take(char c) {
        if (skip_ > 0) {
            --skip_;
            return;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (width_ == 1) {
            text_ += c;
        } else {
            if (inUnit_ == 0) unit_ = 0;
            if (inUnit_ == offset_) {
                if (unit_ == 0) unit_ = byte < 0x80 ? byte : 0x80;
            } else if (byte != 0) {
                unit_ = 0x80;
            }
            if (++inUnit_ == width_) {
                text_ += static_cast<char>(unit_ == 0 ? 0x80 : unit_);
                inUnit_ = 0;
            }
        }
    }
    // Passes what is complete: blanks, comments, processing instructions.
    Verdict judge(bool atEnd) {
        for (;;) {
            std::size_t pos = 0;
            while (pos < text_.size() && (text_[pos] == ' ' || text_[pos] == '\t' || text_[pos] == '\r' || text_[pos] == '\n'))
                ++pos;
            consume(pos);
            if (text_.size() < 4) return atEnd ? Verdict::Done : Verdict::NeedMore;
            const std::string_view rest = text_;
            std::string_view close;
            if (rest.substr(0, 4) == "<!--")
                close = "-->";
            else if (rest.substr(0, 2) == "<?")
                close = "?>";
            else if (rest.substr(0, 2) == "<!") {
                line_ = lines_ + 1;
                return Verdict::Doctype;
            } else
                return Verdict::Done;
            const auto end = rest.find(close, std::max<std::size_t>(2, searchFrom_));
            if (end == std::string_view::npos) {
                searchFrom_ = rest.size() >= close.size() ? rest.size() - close.size() + 1 : 0;
                return atEnd ? Verdict::Done : Verdict::NeedMore;
            }
            searchFrom_ = 0;
            consume(end + close.size());
        }
    }
    void consume(std::size_t n) {
        lines_ += std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(n), '\n');
        text_.erase(0, n);
    }

    Verdict verdict_ = Verdict::NeedMore;
    std::string head_;
    std::string text_;  // looked at, not yet passed
    std::size_t width_ = 0, skip_ = 0, offset_ = 0, inUnit_ = 0, searchFrom_ = 0;
    unsigned unit_ = 0;
    long lines_ = 0;
    long line_ = 0;
};

// The bytes of the document for the reader: from a source, counted, with
// the prolog looked at before the parser sees it.
struct Input {
    std::function<std::size_t(char*, std::size_t)> source;
    std::string first;  // read ahead to tell the encoding
    std::size_t firstAt = 0;
    bool ended = false;
    PrologScan prolog;
    bool doctype = false;
    std::exception_ptr error;  // what the source threw
    // Bytes handed to the parser, and while an element is parsed whole the
    // most it may take (0: no bound): past it the parser gets no more.
    std::uint64_t total = 0;
    std::uint64_t budgetEnd = 0;
    bool overBudget = false;
};

int readInput(void* context, char* buffer, int length) {
    auto* in = static_cast<Input*>(context);
    if (in->doctype || in->error || in->overBudget) return -1;
    if (in->budgetEnd != 0 && in->total >= in->budgetEnd) {
        in->overBudget = true;
        return -1;
    }
    try {
        std::size_t n = 0;
        if (in->firstAt < in->first.size()) {
            n = std::min(in->first.size() - in->firstAt, static_cast<std::size_t>(length));
            std::copy_n(in->first.data() + in->firstAt, n, buffer);
            in->firstAt += n;
        } else if (!in->ended) {
            n = in->source(buffer, static_cast<std::size_t>(length));
            in->ended = n == 0;
        }
        if (in->prolog.feed(std::string_view(buffer, n), n == 0) == PrologScan::Verdict::Doctype) {
            // Not a byte of it reaches the parser.
            in->doctype = true;
            return -1;
        }
        in->total += n;
        return static_cast<int>(n);
    } catch (...) {
        in->error = std::current_exception();
        return -1;
    }
}

int closeInput(void*) { return 0; }

struct FirstError {
    XmlErrorInfo info;
    bool set = false;
};

#if LIBXML_VERSION >= 21200
void recordError(void* context, const xmlError* error) {
#else
void recordError(void* context, xmlErrorPtr error) {
#endif
    auto* first = static_cast<FirstError*>(context);
    if (first->set || error == nullptr || error->level < XML_ERR_ERROR) return;
    first->set = true;
    first->info = xmlErrorInfo(error);
}

bool declaresEncoding(const std::string& bytes) {
    if (bytes.compare(0, 5, "<?xml") != 0) return false;
    return bytes.substr(0, bytes.find("?>")).find("encoding") != std::string::npos;
}

bool hasByteOrderMark(const std::string& bytes) {
    return bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 || bytes.compare(0, 2, "\xFF\xFE") == 0 ||
           bytes.compare(0, 2, "\xFE\xFF") == 0;
}

// Whether the bytes are UTF-8, a sequence cut at their end aside.
bool utf8Start(std::string bytes) {
    std::size_t cut = bytes.size();
    for (std::size_t back = 0; back < 4 && cut > 0; ++back) {
        const auto c = static_cast<unsigned char>(bytes[cut - 1]);
        if ((c & 0xC0) == 0x80) {
            --cut;
            continue;
        }
        if (c >= 0xC0) --cut;
        break;
    }
    bytes.resize(cut);
    return xmlCheckUTF8(reinterpret_cast<const xmlChar*>(bytes.c_str())) != 0;
}

struct ReaderFree {
    void operator()(xmlTextReader* r) const { xmlFreeTextReader(r); }
};

// Walks an output document as the stream comes: each `Institution` and each
// `Row` is taken whole and let go, so what is held at a time is one
// institution's rows.
class DocumentStream {
public:
    DocumentStream(std::function<std::size_t(char*, std::size_t)> source, ReadMode mode, std::string name,
                   const OutputDocumentHandler& handler, const FormShape* shape = nullptr, bool serviceOnly = false)
        : mode_(mode), name_(std::move(name)), handler_(handler), shape_(shape), serviceOnly_(serviceOnly) {
        in_.source = std::move(source);
        // Enough of the start to tell an undeclared encoding: a document
        // that names none and is not UTF-8 is windows-1251, as the form's
        // files are.
        in_.first.resize(64 * 1024);
        std::size_t got = 0;
        while (got < in_.first.size()) {
            const std::size_t n = in_.source(in_.first.data() + got, in_.first.size() - got);
            if (n == 0) {
                in_.ended = true;
                break;
            }
            got += n;
        }
        in_.first.resize(got);
        if (in_.first.empty()) throw ExchangeError("Файл «" + name_ + "» пуст: в нём нет документа XML.");
        const bool legacy = !declaresEncoding(in_.first) && !hasByteOrderMark(in_.first) && !utf8Start(in_.first);
        xmlSetGenericErrorFunc(nullptr, quietErrors);
        // No network, no document type loaded, entities left as references,
        // no error text printed; line numbers past 65535 kept.
        const int options = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                            XML_PARSE_BIG_LINES;
        reader_.reset(xmlReaderForIO(readInput, closeInput, &in_, nullptr, legacy ? "windows-1251" : nullptr, options));
        if (!reader_) throw ExchangeError("Недостаточно памяти для чтения файла «" + name_ + "».");
        xmlTextReaderSetStructuredErrorHandler(reader_.get(), recordError, &error_);
    }

    OutputDocumentInfo run();

private:
    static void quietErrors(void*, const char*, ...) {}

    [[noreturn]] void failParse() {
        if (in_.error) std::rethrow_exception(in_.error);
        if (in_.overBudget)
            fail(expanding_, "он больше " + std::to_string(expandLimit_ / 1024) +
                                 " КБ, а форма таких не пишет; файл повреждён или составлен не программой");
        if (in_.doctype)
            throw ExchangeError("Файл «" + name_ + "» содержит объявление типа документа (<!DOCTYPE …>, строка " +
                                std::to_string(in_.prolog.doctypeLine()) +
                                "). Такие файлы не читаются: объявленные в них сущности могут занять всю память. "
                                "Удалите объявление <!DOCTYPE …> из файла.");
        if (error_.set)
            throw ExchangeError("Файл «" + name_ + "» не является правильным документом XML: строка " +
                                std::to_string(error_.info.line) + ": " + xmlErrorText(error_.info) + ".");
        throw ExchangeError("Файл «" + name_ + "» не является правильным документом XML.");
    }
    // The next node; false at the end of the document.
    bool read() {
        const int rc = xmlTextReaderRead(reader_.get());
        if (rc < 0) failParse();
        return rc == 1;
    }
    // Past the current node and what is inside it; false at the end.
    bool skip() {
        const int rc = xmlTextReaderNext(reader_.get());
        if (rc < 0) failParse();
        return rc == 1;
    }
    // The current element parsed whole, taking at most `limit` bytes more
    // of the document.
    xmlNode* expand(const std::string& where, std::uint64_t limit) {
        expanding_ = where;
        expandLimit_ = limit;
        in_.budgetEnd = in_.total + limit;
        xmlNode* node = xmlTextReaderExpand(reader_.get());
        if (node == nullptr || in_.overBudget) failParse();
        in_.budgetEnd = 0;
        return node;
    }
    // The document says which form and year it is of; one of another is
    // refused, and read against the form one that does not say.
    void checkTemplate(const OutputDocumentInfo& info) const {
        if (info.codeTemplate && *info.codeTemplate != kCodeTemplate)
            throw ExchangeError("Файл «" + name_ + "» — документ другой формы или другого года: в нём CodeTemplate «" +
                                valueStart(*info.codeTemplate) + "», а программа читает документы формы " +
                                std::string(kCodeTemplate) + ".");
        if (!info.codeTemplate && shape_ != nullptr)
            throw ExchangeError("Файл «" + name_ +
                                "» не говорит, какой он формы: в нём нет элемента "
                                "Service/CodeTemplate, а программа читает документы формы " +
                                std::string(kCodeTemplate) + ".");
    }
    std::string path(int depth) const {
        std::string out;
        for (int d = 0; d <= depth; ++d) out += "/" + segments_[static_cast<std::size_t>(d)];
        return out;
    }
    void flushSections() {
        if (!open_) return;
        handler_.sections(open_->institution, std::move(open_->rows), open_->where);
        open_.reset();
    }

    struct OpenSections {
        int institution = 0;
        std::string where;
        std::vector<DataFromXml> rows;
    };

    Input in_;
    FirstError error_;
    std::unique_ptr<xmlTextReader, ReaderFree> reader_;
    ReadMode mode_;
    std::string name_;
    const OutputDocumentHandler& handler_;
    const FormShape* shape_;
    bool serviceOnly_;
    std::string expanding_;
    std::uint64_t expandLimit_ = 0;
    std::vector<std::string> segments_;
    std::vector<std::map<std::string, int>> counts_;
    std::optional<OpenSections> open_;
};

// The most of the document one element parsed whole may take: many times
// what the form writes into one.
constexpr std::uint64_t kMaxServiceBytes = 64 * 1024;
constexpr std::uint64_t kMaxInstitutionBytes = 1024 * 1024;  // NAME_FULL may be long
constexpr std::uint64_t kMaxRowBytes = 64 * 1024;            // 26 columns of a number each
// Siblings of one name are counted for the places messages name; past this
// many names at one depth a new one is named without its count.
constexpr std::size_t kMaxNamesCounted = 1024;

OutputDocumentInfo DocumentStream::run() {
    enum class Part { Other, Institutions, Data };
    OutputDocumentInfo info;
    bool root = false, sawInstitutions = false, sawData = false, sawService = false;
    Part part = Part::Other;
    std::optional<std::size_t> k;  // children of the first institution
    std::size_t institutions = 0;
    bool templateChecked = false;
    int section = 0;
    bool advance = true;
    for (;;) {
        if (advance && !read()) break;
        advance = true;
        xmlTextReader* r = reader_.get();
        const int type = xmlTextReaderNodeType(r);
        if (type == XML_READER_TYPE_DOCUMENT_TYPE) {
            in_.doctype = true;
            failParse();
        }
        const int depth = xmlTextReaderDepth(r);
        if (type == XML_READER_TYPE_END_ELEMENT) {
            if (depth == 2 && part == Part::Data) flushSections();
            continue;
        }
        if (type != XML_READER_TYPE_ELEMENT) continue;

        // Where it is: its name, and its place among its siblings of that name.
        const std::string name = reinterpret_cast<const char*>(xmlTextReaderConstName(r));
        const auto d = static_cast<std::size_t>(depth);
        counts_.resize(d + 2);
        counts_[d + 1].clear();
        auto& counts = counts_[d];
        const int nth = counts.size() < kMaxNamesCounted || counts.contains(name) ? ++counts[name] : 1;
        segments_.resize(d + 1);
        segments_[d] = nth > 1 ? name + "[" + std::to_string(nth) + "]" : name;
        const std::string where = path(depth);

        if (depth == 0) {
            root = true;
            continue;
        }
        if (depth == 1) {
            flushSections();
            part = Part::Other;
            if (name != "Service" && !templateChecked) {
                if (serviceOnly_) return info;
                checkTemplate(info);
                templateChecked = true;
            }
            if (name == "Institutions" && !sawInstitutions) {
                sawInstitutions = true;
                part = Part::Institutions;
                continue;
            }
            if (name == "Data" && !sawData) {
                sawData = true;
                part = Part::Data;
                continue;
            }
            if (name == "List_Filials") info.federal = true;
            if (name == "Service" && !sawService) {
                sawService = true;
                for (xmlNode* c : elementChildren(expand(where, kMaxServiceBytes))) {
                    const std::string_view child = reinterpret_cast<const char*>(c->name);
                    if (child == "Type_DB") info.typeDb = toInteger(textOf(c));
                    if (child == "CodeTemplate") info.codeTemplate = textOf(c);
                    if (child == "Date") info.date = textOf(c);
                }
                if (serviceOnly_) return info;
            }
            if (!skip()) break;
            advance = false;
            continue;
        }
        if (part == Part::Institutions && depth == 2) {
            if (++institutions > kMaxDocumentInstitutions)
                fail(where, "в файле больше " + std::to_string(kMaxDocumentInstitutions) +
                                " учреждений, столько программа не читает");
            xmlNode* inst = expand(where, kMaxInstitutionBytes);
            if (!k) k = elementChildren(inst).size();
            handler_.institution(readInstitution(inst, where, mode_, *k));
            if (!skip()) break;
            advance = false;
            continue;
        }
        if (part != Part::Data) continue;
        if (depth == 2) {
            flushSections();
            xmlChar* raw = xmlTextReaderGetAttribute(r, BAD_CAST "INSTITUTION_ID");
            const XmlText owned(raw);
            open_ = OpenSections{integer(where, "INSTITUTION_ID", raw), where, {}};
            if (xmlTextReaderIsEmptyElement(r) == 1) flushSections();
        } else if (depth == 3) {
            xmlChar* raw = xmlTextReaderGetAttribute(r, BAD_CAST "ID");
            const XmlText owned(raw);
            section = integer(where, "ID", raw);
        } else if (depth == 4 && open_) {
            DataFromXml row = readRow(expand(where, kMaxRowBytes), where, open_->institution, section);
            if (shape_ != nullptr) {
                if (const auto problem = shape_->rowProblem(row))
                    fail(where, describedRow(row) + " не соответствует форме: " + *problem);
                if (open_->rows.size() >= shape_->maxRowsPerInstitution())
                    fail(open_->where, "в нём больше строк, чем форма вмещает у одного учреждения (" +
                                           std::to_string(shape_->maxRowsPerInstitution()) + ")");
            }
            open_->rows.push_back(std::move(row));
            if (!skip()) break;
            advance = false;
        }
    }
    if (serviceOnly_) return info;
    flushSections();
    checkTemplate(info);
    if (!root) throw ExchangeError("Выходной файл не содержит корневого элемента.");
    const std::string rootPath = "/" + (segments_.empty() ? std::string() : segments_.front());
    if (!sawInstitutions) fail(rootPath, "нет элемента Institutions");
    if (!sawData) fail(rootPath, "нет элемента Data");
    return info;
}

std::function<std::size_t(char*, std::size_t)> memorySource(std::string_view bytes) {
    return [bytes](char* buffer, std::size_t size) mutable {
        const std::size_t n = std::min(size, bytes.size());
        std::copy_n(bytes.data(), n, buffer);
        bytes.remove_prefix(n);
        return n;
    };
}

OutputDocumentInfo readFromArchive(const std::filesystem::path& archive, const std::string& entry,
                                   const std::string& password, std::uintmax_t maxBytes, ReadMode mode,
                                   const OutputDocumentHandler& handler, const FormShape* shape,
                                   bool serviceOnly = false) {
    ArchiveEntryReader reader(archive, entry, password, maxBytes);
    return DocumentStream([&](char* buffer, std::size_t size) { return reader.read(buffer, size); }, mode, entry,
                          handler, shape, serviceOnly)
        .run();
}

// A handler that keeps everything in the two tables.
OutputDocumentHandler collectInto(OutputFileTables& tables) {
    OutputDocumentHandler h;
    h.institution = [&tables](InstitutionFromXml&& i) { tables.MemTable_OU_FROM_XML.push_back(std::move(i)); };
    h.sections = [&tables](int, std::vector<DataFromXml>&& rows, const std::string&) {
        auto& all = tables.MemTable_DATA_FROM_XML;
        all.insert(all.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    };
    return h;
}

void keepInfo(OutputFileTables& tables, const OutputDocumentInfo& info) {
    tables.federal = info.federal;
    tables.typeDb = info.typeDb;
}

// The digest text of rows of one institution: the rows with a positive sum,
// in the order of form of study, section, row and DIC_VAL.
std::string digestText(std::vector<const DataFromXml*> rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const DataFromXml* a, const DataFromXml* b) {
        return std::tie(a->idVo, a->idSection, a->idRow, a->dicVal) < std::tie(b->idVo, b->idSection, b->idRow, b->dicVal);
    });
    std::string text;
    for (const DataFromXml* r : rows) {
        form::RowValues values = r->values;
        for (std::size_t i = 0; i < values.size(); ++i)
            if (!r->inFile.test(i)) values[i] = 0.0;
        if (rowSumPositive(values)) appendDigestRow(text, r->idVo, r->idSection, values);
    }
    return text;
}

}  // namespace

OutputDocumentInfo readOutputStream(const std::function<std::size_t(char*, std::size_t)>& source, ReadMode mode,
                                    const std::string& name, const OutputDocumentHandler& handler,
                                    const FormShape* shape) {
    return DocumentStream(source, mode, name, handler, shape).run();
}

OutputFileTables readOutputDocument(std::string_view bytes, ReadMode mode, const std::string& name) {
    if (bytes.size() > kMaxDocumentBytes)
        throw ExchangeError("Размер выходного файла превышает допустимый предел " +
                            std::to_string(kMaxDocumentBytes / (1024 * 1024)) + " МБ.");
    OutputFileTables tables;
    keepInfo(tables, readOutputStream(memorySource(bytes), mode, name, collectInto(tables)));
    return tables;
}

std::string outputEntryName(const std::filesystem::path& archive) {
    const auto names = archiveEntryNames(archive);
    const std::string own = toUtf8(archive.stem()) + ".xml";
    for (const auto& n : names)
        if (equalsNoCase(n, own)) return n;
    std::vector<std::string> xml;
    std::copy_if(names.begin(), names.end(), std::back_inserter(xml), endsWithXml);
    if (xml.size() == 1) return xml.front();
    throw ExchangeError("В архиве " + toUtf8(archive) + " не найден выходной файл " + own + ".");
}

OutputFileTables readOutputArchive(const std::filesystem::path& archive, const std::string& password, ReadMode mode) {
    requireArchivePassword(password);
    OutputFileTables tables;
    keepInfo(tables, readFromArchive(archive, outputEntryName(archive), password, kMaxDocumentBytes, mode,
                                     collectInto(tables), nullptr));
    tables.source = archive;
    return tables;
}

OutputFileTables readOutputEntry(const std::filesystem::path& archive, const std::string& entry,
                                 const std::string& password, std::uintmax_t maxBytes, ReadMode mode,
                                 const FormShape* shape) {
    OutputFileTables tables;
    keepInfo(tables, readFromArchive(archive, entry, password, maxBytes, mode, collectInto(tables), shape));
    tables.source = archive;
    return tables;
}

OutputDocumentInfo readOutputInfo(const std::filesystem::path& archive, const std::string& password) {
    requireArchivePassword(password);
    return readFromArchive(archive, outputEntryName(archive), password, kMaxDocumentBytes, ReadMode::AnyOutputFile, {},
                           nullptr, true);
}

OutputFileSummary summarizeOutputArchive(const std::filesystem::path& archive, const std::string& password,
                                         const FormShape& shape) {
    requireArchivePassword(password);
    OutputFileSummary summary;
    summary.entry = outputEntryName(archive);
    struct Block {
        std::size_t rows = 0;
        std::string digest;  // MD5 of the block's digest text
    };
    std::map<int, Block> blocks;
    OutputDocumentHandler h;
    h.institution = [&](InstitutionFromXml&& i) { summary.institutions.push_back({std::move(i), 0, std::nullopt}); };
    h.sections = [&](int id, std::vector<DataFromXml>&& rows, const std::string& where) {
        summary.rows += rows.size();
        std::vector<const DataFromXml*> list;
        list.reserve(rows.size());
        for (const auto& r : rows) list.push_back(&r);
        // The digest is over all of an institution's rows in order: they
        // come in one block.
        if (!blocks.emplace(id, Block{rows.size(), md5(digestText(std::move(list)))}).second)
            fail(where, "данные учреждения " + std::to_string(id) + " записаны в файле второй раз");
    };
    const auto info = readFromArchive(archive, summary.entry, password, kMaxDocumentBytes, ReadMode::AnyOutputFile, h,
                                      &shape);
    summary.federal = info.federal;
    for (auto& s : summary.institutions) {
        const auto& i = s.institution;
        const auto block = i.id ? blocks.find(*i.id) : blocks.end();
        if (block != blocks.end()) s.rows = block->second.rows;
        if (i.hash && !i.hash->empty() && i.id)
            s.hashMatches = (block != blocks.end() ? block->second.digest : md5("")) == *i.hash;
    }
    return summary;
}

std::string digestTextOfFile(const OutputFileTables& tables, int institutionId) {
    std::vector<const DataFromXml*> rows;
    for (const auto& r : tables.MemTable_DATA_FROM_XML)
        if (r.id == institutionId) rows.push_back(&r);
    return digestText(std::move(rows));
}

std::optional<bool> hashMatchesFile(const OutputFileTables& tables, const InstitutionFromXml& institution) {
    if (!institution.hash || institution.hash->empty() || !institution.id) return std::nullopt;
    return md5(digestTextOfFile(tables, *institution.id)) == *institution.hash;
}

}  // namespace kmt3::exchange
