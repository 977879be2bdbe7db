/*
 * Uploads an archive to the collection server over HTTP(S) with libcurl and turns the outcome into
 * a message for the user. uploadArchive calls uploadOnce, which reads the archive into memory and
 * posts it as a multipart form with the head institution id. uploadOnce follows redirects itself,
 * vetting each one with redirectProblem, and uploadArchive then writes the outcome to the event
 * log. The server's body is capped by collect, converted to UTF-8 by answerText, made printable,
 * and read by interpretAnswer, which takes the answer's last digit as the result code. Transfer
 * carries the body and the caller's UploadControl to the libcurl callbacks, while proxyShown and
 * proxyFailure word proxy failures without showing credentials.
 */
#include "core/exchange/upload.h"

#include "core/platform/event_log.h"
#include "core/platform/paths.h"

#include <curl/curl.h>
#include <libxml/encoding.h>
#include <libxml/xmlstring.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>

namespace kmt3::exchange {

namespace {

constexpr std::string_view kSendError = "Ошибка при отправке копии выходного файла на сервер.\n\r";
constexpr std::string_view kArchiveMissing = "Ошибка отправки выходного файла на сервер.\n\rНе найден выходной файл.";
constexpr std::string_view kCancelled = "Отправка копии выходного файла на сервер прервана.";
// An answer longer than this is not one of the server's.
constexpr std::size_t kMaxAnswerBytes = 1024 * 1024;

Message error(std::string text) {
    return {std::move(text), std::string(kErrorCaption), MessageIcon::Error};
}

// A result with status Failed whose message carries the error caption; code, answer and address
// keep their defaults.
UploadResult failed(std::string text) {
    UploadResult r;
    r.status = UploadStatus::Failed;
    r.message = error(std::move(text));
    return r;
}

// The answer as UTF-8 text: a server that answers in windows-1251 is read so.
std::string answerText(const std::string& bytes) {
    // xmlCheckUTF8 returns nonzero for valid UTF-8, but it reads through c_str and stops at the
    // first NUL. The find sends a body with an embedded NUL to the conversion rather than passing
    // it as checked.
    if (xmlCheckUTF8(reinterpret_cast<const xmlChar*>(bytes.c_str())) != 0 &&
        bytes.find('\0') == std::string::npos)
        return bytes;
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler("windows-1251");
    // Without a windows-1251 handler the bytes come back unchanged, just as they do when a buffer
    // or the conversion fails below.
    if (handler == nullptr) return bytes;
    std::string out;
    xmlBufferPtr in = xmlBufferCreate();
    xmlBufferPtr converted = xmlBufferCreate();
    if (in != nullptr && converted != nullptr &&
        xmlBufferAdd(in, reinterpret_cast<const xmlChar*>(bytes.data()), static_cast<int>(bytes.size())) == 0 &&
        xmlCharEncInFunc(handler, converted, in) >= 0)
        out.assign(reinterpret_cast<const char*>(xmlBufferContent(converted)),
                   static_cast<std::size_t>(xmlBufferLength(converted)));
    else
        out = bytes;
    xmlBufferFree(in);
    xmlBufferFree(converted);
    xmlCharEncCloseFunc(handler);
    return out;
}

// The answer as it may be shown in a terminal or a message box: a control
// character other than a line break (an escape sequence would move the
// cursor, clear the screen or retitle the window) is shown as its code,
// "\x1B"; a line break stays.
std::string printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Writes a byte as \x and two uppercase hex digits, so ESC (27) becomes \x1B.
    const auto escaped = [&](unsigned code) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        out += "\\x";
        out += kHex[(code >> 4) & 0xF];
        out += kHex[code & 0xF];
    };
    // Walks the bytes once: C0 controls and DEL are escaped directly. A two-byte UTF-8 C1 control
    // (C2 80 to C2 9F) is escaped as its second byte, so CSI, C2 9B, shows as \x9B. Other bytes,
    // multibyte characters included, are copied as they are.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\r') {
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            escaped(c);
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // U+0080 … U+009F: the eight-bit controls, CSI among them.
            escaped(static_cast<unsigned char>(text[++i]));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The last characters of a text, "…" before them when it is longer; never
// half a character.
std::string lastCharacters(const std::string& text, std::size_t count) {
    std::size_t at = text.size();
    // Counts characters from the end. Each step moves back one byte, then over continuation bytes
    // (10xxxxxx) to a lead byte. For "абв" and count 2, at stops on the first byte of б and the
    // result is "…бв". When at reaches 0, the whole text fits and gets no ellipsis.
    for (std::size_t n = 0; at > 0 && n < count; ++n) {
        --at;
        while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    }
    return at == 0 ? text : "…" + text.substr(at);
}

// State shared by the write and progress callbacks of one upload. control must point at the
// caller's UploadControl before the transfer starts, since onProgress reads through it.
struct Transfer {
    std::string body;
    // Set by collect when the body would pass kMaxAnswerBytes, so uploadOnce can tell this case
    // from other write errors.
    bool tooLong = false;
    const UploadControl* control = nullptr;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->body.size() + n > kMaxAnswerBytes) {
        // The cap is on the whole body: a chunk that would cross it is refused entirely, not kept
        // in part. libcurl then reports a write error, which uploadOnce recognises through this
        // flag.
        t->tooLong = true;
        return 0;  // ends the transfer
    }
    t->body.append(data, n);
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
    const auto* t = static_cast<Transfer*>(user);
    // A nonzero return makes libcurl abort with CURLE_ABORTED_BY_CALLBACK, which uploadOnce
    // reports as Cancelled. The flag is polled on each progress call, so a cancel takes effect at
    // the next call.
    if (t->control->cancel != nullptr && t->control->cancel->load()) return 1;
    // Passes the upload's bytes sent and total; the download counts are ignored.
    if (t->control->progress) t->control->progress(ulnow, ultotal);
    return 0;
}

