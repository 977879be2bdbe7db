// The upload of the federal archive to the collection server (a local
// stand-in) and the answer codes; the proxy from the platform's proxy list.

#include "core/exchange/output_files.h"
#include "core/exchange/proxy.h"
#include "core/exchange/send_copy.h"
#include "core/exchange/upload.h"
#include "core/platform/event_log.h"
#include "exchange_fixture.h"
#include "fixtures/collection_server.h"

#include <libxml/xmlstring.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <thread>
#include <string>
#include <vector>

using namespace kmt3;
using namespace kmt3::exchange;
using namespace kmt3::test;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

constexpr const char* kArchivePassword = "qmvtalro,sekgnuzpw586";
constexpr const char* kSendError = "Ошибка при отправке копии выходного файла на сервер.\n\r";

// A head database with a branch and the federal archive written from it.
struct Fixture {
    TestFolder folder;
    std::filesystem::path archive;
    Fixture() {
        auto db = folder.open();
        addInstitution(db, 1, 1, "Колледж", "02512345");
        addInstitution(db, 2, 1, "Филиал");
        addRow(db, 1, 1, 8, 1, 0, {{3, 5}});
        addRow(db, 2, 1, 8, 1, 0, {{3, 2}});
        const auto dir = folder.dir / "SendData";
        std::filesystem::create_directories(dir);
        archive = outputArchivePath(dir, createOutputXml(db, dir, 1, false, kArchivePassword));
    }
    UploadRequest request(const std::string& url) const {
        UploadRequest r;
        r.url = url;
        r.archive = archive;
        r.headInstitutionId = 1;
        r.connectTimeoutSeconds = 5;
        r.timeoutSeconds = 10;
        return r;
    }
};

}  // namespace

TEST(Upload, PostsTheArchiveAndTheHeadsId) {
    Fixture f;
    CollectionServer server(kArchivePassword);
    server.answer("Принято: 0");
    std::int64_t lastSent = 0, lastTotal = 0;
    UploadControl control;
    control.progress = [&](std::int64_t sent, std::int64_t total) {
        lastSent = sent;
        lastTotal = total;
    };
    const auto r = uploadArchive(f.request(server.url()), control);
    EXPECT_EQ(r.status, UploadStatus::Answered);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.accepted());
    EXPECT_EQ(r.message.text, "Копия выходного файла сформирована и отправлена на сервер.");
    EXPECT_EQ(r.message.caption, "Сообщение");
    EXPECT_EQ(r.message.icon, MessageIcon::Information);

    const auto u = server.last();
    ASSERT_TRUE(u);
    EXPECT_EQ(u->parts, 2u);
    EXPECT_EQ(u->fileName, f.archive.filename().string());
    EXPECT_EQ(u->contentType, "text/html");
    EXPECT_EQ(u->archive, readText(f.archive));
    EXPECT_EQ(u->institutions, 2) << u->readError;
    EXPECT_EQ(u->id, "1");
    EXPECT_EQ(u->accept, "text/html, */*");
    EXPECT_GT(lastTotal, static_cast<std::int64_t>(u->archive.size()));
    EXPECT_EQ(lastSent, lastTotal);
}

TEST(Upload, TheServersAnswerCodes) {
    struct Case {
        std::string answer;
        int code;
        std::string text;
        std::string caption;
        MessageIcon icon;
        bool plain;
    };
    const std::vector<Case> cases = {
        {"0", 0, "Копия выходного файла сформирована и отправлена на сервер.", "Сообщение",
         MessageIcon::Information, false},
        {"1", 1, std::string(kSendError) + "Задан неверный параметр.", "Ошибка", MessageIcon::Error, false},
        {"<html>2", 2, std::string(kSendError) + "Неверный формат выходного файла.", "Ошибка",
         MessageIcon::Error, false},
        {"3", 3, std::string(kSendError) + "Сбор информации по форме завершен.", "Ошибка", MessageIcon::Error,
         false},
        {"Сервер занят, повторите позже. 4", 4, "Сервер занят, повторите позже. 4", "", MessageIcon::Information,
         true},
        {"Код 7", 7, "Код 7", "", MessageIcon::Information, true},
        // An answer in windows-1251 is shown as text all the same.
        {"\xCA\xEE\xE4 9", 9, "Код 9", "", MessageIcon::Information, true},
    };
    Fixture f;
    CollectionServer server(kArchivePassword);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        server.answer(c.answer);
        const auto r = uploadArchive(f.request(server.url()));
        EXPECT_EQ(r.status, UploadStatus::Answered);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.message.text, c.text);
        EXPECT_EQ(r.message.caption, c.caption);
        EXPECT_EQ(r.message.icon, c.icon);
        EXPECT_EQ(r.plainMessage, c.plain);
    }
}

