#include "core/platform/xml_input.h"

#include "core/platform/file_descriptor.h"
#include "core/platform/paths.h"
#include "core/platform/system_messages.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlstring.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kmt3 {

namespace fs = std::filesystem;

void XmlDocumentFree::operator()(_xmlDoc* doc) const { xmlFreeDoc(doc); }

namespace {

std::string quoted(const std::string& name) { return "«" + name + "»"; }

std::string megabytes(std::uintmax_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " МБ"; }

// The bytes of an open regular file that said it holds `size` bytes, read
// at most one byte past the limit in case it grows meanwhile: `readSome`
// reads into the room it is given and answers how many bytes it read, 0 at
// the end of the file.
template <typename ReadSome>
std::string readBounded(const std::string& name, std::uintmax_t size, std::uintmax_t maxBytes, ReadSome readSome) {
    const auto tooLarge = [&](std::uintmax_t bytes) {
        return Failure(FailureKind::Input, "Файл " + name + " слишком велик (" + std::to_string(bytes) +
                                               " байт): читаются файлы не больше " + megabytes(maxBytes));
    };
    if (size > maxBytes) throw tooLarge(size);
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > maxBytes) throw tooLarge(bytes.size());
            bytes.resize(bytes.size() + 4096);
        }
        const std::size_t n = readSome(bytes.data() + got, bytes.size() - got);
        if (n == 0) break;
        got += n;
    }
    bytes.resize(got);
    if (bytes.size() > maxBytes) throw tooLarge(bytes.size());
    return bytes;
}

#ifdef _WIN32
struct Handle {
    HANDLE h;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    }
};
#endif

}  // namespace

#ifdef _WIN32