void globalInit() {
    static std::once_flag once;
    // std::call_once makes curl_global_init run once, even when uploads start on several threads
    // together.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Deleters that tie each libcurl handle to its own cleanup function, so every early return of
// uploadOnce releases what was allocated.
struct EasyFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct MimeFree {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};
struct ListFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

// Maps the libcurl codes a user is likely to meet to short Russian explanations, and any other
// code to a generic transfer-error text. The numeric code is appended in parentheses, so the exact
// cause stays visible.
std::string transferErrorText(int code) {
    const auto rc = static_cast<CURLcode>(code);
    const char* text = nullptr;
    switch (rc) {
    case CURLE_UNSUPPORTED_PROTOCOL: text = "адрес сервера должен начинаться с http:// или https://"; break;
    case CURLE_URL_MALFORMAT: text = "адрес сервера записан неверно"; break;
    case CURLE_COULDNT_RESOLVE_PROXY: text = "не найден прокси-сервер с таким именем"; break;
    case CURLE_COULDNT_RESOLVE_HOST: text = "не найден сервер с таким именем"; break;
    case CURLE_COULDNT_CONNECT: text = "не удалось подключиться к серверу: он не отвечает или не принимает соединения"; break;
    case CURLE_OPERATION_TIMEDOUT: text = "сервер не ответил за отведённое время"; break;
    case CURLE_SSL_CONNECT_ERROR: text = "не удалось установить защищённое соединение"; break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR: text = "сертификат сервера не прошёл проверку"; break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE: text = "соединение с сервером прервалось"; break;
    case CURLE_GOT_NOTHING: text = "сервер закрыл соединение, ничего не ответив"; break;
    case CURLE_TOO_MANY_REDIRECTS: text = "сервер перенаправляет запрос слишком много раз"; break;
    case CURLE_WEIRD_SERVER_REPLY: text = "сервер ответил не по протоколу HTTP"; break;
    case CURLE_OUT_OF_MEMORY: text = "недостаточно памяти"; break;
    case CURLE_READ_ERROR: text = "не удалось прочитать отправляемый файл"; break;
    case CURLE_WRITE_ERROR: text = "не удалось принять ответ сервера"; break;
    default: break;
    }
    return std::string(text != nullptr ? text : "ошибка передачи данных") + " (код " + std::to_string(code) + ")";
}

namespace {

struct UrlFree {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using Url = std::unique_ptr<CURLU, UrlFree>;

// Returns null both when no handle can be allocated and when the text does not parse; callers
// treat the two alike.
Url parsedUrl(const std::string& url, unsigned flags = 0) {
    Url u(curl_url());
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), flags) != CURLUE_OK) return nullptr;
    return u;
}

// An absent or unreadable part yields an empty string.
std::string urlPart(const Url& u, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    std::string out;
    if (curl_url_get(u.get(), part, &text, flags) == CURLUE_OK && text != nullptr) out = text;
    curl_free(text);
    return out;
}