TEST(Upload, AnswersThatAreNoResultCode) {
    struct Case {
        const char* name;
        std::string answer;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"empty", "", 200, "Сервер прислал пустой ответ."},
        {"no digit at the end", "OK", 200, "«OK»"},
        {"a line break after the digit", "0\n", 200, "«0\n»"},
        {"an HTTP error", "0", 500, "Сервер ответил ошибкой HTTP 500."},
        {"not found", "", 404, "HTTP 404"},
    };
    Fixture f;
    CollectionServer server(kArchivePassword);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.answer(c.answer, c.status);
        const auto r = uploadArchive(f.request(server.url()));
        EXPECT_EQ(r.status, UploadStatus::Failed);
        EXPECT_THAT(r.message.text, StartsWith(kSendError));
        EXPECT_THAT(r.message.text, HasSubstr(c.message));
        EXPECT_EQ(r.message.caption, "Ошибка");
    }
}

TEST(Upload, NetworkFailuresAreOneReadableMessage) {
    Fixture f;
    {
        SCOPED_TRACE("a refused port");
        const int port = refusedPort();
        const auto r = uploadArchive(f.request("http://127.0.0.1:" + std::to_string(port) + "/up.php"));
        EXPECT_EQ(r.status, UploadStatus::Failed);
        EXPECT_EQ(r.message.text, std::string(kSendError) + "Сбой соединения с сервером 127.0.0.1:" +
                                      std::to_string(port) +
                                      ": не удалось подключиться к серверу: он не отвечает или не принимает "
                                      "соединения (код 7).");
    }
    {
        SCOPED_TRACE("a server that never answers");
        CollectionServer server(kArchivePassword);
        server.silent();
        auto request = f.request(server.url());
        request.timeoutSeconds = 1;
        const auto r = uploadArchive(request);
        EXPECT_EQ(r.status, UploadStatus::Failed);
        EXPECT_THAT(r.message.text, HasSubstr("Сбой соединения с сервером 127.0.0.1:"));
        EXPECT_THAT(r.message.text, HasSubstr("сервер не ответил за отведённое время (код 28)."));
    }
    {
        SCOPED_TRACE("a scheme other than http and https");
        const auto r = uploadArchive(f.request("ftp://127.0.0.1/up.php"));
        EXPECT_EQ(r.status, UploadStatus::Failed);
        EXPECT_THAT(r.message.text, HasSubstr("Сбой соединения с сервером 127.0.0.1: адрес сервера должен начинаться "
                                              "с http:// или https:// (код 1)."));
    }
    {
        SCOPED_TRACE("no archive");
        auto request = f.request("http://127.0.0.1:9/up.php");
        request.archive = f.folder.dir / "missing.zip";
        const auto r = uploadArchive(request);
        EXPECT_EQ(r.status, UploadStatus::Failed);
        EXPECT_EQ(r.message.text, "Ошибка отправки выходного файла на сервер.\n\rНе найден выходной файл.");
    }
}

TEST(Upload, FollowsARedirectWithItsCookie) {
    Fixture f;
    CollectionServer server(kArchivePassword);
    server.redirectOnce();
    server.answer("0");
    const auto r = uploadArchive(f.request(server.url()));
    EXPECT_EQ(r.code, 0) << r.message.text;
    const auto u = server.last();
    ASSERT_TRUE(u);
    EXPECT_EQ(u->path, "/final/up.php");
    EXPECT_EQ(u->cookie, "session=kmt3");
    EXPECT_EQ(u->institutions, 2) << u->readError;
    EXPECT_EQ(u->id, "1");
}

