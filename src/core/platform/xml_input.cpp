#include "core/platform/xml_input.h"

#include "core/platform/file_descriptor.h"
#include "core/platform/paths.h"
#include "core/platform/system_messages.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>
#include <libxml/tree.h>
#include <libxml/xmlstring.h>

#include <cerrno>
#include <cstring>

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
    const std::string name = quoted(toUtf8(file));
    std::error_code ec;
    if (fs::is_directory(file, ec)) throw InputError("Вместо файла указана папка " + name);
    const Handle in{::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (in.h == INVALID_HANDLE_VALUE)
        throw InputError("Не удалось открыть файл " + name + ": " + systemErrorText(lastSystemError()));
    // A device or a pipe (CON, NUL, \\.\pipe\…) is refused before it is read.
    if (::GetFileType(in.h) != FILE_TYPE_DISK)
        throw InputError(name + " не является обычным файлом (это устройство, канал или другой особый файл); "
                                "читаются только обычные файлы");
    LARGE_INTEGER length{};
    if (!::GetFileSizeEx(in.h, &length))
        throw InputError("Не удалось прочитать файл " + name + ": " + systemErrorText(lastSystemError()));
    const auto size = static_cast<std::uintmax_t>(length.QuadPart);
    const auto tooLarge = [&](std::uintmax_t bytes) {
        return InputError("Файл " + name + " слишком велик (" + std::to_string(bytes) +
                          " байт): читаются файлы не больше " + megabytes(maxBytes));
    };
    if (size > maxBytes) throw tooLarge(size);
    // Read at most one byte past the limit, in case the file grows meanwhile.
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > maxBytes) throw tooLarge(bytes.size());
            bytes.resize(bytes.size() + 4096);
        }
        const std::size_t room = bytes.size() - got;
        DWORD n = 0;
        if (!::ReadFile(in.h, bytes.data() + got, room > 0x40000000 ? 0x40000000 : static_cast<DWORD>(room), &n,
                        nullptr))
            throw InputError("Не удалось прочитать файл " + name + ": " + systemErrorText(lastSystemError()));
        if (n == 0) break;
        got += n;
    }
    bytes.resize(got);
    if (bytes.size() > maxBytes) throw tooLarge(bytes.size());
    return bytes;
}

#else

std::string readInputFile(const fs::path& file, std::uintmax_t maxBytes) {
    const std::string name = quoted(toUtf8(file));
    std::error_code ec;
    if (fs::is_directory(file, ec)) throw InputError("Вместо файла указана папка " + name);
    // Not blocking: a pipe would otherwise wait for a writer before the
    // check below could refuse it.
    const FileDescriptor in{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (!in.valid()) throw InputError("Не удалось открыть файл " + name + ": " + systemErrorText(errno));
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) throw InputError("Не удалось прочитать файл " + name + ": " + systemErrorText(errno));
    if (!S_ISREG(st.st_mode))
        throw InputError(name + " не является обычным файлом (это устройство, канал или другой особый файл); "
                                "читаются только обычные файлы");
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    const auto tooLarge = [&](std::uintmax_t bytes) {
        return InputError("Файл " + name + " слишком велик (" + std::to_string(bytes) +
                          " байт): читаются файлы не больше " + megabytes(maxBytes));
    };
    if (size > maxBytes) throw tooLarge(size);
    // Read at most one byte past the limit, in case the file grows meanwhile.
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > maxBytes) throw tooLarge(bytes.size());
            bytes.resize(bytes.size() + 4096);
        }
        const ssize_t n = ::read(in.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw InputError("Не удалось прочитать файл " + name + ": " + systemErrorText(errno));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    if (bytes.size() > maxBytes) throw tooLarge(bytes.size());
    return bytes;
}

#endif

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

struct ParseState {
    bool doctype = false;
    long doctypeLine = 0;
    bool failed = false;
    XmlErrorInfo first;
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
    ParseState& state = stateOf(context);
    if (state.failed || error == nullptr || error->level < XML_ERR_ERROR) return;
    state.failed = true;
    state.first = xmlErrorInfo(error);
}

bool declaresEncoding(const std::string& bytes) {
    if (bytes.compare(0, 5, "<?xml") != 0) return false;
    return bytes.substr(0, bytes.find("?>")).find("encoding") != std::string::npos;
}

bool hasByteOrderMark(const std::string& bytes) {
    return bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 || bytes.compare(0, 2, "\xFF\xFE") == 0 ||
           bytes.compare(0, 2, "\xFE\xFF") == 0;
}

// libxml2's own error printing (encoding and I/O complaints on stderr): the
// caller hears of a failure through the message instead.
void quiet(void*, const char*, ...) {}

struct ContextFree {
    void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};

}  // namespace

XmlDocument parseUntrustedXml(const std::string& bytes, const std::string& name) {
    const std::string file = quoted(name);
    if (bytes.empty()) throw InputError("Файл " + file + " пуст: в нём нет документа XML");
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
        throw InputError("Файл " + file + " слишком велик для документа XML");
    const bool legacy = !declaresEncoding(bytes) && !hasByteOrderMark(bytes) &&
                        xmlCheckUTF8(reinterpret_cast<const xmlChar*>(bytes.c_str())) == 0;
    xmlSetGenericErrorFunc(nullptr, quiet);
    std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlNewParserCtxt());
    if (!context) throw InputError("Недостаточно памяти для чтения файла " + file);
    ParseState state;
    context->_private = &state;
    context->sax->internalSubset = refuseDoctype;
    context->sax->serror = recordError;
    // No network, no DTD loaded, entities left as references, no error text
    // printed; line numbers past 65535 kept.
    const int options = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                        XML_PARSE_BIG_LINES;
    XmlDocument doc(xmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                      legacy ? "windows-1251" : nullptr, options));
    if (state.doctype || (doc && (doc->intSubset != nullptr || doc->extSubset != nullptr)))
        throw InputError("Файл " + file + " содержит объявление типа документа (<!DOCTYPE …>" +
                         (state.doctypeLine > 0 ? ", строка " + std::to_string(state.doctypeLine) : std::string()) +
                         "). Такие файлы не читаются: объявленные в них сущности могут занять всю память. "
                         "Удалите объявление <!DOCTYPE …> из файла");
    if (!doc || !context->wellFormed) {
        if (state.failed)
            throw InputError("Файл " + file + " не является правильным документом XML: строка " +
                             std::to_string(state.first.line) + ": " + xmlErrorText(state.first));
        throw InputError("Файл " + file + " не является правильным документом XML");
    }
    return doc;
}

}  // namespace kmt3
