#include "core/exchange/output_reader.h"

#include "core/platform/plain_xml_stream.h"
#include "core/platform/read_ahead.h"
#include "core/platform/xml_input.h"

#include "core/db/institution_columns.h"
#include "core/exchange/archive.h"
#include "core/exchange/form_shape.h"
#include "core/form/fields.h"
#include "core/platform/date_text.h"
#include "core/platform/failure.h"
#include "core/platform/paths.h"
#include "core/platform/utf8_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>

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

// Where a child of an element is, as "…/Institution[2]/NAME": a child
// among others of its name carries its position.
std::string childSegment(std::span<const XmlElement> children, std::size_t index) {
    const std::string& name = children[index].name;
    const auto same = [&](const XmlElement& e) { return e.name == name; };
    const auto before = std::count_if(children.begin(), children.begin() + static_cast<std::ptrdiff_t>(index), same);
    const bool others = before > 0 ||
                        std::any_of(children.begin() + static_cast<std::ptrdiff_t>(index) + 1, children.end(), same);
    return others ? name + "[" + std::to_string(before + 1) + "]" : name;
}

[[noreturn]] void fail(const std::string& where, const std::string& problem) { throw elementError(where, problem); }

[[noreturn]] void failValue(const std::string& where, std::string_view attribute, std::string_view value,
                            const std::string& problem) {
    throw Failure(FailureKind::Exchange,
                  "Ошибка чтения выходного файла: " + std::string(attribute.empty() ? "элемент " : "атрибут ") + where +
                      (attribute.empty() ? "" : "/@" + std::string(attribute)) + ", значение «" + valueStart(value) +
                      "»: " + problem + ".");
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
    if (text.front() == '+') text.remove_prefix(1);
    // A figure is short; a longer text is read all the same.
    std::array<char, 64> room;
    std::string longer;
    char* s = room.data();
    if (text.size() > room.size()) {
        longer.resize(text.size());
        s = longer.data();
    }
    std::replace_copy(text.begin(), text.end(), s, ',', '.');
    double value = 0;
    const auto [end, ec] = std::from_chars(s, s + text.size(), value);
    if (text.empty() || ec != std::errc() || end != s + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Where an element is, spelled out only when something is wrong with it.
using Where = std::function<std::string()>;

int integer(const Where& where, const char* name, const std::string* text) {
    if (text == nullptr) fail(where(), std::string("нет атрибута ") + name);
    const auto value = toInteger(*text);
    if (!value) failValue(where(), name, *text, "ожидается целое число");
    return *value;
}

// One `Institution`: its first k children by position, each set into the
// field named like it.
InstitutionFromXml readInstitution(const XmlTree& inst, const std::string& where, ReadMode mode, std::size_t k) {
    const auto children = inst.children();
    if (children.size() < k)
        fail(where, "в нём " + std::to_string(children.size()) + " дочерних элементов, а в первом учреждении " +
                        std::to_string(k));
    InstitutionFromXml record;
    for (std::size_t j = 0; j < k; ++j) {
        const XmlElement& child = children[j];
        const std::string& text = child.text;
        if (text.empty()) continue;
        // Where the child is, spelled out only when it is refused: counting
        // its namesakes for every child would take the square of their number.
        const auto refuse = [&](const std::string& problem) {
            failValue(where + "/" + childSegment(children, j), {}, text, problem);
        };
        const Field* field = findField(child.name, mode);
        if (field == nullptr)
            refuse(mode == ReadMode::BranchFile ? "в таблице учреждений файла филиала нет такого поля"
                                                : "у учреждения нет такого поля");
        switch (field->column.kind) {
        case ColumnKind::Integer: {
            const auto value = toInteger(text);
            if (!value) refuse("ожидается целое число");
            record.*(field->integer) = *value;
            break;
        }
        case ColumnKind::Date: {
            auto stored = parseDateText(text);
            if (!stored) refuse("ожидается дата");
            record.*(field->text) = std::move(*stored);
            break;
        }
        case ColumnKind::Text:
            if (characterCount(text) > field->column.maxChars)
                refuse("значение длиннее " + std::to_string(field->column.maxChars) + " символов");
            record.*(field->text) = text;
            break;
        }
    }
    return record;
}

// One `Row`: its keys and a value per `Column`.
DataFromXml readRow(const XmlTree& row, const Where& where, int institution, int sectionId) {
    DataFromXml record;
    record.id = institution;
    record.idSection = sectionId;
    const XmlElement& element = row.root();
    record.idRow = integer(where, "ID", element.attribute("ID"));
    record.idVo = integer(where, "VO", element.attribute("VO"));
    record.dicVal = integer(where, "DIC_VAL", element.attribute("DIC_VAL"));
    const auto columns = row.children();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const XmlElement& column = columns[i];
        // Where the column is, said only when something is wrong with it: a
        // row has 26 of them, and a document hundreds of thousands of rows.
        const auto at = [&] { return where() + "/" + childSegment(columns, i); };
        const std::string* field = column.attribute("Field");
        if (field == nullptr) fail(at(), "нет атрибута Field");
        const int number = form::valueColumnNumber(*field);
        if (number < 0) failValue(at(), "Field", *field, "нет такой графы данных (GR3 … GR28)");
        const auto index = static_cast<std::size_t>(number - form::kFirstValueColumn);
        const std::string& text = column.text;
        record.inFile.set(index);
        if (text.empty()) {
            record.values[index].reset();
            continue;
        }
        const auto value = toValue(text);
        if (!value) failValue(at(), {}, text, "ожидается число с запятой перед дробной частью");
        record.values[index] = *value;
    }
    return record;
}

bool endsWithXml(const std::string& name) {
    return name.size() >= 4 && equalsNoCase(std::string_view(name).substr(name.size() - 4), ".xml");
}

// --- The document as a stream -------------------------------------------

// Walks an output document as the stream comes: each `Institution` and each
// `Row` is taken whole and let go, so what is held at a time is one
// institution's rows.
class DocumentStream {
public:
    DocumentStream(XmlElementStream& stream, ReadMode mode, std::string name, const OutputDocumentHandler& handler,
                   const FormShape* shape = nullptr, bool serviceOnly = false)
        : stream_(stream),
          mode_(mode),
          name_(std::move(name)),
          handler_(handler),
          shape_(shape),
          serviceOnly_(serviceOnly) {}

    OutputDocumentInfo run();

private:
    // The current element parsed whole, taking at most `limit` bytes more
    // of the document.
    const XmlTree& expand(const Where& where, std::uint64_t limit) {
        const XmlTree* tree = stream_.expand(limit);
        if (tree == nullptr)
            fail(where(), "он больше " + std::to_string(limit / 1024) +
                              " КБ, а форма таких не пишет; файл повреждён или составлен не программой");
        return *tree;
    }
    // The document says which form and year it is of; one of another is
    // refused, and read against the form one that does not say.
    void checkTemplate(const OutputDocumentInfo& info) const {
        if (info.codeTemplate && *info.codeTemplate != kCodeTemplate)
            throw Failure(FailureKind::Exchange,
                          "Файл «" + name_ + "» — документ другой формы или другого года: в нём CodeTemplate «" +
                              valueStart(*info.codeTemplate) + "», а программа читает документы формы " +
                              std::string(kCodeTemplate) + ".");
        if (!info.codeTemplate && shape_ != nullptr)
            throw Failure(FailureKind::Exchange, "Файл «" + name_ +
                                                     "» не говорит, какой он формы: в нём нет элемента "
                                                     "Service/CodeTemplate, а программа читает документы формы " +
                                                     std::string(kCodeTemplate) + ".");
    }
    // "/Report/Data/Sections[2]/…" down to `depth`.
    std::string path(int depth) const {
        std::string out;
        for (int d = 0; d <= depth; ++d) {
            const auto& [name, nth] = segments_[static_cast<std::size_t>(d)];
            out += "/" + name;
            if (nth > 1) out += "[" + std::to_string(nth) + "]";
        }
        return out;
    }
    void flushSections() {
        if (!open_) return;
        blockRows_ = open_->rows.size();
        handler_.sections(open_->institution, std::move(open_->rows), open_->where);
        open_.reset();
    }

    struct OpenSections {
        int institution = 0;
        std::string where;
        std::vector<DataFromXml> rows;
    };

    XmlElementStream& stream_;
    ReadMode mode_;
    std::string name_;
    const OutputDocumentHandler& handler_;
    const FormShape* shape_;
    bool serviceOnly_;
    // Each open element's name and its place among its siblings of that name.
    std::vector<std::pair<std::string, int>> segments_;
    std::vector<std::map<std::string, int, std::less<>>> counts_;
    std::optional<OpenSections> open_;
    std::size_t blockRows_ = 0;  // of the block before: the next is likely as long
};

// The most of the document one element parsed whole may take: many times
// what the form writes into one.
constexpr std::uint64_t kMaxServiceBytes = 64 * 1024;
constexpr std::uint64_t kMaxInstitutionBytes = 1024 * 1024;  // NAME_FULL may be long
constexpr std::uint64_t kMaxRowBytes = 64 * 1024;            // 26 columns of a number each
// The children of an institution: the form writes 16 (the file for the
// federal body), and a file with a few more is read as the first
// institution's count says; one with thousands (each read in turn) is none
// the form writes.
constexpr std::size_t kMaxInstitutionChildren = 64;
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
        if (advance && !stream_.read()) break;
        advance = true;
        const auto type = stream_.node();
        const int depth = stream_.depth();
        if (type == XmlElementStream::Node::EndElement) {
            if (depth == 2 && part == Part::Data) flushSections();
            continue;
        }
        if (type != XmlElementStream::Node::Element) continue;

        // Where it is: its name, and its place among its siblings of that name.
        const std::string_view name = stream_.name();
        const auto d = static_cast<std::size_t>(depth);
        if (counts_.size() < d + 2) counts_.resize(d + 2);
        counts_[d + 1].clear();
        auto& counts = counts_[d];
        int nth = 1;
        if (const auto counted = counts.find(name); counted != counts.end())
            nth = ++counted->second;
        else if (counts.size() < kMaxNamesCounted)
            counts.emplace(std::string(name), 1);
        segments_.resize(d + 1);
        segments_[d].first.assign(name);
        segments_[d].second = nth;
        const Where where = [this, depth] { return path(depth); };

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
                for (const XmlElement& c : expand(where, kMaxServiceBytes).children()) {
                    if (c.name == "Type_DB") info.typeDb = toInteger(c.text);
                    if (c.name == "CodeTemplate") info.codeTemplate = c.text;
                    if (c.name == "Date") info.date = c.text;
                }
                if (serviceOnly_) return info;
            }
            if (!stream_.skip()) break;
            advance = false;
            continue;
        }
        if (part == Part::Institutions && depth == 2) {
            if (++institutions > kMaxDocumentInstitutions)
                fail(where(), "в файле больше " + std::to_string(kMaxDocumentInstitutions) +
                                  " учреждений, столько программа не читает");
            const XmlTree& inst = expand(where, kMaxInstitutionBytes);
            if (inst.children().size() > kMaxInstitutionChildren)
                fail(where(), "в нём " + std::to_string(inst.children().size()) +
                                  " дочерних элементов, а форма пишет у учреждения не больше 16; файл повреждён "
                                  "или составлен не программой");
            if (!k) k = inst.children().size();
            handler_.institution(readInstitution(inst, where(), mode_, *k));
            if (!stream_.skip()) break;
            advance = false;
            continue;
        }
        if (part != Part::Data) continue;
        if (depth == 2) {
            flushSections();
            const auto id = stream_.attribute("INSTITUTION_ID");
            open_ = OpenSections{integer(where, "INSTITUTION_ID", id ? &*id : nullptr), where(), {}};
            open_->rows.reserve(blockRows_);
            if (stream_.isEmptyElement()) flushSections();
        } else if (depth == 3) {
            const auto id = stream_.attribute("ID");
            section = integer(where, "ID", id ? &*id : nullptr);
        } else if (depth == 4 && open_) {
            DataFromXml row = readRow(expand(where, kMaxRowBytes), where, open_->institution, section);
            if (shape_ != nullptr) {
                if (const auto problem = shape_->rowProblem(row))
                    fail(where(), describedRow(row) + " не соответствует форме: " + *problem);
                if (open_->rows.size() >= shape_->maxRowsPerInstitution())
                    fail(open_->where, "в нём больше строк, чем форма вмещает у одного учреждения (" +
                                           std::to_string(shape_->maxRowsPerInstitution()) + ")");
            }
            open_->rows.push_back(std::move(row));
            if (!stream_.skip()) break;
            advance = false;
        }
    }
    if (serviceOnly_) return info;
    flushSections();
    checkTemplate(info);
    if (!root) throw Failure(FailureKind::Exchange, "Выходной файл не содержит корневого элемента.");
    const std::string rootPath = "/" + (segments_.empty() ? std::string() : segments_.front().first);
    if (!sawInstitutions) fail(rootPath, "нет элемента Institutions");
    if (!sawData) fail(rootPath, "нет элемента Data");
    return info;
}