// The archive goes where it was sent: a redirect is followed on the same
// server only, and the log names the address that got the archive.
TEST(Upload, ARedirectIsFollowedOnTheSameServerOnly) {
    Fixture f;
    CollectionServer server(kArchivePassword);
    CollectionServer elsewhere(kArchivePassword);
    elsewhere.answer("0");
    const std::string other = std::to_string(elsewhere.port());
    struct Case {
        const char* name;
        std::string location;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"another host", "http://localhost:" + other + "/up.php", "перенаправил отправку на другой сервер"},
        {"another port", "http://127.0.0.1:" + other + "/up.php", "перенаправил отправку на другой порт сервера"},
        {"another scheme", "ftp://127.0.0.1:" + other + "/up.php", "на адрес, который не начинается с http://"},
        {"credentials in the address", "http://user:secret@localhost:" + other + "/up.php", "на другой сервер"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<eventlog::Entry> log;
        eventlog::setSink([&](const eventlog::Entry& e) { log.push_back(e); });
        server.redirectTo(c.location);
        const auto r = uploadArchive(f.request(server.url()));
        eventlog::setSink({});
        EXPECT_EQ(r.status, UploadStatus::Failed);
        EXPECT_THAT(r.message.text, AllOf(StartsWith(kSendError), HasSubstr(c.refusal),
                                          HasSubstr("туда копия выходного файла не отправлена.")));
        EXPECT_THAT(r.message.text, ::testing::Not(HasSubstr("secret")));
        EXPECT_EQ(elsewhere.uploads(), 0);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_THAT(log[0].outcome, HasSubstr("(адрес " + server.url() + ")"));
        EXPECT_THAT(log[0].outcome, ::testing::Not(HasSubstr("secret")));
    }
    // On the same server the upload follows, and the log names where it went.
    std::vector<eventlog::Entry> log;
    eventlog::setSink([&](const eventlog::Entry& e) { log.push_back(e); });
    server.redirectOnce();
    server.answer("0");
    EXPECT_EQ(uploadArchive(f.request(server.url())).code, 0);
    eventlog::setSink({});
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0].outcome,
                HasSubstr("(адрес http://127.0.0.1:" + std::to_string(server.port()) + "/final/up.php)"));
}

TEST(Upload, WhichRedirectsAreFollowed) {
    struct Case {
        std::string from;
        std::string to;
        std::optional<std::string> problem;
    };
    const std::vector<Case> cases = {
        {"http://h/up.php", "http://h/final/up.php", std::nullopt},
        {"http://h/up.php", "HTTP://H:80/up.php", std::nullopt},
        {"http://h/up.php", "https://h/up.php", std::nullopt},
        {"http://h:8080/up.php", "https://h/up.php", std::nullopt},
        {"https://h/up.php", "https://h:443/x", std::nullopt},
        {"https://h/up.php", "http://h/up.php", "с защищённого соединения (https) на незащищённое (http)"},
        {"https://h/up.php", "https://h:8443/up.php", "на другой порт сервера"},
        {"http://h/up.php", "http://h.evil/up.php", "на другой сервер"},
        {"http://h/up.php", "http://other/up.php", "на другой сервер"},
        {"http://h/up.php", "file:///etc/passwd", "на адрес, который не начинается с http:// или https://"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from + " → " + c.to);
        EXPECT_EQ(redirectProblem(c.from, c.to), c.problem);
    }
}

TEST(Upload, GoesThroughTheProxyOnlyWhenOneIsSet) {
    Fixture f;
    CollectionServer proxy(kArchivePassword);
    proxy.answer("0");
    auto request = f.request("http://collector.invalid/up.php");
    request.proxy = getProxyData("http=127.0.0.1:" + std::to_string(proxy.port()) + ";https=127.0.0.1:1");
    const auto r = uploadArchive(request);
    EXPECT_EQ(r.code, 0) << r.message.text;
    ASSERT_TRUE(proxy.last());
    EXPECT_EQ(proxy.last()->path, "http://collector.invalid/up.php");

    request.proxy = {};
    EXPECT_EQ(uploadArchive(request).status, UploadStatus::Failed);
    EXPECT_EQ(proxy.uploads(), 1);
}

