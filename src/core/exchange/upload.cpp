#include "core/exchange/upload.h"

#include "core/checks/check_messages.h"
#include "core/platform/paths.h"

#include <curl/curl.h>
#include <libxml/encoding.h>
#include <libxml/xmlstring.h>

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

checks::Message error(std::string text) {
    return {std::move(text), std::string(checks::kErrorCaption), checks::MessageIcon::Error};
}

UploadResult failed(std::string text) {
    UploadResult r;
    r.status = UploadStatus::Failed;
    r.message = error(std::move(text));
    return r;
}

// The answer as UTF-8 text: a server that answers in windows-1251 is read so.
std::string answerText(const std::string& bytes) {
    if (xmlCheckUTF8(reinterpret_cast<const xmlChar*>(bytes.c_str())) != 0 &&
        bytes.find('\0') == std::string::npos)
        return bytes;
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler("windows-1251");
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

struct Transfer {
    std::string body;
    bool tooLong = false;
    const UploadControl* control = nullptr;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->body.size() + n > kMaxAnswerBytes) {
        t->tooLong = true;
        return 0;  // ends the transfer
    }
    t->body.append(data, n);
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
    const auto* t = static_cast<Transfer*>(user);
    if (t->control->cancel != nullptr && t->control->cancel->load()) return 1;
    if (t->control->progress) t->control->progress(ulnow, ultotal);
    return 0;
}

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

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

UploadResult interpretAnswer(const std::string& raw) {
    UploadResult r;
    r.answer = answerText(raw);
    if (raw.empty()) return failed(std::string(kSendError) + "Сервер прислал пустой ответ.");
    const char last = raw.back();
    if (last < '0' || last > '9') {
        UploadResult f = failed(std::string(kSendError) + "Ответ сервера не оканчивается кодом результата: «" +
                                (r.answer.size() > 200 ? "…" + r.answer.substr(r.answer.size() - 200) : r.answer) +
                                "».");
        f.answer = r.answer;
        return f;
    }
    r.status = UploadStatus::Answered;
    r.code = last - '0';
    switch (r.code) {
    case 0:
        r.message = {"Копия выходного файла сформирована и отправлена на сервер.", std::string(checks::kMessageCaption),
                     checks::MessageIcon::Information};
        break;
    case 1: r.message = error(std::string(kSendError) + "Задан неверный параметр."); break;
    case 2: r.message = error(std::string(kSendError) + "Неверный формат выходного файла."); break;
    case 3: r.message = error(std::string(kSendError) + "Сбор информации по форме завершен."); break;
    default:
        r.message = {r.answer, {}, checks::MessageIcon::Information};
        r.plainMessage = true;
        break;
    }
    return r;
}

UploadResult uploadArchive(const UploadRequest& request, const UploadControl& control) {
    std::string archive;
    {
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
    char errorText[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    // A redirected upload is posted again, not turned into a GET.
    curl_easy_setopt(c, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");  // cookies kept for the redirects of this upload
    curl_easy_setopt(c, CURLOPT_USERAGENT, "KMT-3");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connectTimeoutSeconds));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(request.timeoutSeconds));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    if (request.proxy.enabled && !request.proxy.server.empty()) {
        curl_easy_setopt(c, CURLOPT_PROXY, request.proxy.server.c_str());
        if (request.proxy.port > 0 && request.proxy.port <= 65535)
            curl_easy_setopt(c, CURLOPT_PROXYPORT, static_cast<long>(request.proxy.port));
    } else {
        curl_easy_setopt(c, CURLOPT_PROXY, "");  // a direct connection, whatever the environment says
    }

    const CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_ABORTED_BY_CALLBACK) {
        UploadResult r;
        r.status = UploadStatus::Cancelled;
        r.message = {std::string(kCancelled), std::string(checks::kMessageCaption), checks::MessageIcon::Information};
        return r;
    }
    if (transfer.tooLong) return failed(std::string(kSendError) + "Ответ сервера слишком длинный.");
    if (rc != CURLE_OK) {
        const std::string detail = errorText[0] != '\0' ? errorText : curl_easy_strerror(rc);
        return failed(std::string(kSendError) + "Сбой соединения с сервером: " + detail);
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400)
        return failed(std::string(kSendError) + "Сервер ответил ошибкой HTTP " + std::to_string(status) + ".");
    return interpretAnswer(transfer.body);
}

}  // namespace kmt3::exchange