std::string readInputFile(const fs::path& file, std::uintmax_t maxBytes) {
    const std::string name = quotedPath(file);
    std::error_code ec;
    if (fs::is_directory(file, ec)) throw Failure(FailureKind::Input, "Вместо файла указана папка " + name);
    const Handle in{::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (in.h == INVALID_HANDLE_VALUE)
        throw Failure(FailureKind::Input,
                      "Не удалось открыть файл " + name + ": " + systemErrorText(lastSystemError()));
    // A device or a pipe (CON, NUL, \\.\pipe\…) is refused before it is read.
    if (::GetFileType(in.h) != FILE_TYPE_DISK)
        throw Failure(FailureKind::Input,
                      name +
                          " не является обычным файлом (это устройство, канал или другой особый файл); "
                          "читаются только обычные файлы");
    LARGE_INTEGER length{};
    if (!::GetFileSizeEx(in.h, &length))
        throw Failure(FailureKind::Input,
                      "Не удалось прочитать файл " + name + ": " + systemErrorText(lastSystemError()));
    return readBounded(name, static_cast<std::uintmax_t>(length.QuadPart), maxBytes, [&](char* at, std::size_t room) {
        DWORD n = 0;
        if (!::ReadFile(in.h, at, room > 0x40000000 ? 0x40000000 : static_cast<DWORD>(room), &n, nullptr))
            throw Failure(FailureKind::Input,
                          "Не удалось прочитать файл " + name + ": " + systemErrorText(lastSystemError()));
        return static_cast<std::size_t>(n);
    });
}

#else

std::string readInputFile(const fs::path& file, std::uintmax_t maxBytes) {
    const std::string name = quotedPath(file);
    std::error_code ec;
    if (fs::is_directory(file, ec)) throw Failure(FailureKind::Input, "Вместо файла указана папка " + name);
    // Not blocking: a pipe would otherwise wait for a writer before the
    // check below could refuse it.
    const FileDescriptor in{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (!in.valid())
        throw Failure(FailureKind::Input, "Не удалось открыть файл " + name + ": " + systemErrorText(errno));
    struct stat st {};
    if (::fstat(in.get(), &st) != 0)
        throw Failure(FailureKind::Input, "Не удалось прочитать файл " + name + ": " + systemErrorText(errno));
    if (!S_ISREG(st.st_mode))
        throw Failure(FailureKind::Input,
                      name +
                          " не является обычным файлом (это устройство, канал или другой особый файл); "
                          "читаются только обычные файлы");
    return readBounded(name, static_cast<std::uintmax_t>(st.st_size), maxBytes, [&](char* at, std::size_t room) {
        for (;;) {
            const ssize_t n = ::read(in.get(), at, room);
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR)
                throw Failure(FailureKind::Input, "Не удалось прочитать файл " + name + ": " + systemErrorText(errno));
        }
    });
}

#endif

namespace {

void quiet(void*, const char*, ...) {}

}  // namespace

void silenceXmlLibrary() { xmlSetGenericErrorFunc(nullptr, quiet); }

std::string xmlErrorText(const XmlErrorInfo& error) {
    // Names from the document, short enough for a message.
    const auto name = [](const std::string& text) { return text.size() > 60 ? text.substr(0, 60) + "…" : text; };
    const std::string code = " (код " + std::to_string(error.code) + ")";
    switch (error.code) {
    case XML_ERR_TAG_NAME_MISMATCH:
        if (!error.str1.empty() && !error.str2.empty())
            return "закрывающий тег </" + name(error.str2) + "> не соответствует открывающему <" + name(error.str1) +
                   ">" + (error.int1 > 0 ? " из строки " + std::to_string(error.int1) : std::string()) + code;
        break;
    case XML_ERR_TAG_NOT_FINISHED:
        if (!error.str1.empty())
            return "элемент <" + name(error.str1) + ">" +
                   (error.int1 > 0 ? " из строки " + std::to_string(error.int1) : std::string()) +
                   " не закрыт: документ оборван или повреждён" + code;
        break;
    case XML_ERR_UNDECLARED_ENTITY:
    case XML_WAR_UNDECLARED_ENTITY:
        if (!error.str1.empty()) return "неизвестная ссылка на сущность &" + name(error.str1) + ";" + code;
        break;
    case XML_ERR_ATTRIBUTE_REDEFINED:
        if (!error.str1.empty()) return "атрибут " + name(error.str1) + " указан дважды" + code;
        break;
    default: break;
    }
    return xmlErrorText(error.code);
}

XmlErrorInfo xmlErrorInfo(const _xmlError* error) {
    XmlErrorInfo info;
    info.code = error->code;
    info.line = error->line;
    info.int1 = error->int1;
    if (error->str1 != nullptr) info.str1 = error->str1;
    if (error->str2 != nullptr) info.str2 = error->str2;
    return info;
}

std::string xmlErrorText(int code) {
    const char* text = nullptr;
    switch (code) {
    case XML_ERR_INTERNAL_ERROR:
        text = "документ превышает пределы, в которых он читается (например, элементы вложены слишком глубоко)";
        break;
    case XML_ERR_NO_MEMORY: text = "недостаточно памяти"; break;
    case XML_ERR_DOCUMENT_START:
    case XML_ERR_DOCUMENT_EMPTY: text = "нет начального тега документа («<» не найден)"; break;
    case XML_ERR_DOCUMENT_END: text = "документ оборван или после его конца есть лишние данные"; break;
    case XML_ERR_EXTRA_CONTENT: text = "после конца документа есть лишние данные"; break;
    case XML_ERR_INVALID_HEX_CHARREF:
    case XML_ERR_INVALID_DEC_CHARREF:
    case XML_ERR_INVALID_CHARREF:
    case XML_ERR_CHARREF_IN_PROLOG: text = "неверная ссылка на символ"; break;
    case XML_ERR_INVALID_CHAR: text = "недопустимый символ"; break;
    case XML_ERR_ENTITYREF_SEMICOL_MISSING:
    case XML_ERR_UNDECLARED_ENTITY:
    case XML_WAR_UNDECLARED_ENTITY: text = "неизвестная ссылка на сущность (после «&»)"; break;
    case XML_ERR_UNKNOWN_ENCODING:
    case XML_ERR_UNSUPPORTED_ENCODING: text = "кодировка документа не поддерживается"; break;
    case XML_ERR_INVALID_ENCODING: text = "текст не соответствует кодировке документа"; break;
    case XML_ERR_STRING_NOT_CLOSED:
    case XML_ERR_LT_IN_ATTRIBUTE:
    case XML_ERR_ATTRIBUTE_NOT_STARTED:
    case XML_ERR_ATTRIBUTE_NOT_FINISHED:
    case XML_ERR_ATTRIBUTE_WITHOUT_VALUE: text = "значение атрибута записано неверно"; break;
    case XML_ERR_ATTRIBUTE_REDEFINED: text = "атрибут указан дважды"; break;
    case XML_ERR_COMMENT_NOT_FINISHED:
    case XML_ERR_HYPHEN_IN_COMMENT: text = "комментарий записан неверно"; break;
    case XML_ERR_XMLDECL_NOT_FINISHED:
    case XML_ERR_VERSION_MISSING:
    case XML_ERR_RESERVED_XML_NAME: text = "объявление XML записано неверно или стоит не в начале файла"; break;
    case XML_ERR_DOCTYPE_NOT_FINISHED: text = "объявление типа документа записано неверно"; break;
    case XML_ERR_SPACE_REQUIRED:
    case XML_ERR_NAME_REQUIRED:
    case XML_ERR_LT_REQUIRED:
    case XML_ERR_GT_REQUIRED:
    case XML_ERR_LTSLASH_REQUIRED:
    case XML_ERR_EQUAL_REQUIRED:
    case XML_ERR_PCDATA_REQUIRED: text = "тег записан неверно"; break;
    case XML_ERR_TAG_NAME_MISMATCH: text = "закрывающий тег не соответствует открывающему"; break;
    case XML_ERR_TAG_NOT_FINISHED:
    case XML_ERR_NOT_WELL_BALANCED: text = "элемент не закрыт: документ оборван или повреждён"; break;
    case XML_ERR_NAME_TOO_LONG: text = "слишком длинное имя"; break;
    default: break;
    }
    return std::string(text != nullptr ? text : "ошибка разметки XML") + " (код " + std::to_string(code) + ")";
}

namespace {

// The parser's first error; those after it follow from it.
struct FirstError {
    bool set = false;
    XmlErrorInfo info;
    void record(const xmlError* error) {
        if (set || error == nullptr || error->level < XML_ERR_ERROR) return;
        set = true;
        info = xmlErrorInfo(error);
    }
};

// No network, no document type loaded, entities left as references, no
// error text printed; line numbers past 65535 kept.
constexpr int kParseOptions =
    XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES;

bool declaresEncoding(std::string_view bytes) {
    if (bytes.substr(0, 5) != "<?xml") return false;
    return bytes.substr(0, bytes.find("?>")).find("encoding") != std::string_view::npos;
}

bool hasByteOrderMark(std::string_view bytes) {
    return bytes.substr(0, 3) == "\xEF\xBB\xBF" || bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF";
}

// The encoding a document is read in when it names none: windows-1251, as
// the form's files are, unless it has a byte order mark or is UTF-8 (up to
// its first NUL byte, as libxml2 looks at it). `start` is the whole document,
// or its start (`whole` false), where a sequence cut at the end is no fault.
const char* undeclaredEncoding(const std::string& start, bool whole) {
    if (declaresEncoding(start) || hasByteOrderMark(start)) return nullptr;
    std::size_t cut = start.size();
    for (std::size_t back = 0; !whole && back < 4 && cut > 0; ++back) {
        const auto c = static_cast<unsigned char>(start[cut - 1]);
        if ((c & 0xC0) == 0x80) {
            --cut;
            continue;
        }
        if (c >= 0xC0) --cut;
        break;
    }
    const auto utf8 = [](const std::string& text) {
        return xmlCheckUTF8(reinterpret_cast<const xmlChar*>(text.c_str())) != 0;
    };
    return (cut == start.size() ? utf8(start) : utf8(start.substr(0, cut))) ? nullptr : "windows-1251";
}

std::string doctypeRefusal(const std::string& file, long line) {
    return "Файл " + file + " содержит объявление типа документа (<!DOCTYPE …>" +
           (line > 0 ? ", строка " + std::to_string(line) : std::string()) +
           "). Такие файлы не читаются: объявленные в них сущности могут занять всю память. "
           "Удалите объявление <!DOCTYPE …> из файла";
}

std::string notWellFormed(const std::string& file, const FirstError& error) {
    std::string text = "Файл " + file + " не является правильным документом XML";
    if (error.set) text += ": строка " + std::to_string(error.info.line) + ": " + xmlErrorText(error.info);
    return text;
}

std::string tooManyAttributes(const std::string& file, long line) {
    return "Файл " + file + " не является документом, который читает программа: у элемента в строке " +
           std::to_string(line) + " больше " + std::to_string(kMaxXmlAttributes) +
           " атрибутов, а в её документах их не больше трёх";
}

std::string emptyDocument(const std::string& file) { return "Файл " + file + " пуст: в нём нет документа XML"; }

std::string noMemory(const std::string& file) { return "Недостаточно памяти для чтения файла " + file; }

// What is looked at in the bytes before the parser sees them. Before the
// root element only the XML declaration, comments, processing
// instructions and blanks may stand; a declaration "<!…" there is a
// document type. From the root on, the attributes of every start tag are
// counted (an attribute is a quoted value), past comments, processing
// instructions and CDATA sections, whose text is no markup. Read as bytes
// of an ASCII-compatible text (a document in UTF-16 or UTF-32 is looked at
// through its ASCII characters); what is looked at is let go as soon as it
// is passed.
class MarkupScan {
public:
    enum class Verdict { Fine, Doctype, TooManyAttributes };

    Verdict feed(std::string_view bytes, bool atEnd) {
        for (const char c : bytes) {
            if (verdict_ != Verdict::Fine) return verdict_;
            if (width_ == 0) {
                head_ += c;
                if (head_.size() == 4) startWith(head_);
                continue;
            }
            take(c);
        }
        if (width_ == 0 && atEnd) startWith(head_);
        if (width_ != 0 && inProlog_) judge(atEnd);
        return verdict_;
    }
    // The line of what the verdict found: the document type, the tag.
    long line() const { return line_; }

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
            character(c);
        } else {
            if (inUnit_ == 0) unit_ = 0;
            if (inUnit_ == offset_) {
                if (unit_ == 0) unit_ = byte < 0x80 ? byte : 0x80;
            } else if (byte != 0) {
                unit_ = 0x80;
            }
            if (++inUnit_ == width_) {
                character(static_cast<char>(unit_ == 0 ? 0x80 : unit_));
                inUnit_ = 0;
            }
        }
    }
    void character(char c) {
        if (inProlog_)
            text_ += c;
        else if (verdict_ == Verdict::Fine)
            body(c);
    }
    // Passes what is complete of the prolog: blanks, comments, processing
    // instructions; at the root the rest goes on to the body.
    void judge(bool atEnd) {
        for (;;) {
            std::size_t pos = 0;
            while (pos < text_.size() && (text_[pos] == ' ' || text_[pos] == '\t' || text_[pos] == '\r' || text_[pos] == '\n'))
                ++pos;
            consume(pos);
            if (text_.size() < 4) {
                if (atEnd) toBody();
                return;
            }
            const std::string_view rest = text_;
            std::string_view close;
            if (rest.substr(0, 4) == "<!--")
                close = "-->";
            else if (rest.substr(0, 2) == "<?")
                close = "?>";
            else if (rest.substr(0, 2) == "<!") {
                line_ = lines_ + 1;
                verdict_ = Verdict::Doctype;
                return;
            } else {
                toBody();
                return;
            }
            const auto end = rest.find(close, std::max<std::size_t>(2, searchFrom_));
            if (end == std::string_view::npos) {
                searchFrom_ = rest.size() >= close.size() ? rest.size() - close.size() + 1 : 0;
                if (atEnd) toBody();
                return;
            }
            searchFrom_ = 0;
            consume(end + close.size());
        }
    }
    void consume(std::size_t n) {
        lines_ += std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(n), '\n');
        text_.erase(0, n);
    }
    void toBody() {
        inProlog_ = false;
        const std::string rest = std::move(text_);
        text_.clear();
        for (const char c : rest) character(c);
    }

    // Where the body's characters are.
    enum class Body { Text, Open, Bang, Tag, Value, Until };
    void body(char c) {
        if (c == '\n') ++lines_;
        switch (body_) {
        case Body::Text:
            if (c == '<') body_ = Body::Open;
            break;
        case Body::Open:
            if (c == '!')
                body_ = Body::Bang;
            else if (c == '?')
                until("?>");
            else if (c == '/')
                until(">");
            else {
                body_ = Body::Tag;
                attributes_ = 0;
            }
            break;
        case Body::Bang:  // "<!--" a comment, "<![CDATA[" a section, else a declaration
            until(c == '-' ? "-->" : c == '[' ? "]]>" : ">");
            break;
        case Body::Tag:
            if (c == '>') {
                body_ = Body::Text;
            } else if (c == '"' || c == '\'') {
                quote_ = c;
                body_ = Body::Value;
                if (++attributes_ > kMaxXmlAttributes) {
                    verdict_ = Verdict::TooManyAttributes;
                    line_ = lines_ + 1;
                }
            }
            break;
        case Body::Value:
            if (c == quote_) body_ = Body::Tag;
            break;
        case Body::Until:
            // The last characters of what ends it, in a row ("--->" ends a comment too).
            if (c == close_[matched_]) {
                if (++matched_ == close_.size()) body_ = Body::Text;
            } else if (c == close_[0]) {
                matched_ = matched_ > 0 && close_.size() == 3 && close_[1] == c ? 2 : 1;
            } else {
                matched_ = 0;
            }
            break;
        }
    }
    void until(std::string_view close) {
        body_ = Body::Until;
        close_ = close;
        matched_ = 0;
    }

    Verdict verdict_ = Verdict::Fine;
    std::string head_;
    std::string text_;  // of the prolog, looked at, not yet passed
    std::size_t width_ = 0, skip_ = 0, offset_ = 0, inUnit_ = 0, searchFrom_ = 0;
    unsigned unit_ = 0;
    bool inProlog_ = true;
    Body body_ = Body::Text;
    std::string_view close_;
    std::size_t matched_ = 0;
    char quote_ = 0;
    std::size_t attributes_ = 0;
    long lines_ = 0;
    long line_ = 0;
};