TEST(Upload, CanBeCancelled) {
    Fixture f;
    CollectionServer server(kArchivePassword);
    std::atomic<bool> cancel{false};
    UploadControl control;
    control.cancel = &cancel;
    control.progress = [&](std::int64_t, std::int64_t) { cancel = true; };
    const auto r = uploadArchive(f.request(server.url()), control);
    EXPECT_EQ(r.status, UploadStatus::Cancelled);
    EXPECT_EQ(r.message.text, "Отправка копии выходного файла на сервер прервана.");
}

TEST(SendXmlToServer, WritesIntoSendDataAndSendsWhatItWrote) {
    Fixture f;
    auto db = f.folder.open();
    CollectionServer server(kArchivePassword);
    server.answer("3");
    Settings settings;
    settings.serverUrl = server.url();
    std::filesystem::remove_all(f.folder.dir / "SendData");
    // Figures the gate lets through: section 2.5, row 01, GR5 <= GR4, a
    // ratio that no other reads.
    db.exec("DELETE FROM T_DATA");
    addRow(db, 1, 1, 9, 1, 0, {{4, 5}, {5, 2}});
    addRow(db, 2, 1, 9, 1, 0, {{4, 3}, {5, 1}});
    // Another archive of the same day elsewhere is not the one sent.
    const auto elsewhere = f.folder.dir / "Outputdata";
    std::filesystem::create_directories(elsewhere);
    db.exec("UPDATE T_DATA SET GR4 = 9 WHERE ID = 2");
    const std::string base = createOutputXml(db, elsewhere, 1, false, kArchivePassword);
    db.exec("UPDATE T_DATA SET GR4 = 4 WHERE ID = 2");

    const auto r = sendXmlToServer(db, f.folder.folder, settings, 1);
    ASSERT_TRUE(r.gate && r.gate->pass);
    EXPECT_EQ(r.upload.code, 3);
    const auto sent = f.folder.dir / "SendData" / (base + ".zip");
    ASSERT_TRUE(std::filesystem::exists(sent));
    EXPECT_EQ(server.last()->archive, readText(sent));
    EXPECT_NE(server.last()->archive, readText(elsewhere / (base + ".zip")));
}

TEST(SendXmlToServer, ARefusedGateWritesAndSendsNothing) {
    Fixture f;
    auto db = f.folder.open();
    db.exec("DELETE FROM T_DATA");
    addRow(db, 2, 1, 9, 1, 0, {{4, 2}, {5, 3}});  // GR5 above GR4 in the branch
    CollectionServer server(kArchivePassword);
    Settings settings;
    settings.serverUrl = server.url();
    std::filesystem::remove_all(f.folder.dir / "SendData");
    const auto sent = sendXmlToServer(db, f.folder.folder, settings, 1);
    ASSERT_TRUE(sent.gate);
    EXPECT_FALSE(sent.gate->pass);
    EXPECT_TRUE(sent.gate->showProtocolOfAll);
    EXPECT_FALSE(server.last());
    EXPECT_FALSE(std::filesystem::exists(f.folder.dir / "SendData"));
}

TEST(SendXmlToServer, NothingIsWrittenOrSentWithoutAServerAddress) {
    Fixture f;
    auto db = f.folder.open();
    std::filesystem::remove_all(f.folder.dir / "SendData");
    const auto sent = sendXmlToServer(db, f.folder.folder, Settings{}, 1);
    EXPECT_FALSE(sent.gate);  // nothing checked either
    const auto& r = sent.upload;
    EXPECT_EQ(r.status, UploadStatus::Failed);
    EXPECT_THAT(r.message.text, HasSubstr("kmt3.ini"));
    EXPECT_THAT(r.message.text, HasSubstr("[server]"));
    EXPECT_THAT(r.message.text, HasSubstr("KMT3_SERVER_URL"));
    EXPECT_FALSE(std::filesystem::exists(f.folder.dir / "SendData"));
}

