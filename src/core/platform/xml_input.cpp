#include "core/platform/xml_input.h"

#include "core/platform/paths.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>
#include <libxml/tree.h>
#include <libxml/xmlstring.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kmt3 {

namespace fs = std::filesystem;

void XmlDocumentFree::operator()(_xmlDoc* doc) const { xmlFreeDoc(doc); }

namespace {

std::string quoted(const std::string& name) { return "«" + name + "»"; }

std::string megabytes(std::uintmax_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " МБ"; }

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::string readInputFile(const fs::path& file, std::uintmax_t maxBytes) {
    const std::string name = quoted(toUtf8(file));
    std::error_code ec;
    if (fs::is_directory(file, ec)) throw InputError("Вместо файла указана папка " + name);
    // Not blocking: a pipe would otherwise wait for a writer before the
    // check below could refuse it.
    const Fd in{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (in.fd < 0) throw InputError("Не удалось открыть файл " + name + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(in.fd, &st) != 0) throw InputError("Не удалось прочитать файл " + name + ": " + std::strerror(errno));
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
        const ssize_t n = ::read(in.fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw InputError("Не удалось прочитать файл " + name + ": " + std::strerror(errno));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    if (bytes.size() > maxBytes) throw tooLarge(bytes.size());
    return bytes;
}

namespace {

struct ParseState {
    bool doctype = false;
    long doctypeLine = 0;
    bool failed = false;
    std::string firstError;
    int firstLine = 0;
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
    state.firstError = error->message != nullptr ? error->message : "";
    while (!state.firstError.empty() && (state.firstError.back() == '\n' || state.firstError.back() == '\r'))
        state.firstError.pop_back();
    state.firstLine = error->line;
    // The parser often ends its text with the same line: say it once.
    const std::string tail = " line " + std::to_string(error->line);
    if (state.firstError.size() > tail.size() &&
        state.firstError.compare(state.firstError.size() - tail.size(), tail.size(), tail) == 0)
        state.firstError.resize(state.firstError.size() - tail.size());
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
                             std::to_string(state.firstLine) + ": " + state.firstError);
        throw InputError("Файл " + file + " не является правильным документом XML");
    }
    return doc;
}

}  // namespace kmt3