// Reads the document through: first as the plain XML the program writes;
// a document that is not is read again from its start by the full parser,
// which hands on only what the first reading had not (both hand on the same
// things in the same order, as far as the first got). What the full
// parser refuses (the XML itself) is said as the reader's other refusals are.
OutputDocumentInfo walk(const DocumentBytes& open, ReadMode mode, const std::string& name,
                        const OutputDocumentHandler& handler, const FormShape* shape, bool serviceOnly = false) {
    std::size_t institutions = 0, blocks = 0;
    OutputDocumentHandler counted;
    counted.institution = [&](InstitutionFromXml&& i) {
        ++institutions;
        handler.institution(std::move(i));
    };
    counted.sections = [&](int id, std::vector<DataFromXml>&& rows, const std::string& where) {
        ++blocks;
        handler.sections(id, std::move(rows), where);
    };
    OutputDocumentHandler rest;
    rest.institution = [&](InstitutionFromXml&& i) {
        if (institutions > 0)
            --institutions;
        else
            handler.institution(std::move(i));
    };
    rest.sections = [&](int id, std::vector<DataFromXml>&& rows, const std::string& where) {
        if (blocks > 0)
            --blocks;
        else
            handler.sections(id, std::move(rows), where);
    };
    try {
        try {
            PlainXmlStream plain(open());
            return DocumentStream(plain, mode, name, counted, shape, serviceOnly).run();
        } catch (const NotPlainXml&) {}
        UntrustedXmlStream full(open(), name);
        return DocumentStream(full, mode, name, rest, shape, serviceOnly).run();
    } catch (const Failure& e) {
        if (e.kind() != FailureKind::Input) throw;
        throw Failure(FailureKind::Exchange, std::string(e.what()) + ".");
    }
}