// Used to compare schemes and hosts without regard to case.
std::string lowerCase(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "host:port" of an address, for messages: never the user name or password
// an address may carry. Empty for an address that is none.
std::string hostAndPort(const std::string& url, unsigned flags = 0) {
    const Url u = parsedUrl(url, flags);
    if (!u) return {};
    const std::string host = urlPart(u, CURLUPART_HOST);
    const std::string port = urlPart(u, CURLUPART_PORT);
    return host.empty() || port.empty() ? host : host + ":" + port;
}

// " host:port" of the server's address, for messages.
std::string serverOf(const std::string& url) {
    // The leading space lets callers append the result straight onto a sentence; an unparsable
    // address adds nothing.
    const std::string hp = hostAndPort(url);
    return hp.empty() ? hp : " " + hp;
}

// The address as it may be shown and logged: without its user name and
// password.
std::string shownAddress(const std::string& url) {
    Url u = parsedUrl(url);
    if (!u) return {};
    // Setting the user and password parts to null removes them before the address is rebuilt.
    curl_url_set(u.get(), CURLUPART_USER, nullptr, 0);
    curl_url_set(u.get(), CURLUPART_PASSWORD, nullptr, 0);
    return urlPart(u, CURLUPART_URL);
}

bool isHttpAddress(const std::string& url) {
    constexpr std::string_view scheme = "http://";
    return url.size() >= scheme.size() &&
           std::equal(scheme.begin(), scheme.end(), url.begin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

std::optional<std::string> redirectProblem(const std::string& from, const std::string& to) {
    const Url a = parsedUrl(from);
    const Url b = parsedUrl(to);
    if (!a || !b) return "на адрес, записанный неверно";
    const std::string schemeA = lowerCase(urlPart(a, CURLUPART_SCHEME));
    const std::string schemeB = lowerCase(urlPart(b, CURLUPART_SCHEME));
    if (schemeB != "http" && schemeB != "https") return "на адрес, который не начинается с http:// или https://";
    if (lowerCase(urlPart(a, CURLUPART_HOST)) != lowerCase(urlPart(b, CURLUPART_HOST))) return "на другой сервер";
    if (schemeA == "https" && schemeB == "http") return "с защищённого соединения (https) на незащищённое (http)";
    if (schemeA == schemeB &&
        urlPart(a, CURLUPART_PORT, CURLU_DEFAULT_PORT) != urlPart(b, CURLUPART_PORT, CURLU_DEFAULT_PORT))
        return "на другой порт сервера";
    return std::nullopt;
}

namespace {

// The proxy an upload goes through, as a message may name it ("host:port",
// never its credentials); empty when it goes direct or the environment's
// variables name none.
std::string proxyShown(const UploadRequest& request) {
    // An explicit proxy is named from the request itself, where credentials are held apart and so
    // never appear.
    if (request.proxy.enabled && !request.proxy.server.empty())
        return request.proxy.server + (request.proxy.port > 0 ? ":" + std::to_string(request.proxy.port) : "");
    if (!request.proxyFromEnvironment) return {};
    static constexpr std::array<const char*, 4> kHttp = {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"};
    static constexpr std::array<const char*, 4> kHttps = {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};
    for (const char* name : isHttpAddress(request.url) ? kHttp : kHttps) {
        const char* value = std::getenv(name);
        // CURLU_GUESS_SCHEME lets a bare host:port parse, and CURLU_NON_SUPPORT_SCHEME accepts a
        // scheme the URL parser does not know.
        if (value != nullptr && *value != '\0')
            return hostAndPort(value, CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME);
    }
    return {};
}

// The failure of a transfer that a proxy is the cause of, said of the
// proxy; none when the proxy is not to blame.
std::optional<std::string> proxyFailure(const UploadRequest& request, CURL* c, CURLcode rc) {
    const std::string shown = proxyShown(request);
    const std::string named = shown.empty() ? "Прокси-сервер" : "Прокси-сервер " + shown;
    long connectCode = 0;
    // A 407 from the proxy asks for credentials, whether it came on the CONNECT tunnel or as the
    // final answer of a plain HTTP request. It is tested before the general CONNECT status of 300
    // or more, which means the proxy refused the tunnel.
    curl_easy_getinfo(c, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (connectCode == 407 || (rc == CURLE_OK && status == 407))
        return named +
               " требует авторизации (HTTP 407). Укажите имя пользователя и пароль в его адресе: "
               "пользователь:пароль@адрес:порт.";
    if (connectCode >= 300)
        return named + " не пропустил соединение с сервером" + serverOf(request.url) + " (HTTP " +
               std::to_string(connectCode) + ").";
    if (rc == CURLE_COULDNT_RESOLVE_PROXY)
        return "Сбой соединения с прокси-сервером" + (shown.empty() ? std::string() : " " + shown) + ": " +
               transferErrorText(rc) + ".";
    // A refused connection is blamed on the proxy only when the request names one explicitly. With
    // an environment proxy, it falls through to the general server failure.
    if (rc == CURLE_COULDNT_CONNECT && request.proxy.enabled && !shown.empty())
        return "Сбой соединения с прокси-сервером " + shown +
               ": не удалось подключиться к прокси-серверу: он не отвечает или не принимает соединения (код " +
               std::to_string(static_cast<int>(rc)) + ").";
    return std::nullopt;
}

}  // namespace

UploadResult interpretAnswer(const std::string& raw) {
    UploadResult r;
    // The printable answer is built before any check, so a malformed answer can still be shown to
    // the user.
    r.answer = printable(answerText(raw));
    if (raw.empty()) return failed(std::string(kSendError) + "Сервер прислал пустой ответ.");
    const char last = raw.back();
    // The result code is the last raw byte, which must be a digit. An answer ending in "2" yields
    // code 2, the wrong-format message, while a trailing newline or space fails this test.
    if (last < '0' || last > '9') {
        UploadResult f = failed(std::string(kSendError) + "Ответ сервера не оканчивается кодом результата: «" +
                                lastCharacters(r.answer, 200) +
                                "».");
        // failed builds a fresh result, so the answer is copied back in to keep it.
        f.answer = r.answer;
        return f;
    }
    r.status = UploadStatus::Answered;
    r.code = last - '0';
    switch (r.code) {
    case 0:
        r.message = {"Копия выходного файла сформирована и отправлена на сервер.", std::string(kMessageCaption),
                     MessageIcon::Information};
        break;
    case 1: r.message = error(std::string(kSendError) + "Задан неверный параметр."); break;
    case 2: r.message = error(std::string(kSendError) + "Неверный формат выходного файла."); break;
    case 3: r.message = error(std::string(kSendError) + "Сбор информации по форме завершен."); break;
    // Codes 4 to 9 have no fixed text, so the server's own answer is shown as a plain
    // informational message.
    default:
        r.message = {r.answer, {}, MessageIcon::Information};
        r.plainMessage = true;
        break;
    }
    return r;
}

namespace {

// How many times one upload follows a redirect of the server's.
constexpr int kMaxRedirects = 10;

UploadResult uploadOnce(const UploadRequest& request, const UploadControl& control) {
    std::string archive;
    {
        // The whole archive is read into memory first; a missing or unreadable file fails before
        // any connection is made.
        std::ifstream in(request.archive, std::ios::binary);
        if (!in) return failed(std::string(kArchiveMissing));
        std::ostringstream s;
        s << in.rdbuf();
        archive = s.str();
    }
    globalInit();
    std::unique_ptr<CURL, EasyFree> curl(curl_easy_init());
    if (!curl) return failed(std::string(kSendError) + "Не удалось начать соединение.");
    CURL* c = curl.get();

    std::unique_ptr<curl_mime, MimeFree> mime(curl_mime_init(c));
    // The form has two parts: the archive under the field name filename, carrying the archive's
    // own file name, and the head institution id under ID.
    curl_mimepart* file = curl_mime_addpart(mime.get());
    curl_mime_name(file, "filename");
    curl_mime_data(file, archive.data(), archive.size());
    curl_mime_filename(file, toUtf8(request.archive.filename()).c_str());
    curl_mime_type(file, "text/html");
    curl_mimepart* id = curl_mime_addpart(mime.get());
    curl_mime_name(id, "ID");
    curl_mime_data(id, std::to_string(request.headInstitutionId).c_str(), CURL_ZERO_TERMINATED);

    std::unique_ptr<curl_slist, ListFree> headers(curl_slist_append(nullptr, "Accept: text/html, */*"));
    Transfer transfer;
    transfer.control = &control;

    // Only http and https are allowed, for the first request and for every redirect target.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed here, one by one, each checked first.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");  // cookies kept for the redirects of this upload
    curl_easy_setopt(c, CURLOPT_USERAGENT, "KMT-3");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connectTimeoutSeconds));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(request.timeoutSeconds));
    // Keeps libcurl from using signals for its timeouts, which matters when the upload runs on a
    // worker thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    // Progress callbacks are off unless this is cleared, and onProgress needs them to report and
    // to cancel.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    std::string proxy;
    if (request.proxy.enabled && !request.proxy.server.empty()) {
        // Credentials go before the host as user:password@host; proxyShown leaves them out of
        // messages.
        proxy = (request.proxy.credentials.empty() ? "" : request.proxy.credentials + "@") + request.proxy.server;
        curl_easy_setopt(c, CURLOPT_PROXY, proxy.c_str());
        // A port outside 1 to 65535 is left unset, so libcurl takes the port from the host string
        // or its default.
        if (request.proxy.port > 0 && request.proxy.port <= 65535)
            curl_easy_setopt(c, CURLOPT_PROXYPORT, static_cast<long>(request.proxy.port));
    } else if (request.proxyFromEnvironment) {
        // libcurl reads the environment itself; it leaves HTTP_PROXY out
        // (a web server's CGI sets it from a request header), which a
        // desktop program may take.
        const char* lower = std::getenv("http_proxy");
        const char* upper = std::getenv("HTTP_PROXY");
        // Applies only to plain http addresses and only when http_proxy is unset or empty, so a
        // set http_proxy still wins.
        if (isHttpAddress(request.url) && (lower == nullptr || *lower == '\0') && upper != nullptr && *upper != '\0')
            curl_easy_setopt(c, CURLOPT_PROXY, upper);
    } else {
        curl_easy_setopt(c, CURLOPT_PROXY, "");  // a direct connection, whatever the environment says
    }

    std::string target = request.url;
    // One handle serves every hop, so cookies, proxy and options carry over, and each pass sends
    // the whole form to the current target.
    for (int redirects = 0;; ++redirects) {
        // Cleared so that only the final hop's body is interpreted, never a redirect page.
        transfer.body.clear();
        curl_easy_setopt(c, CURLOPT_URL, target.c_str());
        const CURLcode rc = curl_easy_perform(c);
        // Tested first: a cancel ends with status Cancelled and an information message, not an
        // error.
        if (rc == CURLE_ABORTED_BY_CALLBACK) {
            UploadResult r;
            r.status = UploadStatus::Cancelled;
            r.message = {std::string(kCancelled), std::string(kMessageCaption), MessageIcon::Information};
            return r;
        }
        // Tested before rc, because collect's refusal surfaces as a write error that would
        // otherwise read as a failed transfer.
        if (transfer.tooLong) return failed(std::string(kSendError) + "Ответ сервера слишком длинный.");
        if (const auto cause = proxyFailure(request, c, rc)) return failed(std::string(kSendError) + *cause);
        if (rc != CURLE_OK)
            return failed(std::string(kSendError) + "Сбой соединения с сервером" + serverOf(target) + ": " +
                          transferErrorText(rc) + ".");
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        char* location = nullptr;
        curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
        // Only a 3xx answer with a Location is followed; a 3xx without one goes to interpretAnswer
        // below.
        if (status >= 300 && status < 400 && location != nullptr) {
            const std::string next = location;
            // redirects counts the hops already followed, so ten are followed and an eleventh
            // fails with the too-many-redirects text.
            if (redirects == kMaxRedirects)
                return failed(std::string(kSendError) + "Сбой соединения с сервером" + serverOf(request.url) + ": " +
                              transferErrorText(CURLE_TOO_MANY_REDIRECTS) + ".");
            if (const auto problem = redirectProblem(target, next)) {
                UploadResult r = failed(std::string(kSendError) + "Сервер" + serverOf(target) +
                                        " перенаправил отправку " + *problem + " (" + shownAddress(next) +
                                        "); туда копия выходного файла не отправлена.");
                // Records the server that issued the rejected redirect; the refused target appears
                // only in the message.
                r.address = shownAddress(target);
                return r;
            }
            target = next;
            continue;
        }
        // A status of 400 or more is an HTTP error; any other status has its body read for the
        // result code.
        UploadResult r = status >= 400 ? failed(std::string(kSendError) + "Сервер ответил ошибкой HTTP " +
                                                std::to_string(status) + ".")
                                       : interpretAnswer(transfer.body);
        // The final address, without credentials, records which server the archive reached after
        // any redirects.
        r.address = shownAddress(target);
        return r;
    }
}

}  // namespace

// Each outcome, whether success, cancellation or failure, is written to the event log with the
// archive path, and the result is returned unchanged.
UploadResult uploadArchive(const UploadRequest& request, const UploadControl& control) {
    UploadResult r = uploadOnce(request, control);
    std::string outcome;
    switch (r.status) {
    case UploadStatus::Answered: outcome = "ответ сервера " + std::to_string(r.code) + ": " + r.message.text; break;
    case UploadStatus::Cancelled: outcome = "прервано"; break;
    case UploadStatus::Failed: outcome = "ошибка: " + r.message.text; break;
    }
    // Which server got the archive, when one did: a redirect may have led
    // the upload elsewhere than the address set.
    if (!r.address.empty()) outcome += " (адрес " + r.address + ")";
    eventlog::record(eventlog::Event::Upload, request.archive, std::move(outcome));
    return r;
}

}  // namespace kmt3::exchange