TEST(Proxy, TheProxyIsReadFromTheProxyList) {
    struct Case {
        std::string list;
        bool enabled;
        std::string server;
        int port;
    };
    const std::vector<Case> cases = {
        {"", false, "", 0},
        {"proxy.local:8080", true, "proxy.local", 8080},
        {"proxy.local", true, "proxy.local", 0},
        {"proxy.local:http", true, "proxy.local", 0},
        {"http=h.local:3128;https=s.local:443", true, "h.local", 3128},
        {"https=s.local:443;http=h.local:3128", true, "h.local", 3128},
        {"https=s.local:443;http=h.local:3128;ftp=f.local:21", true, "h.local", 3128},
        {"http=h.local", true, "h.local", 0},
        // No "http=" entry: split at the first ":" as it stands.
        {"ftp=f.local:21;https=s.local:443", true, "ftp=f.local", 0},
        // Written as an address, the way http_proxy is.
        {"http://proxy.local:3128/", true, "proxy.local", 3128},
        {"HTTP://proxy.local:3128", true, "proxy.local", 3128},
        // With a user name and password before the host.
        {"user:secret@proxy.local:3128", true, "proxy.local", 3128},
        {"http://user:p@ss:w@proxy.local:3128/", true, "proxy.local", 3128},
        {"https=s:1;http=user:secret@proxy.local:3128", true, "proxy.local", 3128},
        {"https=s.local:443;http=http://h.local:3128/", true, "h.local", 3128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        const auto p = getProxyData(c.list);
        EXPECT_EQ(p.enabled, c.enabled);
        EXPECT_EQ(p.server, c.server);
        EXPECT_EQ(p.port, c.port);
    }
    EXPECT_EQ(proxyListFromEnvironment("http://proxy.local:3128/"), "proxy.local:3128");
    EXPECT_EQ(proxyListFromEnvironment("HTTP://proxy.local:3128"), "proxy.local:3128");
    EXPECT_EQ(proxyListFromEnvironment("proxy.local:3128"), "proxy.local:3128");
    EXPECT_EQ(proxyListFromEnvironment(""), "");
}

// A proxy that cannot be reached as written is said before anything is
// written or sent, naming the setting.
TEST(Proxy, AProxyWithoutAPortIsRefusedNamingTheSetting) {
    struct Case {
        std::string list;
        std::optional<std::string> problem;
    };
    const std::vector<Case> cases = {
        {"", std::nullopt},
        {"proxy.local:3128", std::nullopt},
        {"http://proxy.local:3128/", std::nullopt},
        {"proxy.local", "Не указан порт прокси-сервера"},
        {"http://proxy.local/", "Не указан порт прокси-сервера"},
        {"https=s.local:443;http=h.local", "Не указан порт прокси-сервера"},
        {"proxy.local:", "Порт прокси-сервера должен быть числом от 1 до 65535"},
        {"proxy.local:http", "Порт прокси-сервера должен быть числом от 1 до 65535"},
        {"proxy.local:70000", "Порт прокси-сервера должен быть числом от 1 до 65535"},
        {":3128", "Не указан адрес прокси-сервера"},
        // The credentials are no part of the host and its port, and never shown.
        {"user:secret@proxy.local:3128", std::nullopt},
        {"http://user:secret@proxy.local/", "Не указан порт прокси-сервера"},
        {"user:secret@proxy.local:http", "Порт прокси-сервера должен быть числом от 1 до 65535"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        const auto problem = proxyProblem(c.list);
        ASSERT_EQ(problem.has_value(), c.problem.has_value()) << problem.value_or("");
        if (!problem) continue;
        EXPECT_THAT(*problem, HasSubstr(*c.problem));
        EXPECT_THAT(*problem, HasSubstr("в параметре server раздела [proxy] файла kmt3.ini"));
        EXPECT_THAT(*problem, HasSubstr("KMT3_PROXY"));
        EXPECT_THAT(*problem, HasSubstr("«" + shownProxyList(c.list) + "»"));
        EXPECT_THAT(*problem, ::testing::Not(HasSubstr("secret")));
        Settings settings;
        settings.serverUrl = "http://collector.invalid/up.php";
        settings.proxy = c.list;
        ASSERT_TRUE(uploadNotConfigured(settings, "kmt3.ini"));
        EXPECT_EQ(uploadNotConfigured(settings, "kmt3.ini")->text, *problem);
    }
}

namespace {

// Environment variables set for a scope, then put back as they were.
class Environment {
public:
    Environment(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY",
                                 "ALL_PROXY", "all_proxy"}) {
            if (const char* old = std::getenv(name)) saved_.emplace_back(name, old);
            else
                saved_.emplace_back(name, std::nullopt);
            ::unsetenv(name);
        }
        for (const auto& [name, value] : values) ::setenv(name, value, 1);
    }
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A proxy that takes one connection, keeps what it was asked and refuses
// it with `answer`.
class RecordingProxy {
public:
    explicit RecordingProxy(
        std::string answer = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
        : answer_(std::move(answer)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        ::listen(fd_, 1);
        thread_ = std::thread([this] {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            std::string request;
            char buffer[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::recv(c, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            firstLine_ = request.substr(0, request.find("\r\n"));
            request_ = request;
            ::send(c, answer_.data(), answer_.size(), 0);
            ::close(c);
        });
    }
    ~RecordingProxy() {
        ::shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }
    // Known once the connection is over.
    std::string firstLine() {
        if (thread_.joinable()) thread_.join();
        return firstLine_;
    }
    // The request's line and headers.
    std::string request() {
        if (thread_.joinable()) thread_.join();
        return request_;
    }

private:
    std::string answer_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::string firstLine_;
    std::string request_;
};

}  // namespace

// With no proxy set, the environment's proxy variables count as libcurl
// reads them: http_proxy or HTTP_PROXY for an http address, https_proxy or
// HTTPS_PROXY for an https one, no_proxy for the hosts reached directly.
TEST(Upload, WithoutAProxySettingTheEnvironmentsProxiesCount) {
    Fixture f;
    CollectionServer server(kArchivePassword);
    server.answer("0");
    const std::string dead = "http://127.0.0.1:" + std::to_string(refusedPort());
    auto request = f.request("http://collector.invalid/up.php");
    request.proxyFromEnvironment = true;
    const std::string viaServer = "http://127.0.0.1:" + std::to_string(server.port());
    for (const char* name : {"http_proxy", "HTTP_PROXY"}) {
        SCOPED_TRACE(name);
        const Environment env({{name, viaServer.c_str()}});
        const int before = server.uploads();
        EXPECT_EQ(uploadArchive(request).code, 0);
        EXPECT_EQ(server.uploads(), before + 1);
        EXPECT_EQ(server.last()->path, "http://collector.invalid/up.php");
    }
    {
        SCOPED_TRACE("no_proxy");
        const Environment env({{"http_proxy", dead.c_str()}, {"no_proxy", "127.0.0.1"}});
        const int before = server.uploads();
        EXPECT_EQ(uploadArchive(f.request(server.url())).code, 0);  // not asked to: direct, whatever the environment
        auto direct = f.request(server.url());
        direct.proxyFromEnvironment = true;
        EXPECT_EQ(uploadArchive(direct).code, 0);
        EXPECT_EQ(server.uploads(), before + 1 + 1);
    }
    for (const char* name : {"https_proxy", "HTTPS_PROXY"}) {
        SCOPED_TRACE(name);
        RecordingProxy proxy;
        const std::string address = proxy.address();
        const Environment env({{name, address.c_str()}});
        auto secure = f.request("https://collector.invalid/up.php");
        secure.proxyFromEnvironment = true;
        EXPECT_EQ(uploadArchive(secure).status, UploadStatus::Failed);
        EXPECT_EQ(proxy.firstLine().rfind("CONNECT collector.invalid:443 HTTP/1.", 0), 0u) << proxy.firstLine();
    }
}

// An answer holding escape sequences would retitle the terminal, clear the
// screen or move the cursor: every control character but a line break is
// shown as its code, in the message of every kind of answer.
TEST(Upload, ControlCharactersOfTheAnswerAreShownAsTheirCodes) {
    Fixture f;
    CollectionServer server(kArchivePassword);
    struct Case {
        std::string answer;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"\x1b]0;Взлом\x07\x1b[2JЗакрыто\r\nдо 2014\tгода \xC2\x9B" "1m 7",
         "\\x1B]0;Взлом\\x07\\x1B[2JЗакрыто\r\nдо 2014\\x09года \\x9B1m 7"},
        {"Нет кода\x1b[2J", "Ответ сервера не оканчивается кодом результата: «Нет кода\\x1B[2J»."},
        {std::string("\x7f\x08\x00 9", 6), "\\x7F\\x08\\x00 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        server.answer(c.answer);
        const auto r = uploadArchive(f.request(server.url()));
        EXPECT_THAT(r.message.text, HasSubstr(c.shown));
        for (const char ch : r.message.text)
            EXPECT_TRUE(static_cast<unsigned char>(ch) >= 0x20 || ch == '\n' || ch == '\r') << static_cast<int>(ch);
        EXPECT_EQ(r.message.text.find("\xC2\x9B"), std::string::npos);
    }
    // A long answer is cut at a whole character.
    server.answer(std::string(301, 'a') + std::string(150, 'x') + "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ?");
    const auto r = uploadArchive(f.request(server.url()));
    EXPECT_THAT(r.message.text, HasSubstr("«…"));
    EXPECT_NE(xmlCheckUTF8(reinterpret_cast<const xmlChar*>(r.message.text.c_str())), 0);
}

// A server whose certificate no authority vouches for gets nothing: https
// is checked, never switched off.
TEST(Upload, HttpsCertificatesAreChecked) {
    Fixture f;
    TempDir dir;
    const std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
    ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" + key +
                           "' -out '" + cert + "' >/dev/null 2>&1")
                              .c_str()),
              0);
    httplib::SSLServer server(cert.c_str(), key.c_str());
    std::atomic<int> uploads{0};
    server.Post("/up.php", [&](const httplib::Request&, httplib::Response& res) {
        ++uploads;
        res.set_content("0", "text/html");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const auto r = uploadArchive(f.request("https://127.0.0.1:" + std::to_string(port) + "/up.php"));
    server.stop();
    thread.join();
    EXPECT_EQ(r.status, UploadStatus::Failed);
    EXPECT_THAT(r.message.text, HasSubstr("Сбой соединения с сервером 127.0.0.1:"));
    EXPECT_THAT(r.message.text, HasSubstr("сертификат сервера не прошёл проверку (код 60)."));
    EXPECT_EQ(uploads, 0);
}

// A proxy's user name and password go to the proxy and nowhere else: not
// into a message, not into the log; and what a message says of the proxy is
// why it failed.
TEST(Upload, AProxysCredentialsAreUsedNeverShown) {
    Fixture f;
    {
        SCOPED_TRACE("the proxy wants them");
        RecordingProxy proxy(
            "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"p\"\r\n"
            "Content-Length: 0\r\nConnection: close\r\n\r\n");
        auto request = f.request("http://collector.invalid/up.php");
        request.proxy = getProxyData("http://user:secret@127.0.0.1:" + std::to_string(proxy.port()) + "/");
        std::vector<eventlog::Entry> log;
        eventlog::setSink([&](const eventlog::Entry& e) { log.push_back(e); });
        const auto r = uploadArchive(request);
        eventlog::setSink({});
        EXPECT_EQ(r.status, UploadStatus::Failed);
        EXPECT_THAT(r.message.text, HasSubstr("Прокси-сервер 127.0.0.1:" + std::to_string(proxy.port()) +
                                              " требует авторизации (HTTP 407)"));
        // Basic dXNlcjpzZWNyZXQ= is "user:secret".
        EXPECT_THAT(proxy.request(), HasSubstr("Proxy-Authorization: Basic dXNlcjpzZWNyZXQ="));
        ASSERT_EQ(log.size(), 1u);
        for (const auto& text : {r.message.text, log[0].outcome}) {
            EXPECT_THAT(text, ::testing::Not(HasSubstr("secret")));
            EXPECT_THAT(text, ::testing::Not(HasSubstr("dXNlcjpzZWNyZXQ")));
        }
    }
    {
        SCOPED_TRACE("no proxy listens");
        const int port = refusedPort();
        auto request = f.request("http://collector.invalid/up.php");
        request.proxy = getProxyData("user:secret@127.0.0.1:" + std::to_string(port));
        const auto r = uploadArchive(request);
        EXPECT_EQ(r.message.text, std::string(kSendError) +
                                      "Сбой соединения с прокси-сервером 127.0.0.1:" + std::to_string(port) +
                                      ": не удалось подключиться к прокси-серверу: он не отвечает или не принимает "
                                      "соединения (код 7).");
    }
}