DocumentBytes memoryBytes(std::string_view bytes) {
    return [bytes] {
        return [rest = bytes](char* buffer, std::size_t size) mutable {
            const std::size_t n = std::min(size, rest.size());
            std::copy_n(rest.data(), n, buffer);
            rest.remove_prefix(n);
            return n;
        };
    };
}

// The bytes of an archive's entry; read ahead, they are inflated on a
// thread of their own while what came before is parsed.
DocumentBytes entryBytes(const std::filesystem::path& archive, const std::string& entry, const std::string& password,
                         std::uintmax_t maxBytes, bool readAhead) {
    return [=]() -> std::function<std::size_t(char*, std::size_t)> {
        auto reader = std::make_shared<ArchiveEntryReader>(archive, entry, password, maxBytes);
        auto source = [reader](char* buffer, std::size_t size) { return reader->read(buffer, size); };
        if (!readAhead) return source;
        auto ahead = std::make_shared<ReadAhead>(source);
        return [ahead](char* buffer, std::size_t size) { return ahead->read(buffer, size); };
    };
}

OutputDocumentInfo readFromArchive(const std::filesystem::path& archive, const std::string& entry,
                                   const std::string& password, std::uintmax_t maxBytes, ReadMode mode,
                                   const OutputDocumentHandler& handler, const FormShape* shape,
                                   bool serviceOnly = false) {
    // What the document says of itself is at its start: nothing is read ahead for it.
    return walk(entryBytes(archive, entry, password, maxBytes, !serviceOnly), mode, entry, handler, shape, serviceOnly);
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

}  // namespace