// --- The whole document -------------------------------------------------

struct ParseState {
    bool doctype = false;
    long doctypeLine = 0;
    FirstError first;
};

ParseState& stateOf(void* context) {
    return *static_cast<ParseState*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

// Met at "<!DOCTYPE name …" before its internal subset is read: nothing of
// it is declared yet, so nothing can be expanded.
void refuseDoctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    ParseState& state = stateOf(context);
    state.doctype = true;
    state.doctypeLine = xmlSAX2GetLineNumber(context);
    xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
}

#if LIBXML_VERSION >= 21200
void recordError(void* context, const xmlError* error) {
#else
void recordError(void* context, xmlErrorPtr error) {
#endif
    stateOf(context).first.record(error);
}

struct ContextFree {
    void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};

}  // namespace

XmlDocument parseUntrustedXml(const std::string& bytes, const std::string& name) {
    const std::string file = quoted(name);
    if (bytes.empty()) throw Failure(FailureKind::Input, emptyDocument(file));
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
        throw Failure(FailureKind::Input, "Файл " + file + " слишком велик для документа XML");
    const char* encoding = undeclaredEncoding(bytes, true);
    if (MarkupScan scan; scan.feed(bytes, true) == MarkupScan::Verdict::TooManyAttributes)
        throw Failure(FailureKind::Input, tooManyAttributes(file, scan.line()));
    silenceXmlLibrary();
    std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlNewParserCtxt());
    if (!context) throw Failure(FailureKind::Input, noMemory(file));
    ParseState state;
    context->_private = &state;
    context->sax->internalSubset = refuseDoctype;
    context->sax->serror = recordError;
    XmlDocument doc(xmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr, encoding,
                                      kParseOptions));
    if (state.doctype || (doc && (doc->intSubset != nullptr || doc->extSubset != nullptr)))
        throw Failure(FailureKind::Input, doctypeRefusal(file, state.doctypeLine));
    if (!doc || !context->wellFormed) throw Failure(FailureKind::Input, notWellFormed(file, state.first));
    return doc;
}