Failure elementError(const std::string& where, const std::string& problem) {
    return Failure(FailureKind::Exchange, "Ошибка чтения выходного файла: элемент " + where + ": " + problem + ".");
}

OutputDocumentInfo readOutputStream(const DocumentBytes& open, ReadMode mode, const std::string& name,
                                    const OutputDocumentHandler& handler, const FormShape* shape) {
    return walk(open, mode, name, handler, shape);
}

DocumentBytes archiveEntryBytes(const std::filesystem::path& archive, const std::string& entry,
                                const std::string& password, std::uintmax_t maxBytes) {
    return entryBytes(archive, entry, password, maxBytes, true);
}

OutputFileTables readOutputDocument(std::string_view bytes, ReadMode mode, const std::string& name) {
    if (bytes.size() > kMaxDocumentBytes)
        throw Failure(FailureKind::Exchange, "Размер выходного файла превышает допустимый предел " +
                                                 std::to_string(kMaxDocumentBytes / (1024 * 1024)) + " МБ.");
    OutputFileTables tables;
    keepInfo(tables, readOutputStream(memoryBytes(bytes), mode, name, collectInto(tables)));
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
    throw Failure(FailureKind::Exchange, "В архиве " + quotedPath(archive) + " не найден выходной файл " + own + ".");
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

}  // namespace kmt3::exchange