// --- The document as a stream -------------------------------------------

namespace {

// Enough of the start to tell an undeclared encoding.
constexpr std::size_t kEncodingLookahead = 64 * 1024;

// The bytes of the document for the reader: from the source, counted, with
// the prolog looked at before the parser sees it.
struct StreamInput {
    UntrustedXmlStream::Source source;
    std::string first;  // read ahead to tell the encoding
    std::size_t firstAt = 0;
    bool ended = false;
    MarkupScan scan;
    bool doctype = false;
    bool tooManyAttributes = false;
    long line = 0;             // of the document type or the tag refused
    std::exception_ptr error;  // what the source threw
    // Bytes handed to the parser, and while an element is parsed whole the
    // most it may take (0: no bound): past it the parser gets no more.
    std::uint64_t total = 0;
    std::uint64_t budgetEnd = 0;
    bool overBudget = false;
};

int readInput(void* context, char* buffer, int length) {
    auto* in = static_cast<StreamInput*>(context);
    if (in->doctype || in->tooManyAttributes || in->error || in->overBudget) return -1;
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
        // Not a byte of what is refused reaches the parser.
        switch (in->scan.feed(std::string_view(buffer, n), n == 0)) {
        case MarkupScan::Verdict::Fine: break;
        case MarkupScan::Verdict::Doctype:
            in->doctype = true;
            in->line = in->scan.line();
            return -1;
        case MarkupScan::Verdict::TooManyAttributes:
            in->tooManyAttributes = true;
            in->line = in->scan.line();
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

#if LIBXML_VERSION >= 21200
void recordStreamError(void* first, const xmlError* error) {
#else
void recordStreamError(void* first, xmlErrorPtr error) {
#endif
    static_cast<FirstError*>(first)->record(error);
}

struct ReaderFree {
    void operator()(xmlTextReader* r) const { xmlFreeTextReader(r); }
};

}  // namespace

struct UntrustedXmlStream::State {
    std::string file;  // the quoted name
    StreamInput in;
    FirstError firstError;
    std::unique_ptr<xmlTextReader, ReaderFree> reader;
    XmlTree tree;  // the element last expanded
};

UntrustedXmlStream::UntrustedXmlStream(Source source, const std::string& name) : state_(std::make_unique<State>()) {
    StreamInput& in = state_->in;
    const std::string& file = state_->file = quoted(name);
    in.source = std::move(source);
    in.first.resize(kEncodingLookahead);
    std::size_t got = 0;
    while (got < in.first.size()) {
        const std::size_t n = in.source(in.first.data() + got, in.first.size() - got);
        if (n == 0) {
            in.ended = true;
            break;
        }
        got += n;
    }
    in.first.resize(got);
    if (in.first.empty()) throw Failure(FailureKind::Input, emptyDocument(file));
    const char* encoding = undeclaredEncoding(in.first, in.ended);
    silenceXmlLibrary();
    state_->reader.reset(xmlReaderForIO(readInput, closeInput, &in, nullptr, encoding, kParseOptions));
    if (!state_->reader) throw Failure(FailureKind::Input, noMemory(file));
    xmlTextReaderSetStructuredErrorHandler(state_->reader.get(), recordStreamError, &state_->firstError);
}

UntrustedXmlStream::~UntrustedXmlStream() = default;

void UntrustedXmlStream::fail() {
    const StreamInput& in = state_->in;
    if (in.error) std::rethrow_exception(in.error);
    if (in.doctype) throw Failure(FailureKind::Input, doctypeRefusal(state_->file, in.line));
    if (in.tooManyAttributes) throw Failure(FailureKind::Input, tooManyAttributes(state_->file, in.line));
    throw Failure(FailureKind::Input, notWellFormed(state_->file, state_->firstError));
}

bool UntrustedXmlStream::read() {
    xmlTextReader* reader = state_->reader.get();
    const int rc = xmlTextReaderRead(reader);
    if (rc < 0) fail();
    // A declaration the scan of the prolog let through (it cannot tell
    // every encoding) is refused all the same.
    if (rc == 1 && xmlTextReaderNodeType(reader) == XML_READER_TYPE_DOCUMENT_TYPE) {
        state_->in.doctype = true;
        fail();
    }
    return rc == 1;
}

bool UntrustedXmlStream::skip() {
    const int rc = xmlTextReaderNext(state_->reader.get());
    if (rc < 0) fail();
    return rc == 1;
}

XmlElementStream::Node UntrustedXmlStream::node() const {
    switch (xmlTextReaderNodeType(state_->reader.get())) {
    case XML_READER_TYPE_ELEMENT: return Node::Element;
    case XML_READER_TYPE_END_ELEMENT: return Node::EndElement;
    default: return Node::Other;
    }
}

int UntrustedXmlStream::depth() const { return xmlTextReaderDepth(state_->reader.get()); }

std::string_view UntrustedXmlStream::name() const {
    const xmlChar* name = xmlTextReaderConstName(state_->reader.get());
    return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

std::optional<std::string> UntrustedXmlStream::attribute(std::string_view attributeName) const {
    xmlChar* value = xmlTextReaderGetAttribute(state_->reader.get(), BAD_CAST std::string(attributeName).c_str());
    if (value == nullptr) return std::nullopt;
    std::string text = reinterpret_cast<const char*>(value);
    xmlFree(value);
    return text;
}

bool UntrustedXmlStream::isEmptyElement() const { return xmlTextReaderIsEmptyElement(state_->reader.get()) == 1; }

namespace {

std::string ownedText(xmlChar* text) {
    std::string out = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return out;
}

// An element's name and attributes (by their names, as xmlGetProp finds them).
void copyElement(const xmlNode* node, XmlElement& element) {
    element.name = reinterpret_cast<const char*>(node->name);
    element.attributes.clear();
    for (const xmlAttr* a = node->properties; a != nullptr; a = a->next)
        element.attributes.emplace_back(reinterpret_cast<const char*>(a->name),
                                        ownedText(xmlNodeListGetString(node->doc, a->children, 1)));
}

}  // namespace

const XmlTree* UntrustedXmlStream::expand(std::uint64_t limit) {
    StreamInput& in = state_->in;
    in.budgetEnd = in.total + limit;
    const xmlNode* node = xmlTextReaderExpand(state_->reader.get());
    if (in.overBudget) return nullptr;
    if (node == nullptr) fail();
    in.budgetEnd = 0;
    XmlTree& tree = state_->tree;
    copyElement(node, tree.start());
    for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        XmlElement& child = tree.addChild();
        copyElement(c, child);
        child.text = ownedText(xmlNodeGetContent(c));
    }
    return &tree;
}

}  // namespace kmt3
