#pragma once

#include "core/exchange/proxy.h"
#include "core/platform/message.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kmt3::exchange {

// One upload of an output archive to the collection server: a multipart
// POST of the archive (part "filename") and the head institution's id (part
// "ID"), certificates of https checked. A redirect is followed only on the
// same server (the same host; from http to https, never back): the
// archive is not posted to an address the user did not give, nor sent in
// the clear after an address of a protected connection.
struct UploadRequest {
    std::string url;                // the endpoint, path "/up.php" included
    std::filesystem::path archive;  // the archive just written
    int headInstitutionId = 0;      // PARENT_ID of the selected institution
    ProxyData proxy;
    // With no proxy given: whether the environment's proxy variables count,
    // as libcurl reads them (http_proxy for an http address, https_proxy or
    // HTTPS_PROXY for an https one, ALL_PROXY, and no_proxy naming the
    // hosts reached directly), HTTP_PROXY too for an http address; else a
    // direct connection.
    bool proxyFromEnvironment = false;
    int connectTimeoutSeconds = 15;
    int timeoutSeconds = 300;  // the whole exchange
};

// What a window needs to run the upload off its own thread.
struct UploadControl {
    // Called on the uploading thread as the body goes out.
    std::function<void(std::int64_t sentBytes, std::int64_t totalBytes)> progress;
    // Set from any thread to stop the upload at its next progress step.
    const std::atomic<bool>* cancel = nullptr;
};

enum class UploadStatus {
    Answered,   // the server answered with a result code
    Failed,     // no answer, or none that reads as a result code
    Cancelled,  // stopped through UploadControl::cancel
};

struct UploadResult {
    UploadStatus status = UploadStatus::Failed;
    int code = -1;       // the server's result code 0 … 9 (Answered)
    // The server's whole answer, as text that may be shown: control
    // characters other than line breaks are written as their codes ("\x1B").
    std::string answer;
    // What to show. For codes 4 to 9 the answer itself, in a plain message
    // box: no caption, no icon (plainMessage).
    Message message;
    bool plainMessage = false;
    // The address the archive was last posted to (the one that answered),
    // its user name and password left out; empty when none got it.
    std::string address;
    bool accepted() const { return status == UploadStatus::Answered && code == 0; }
};

// Posts the archive. Never throws for a failure of the network or the
// server: the result carries a message for the user instead.
UploadResult uploadArchive(const UploadRequest& request, const UploadControl& control = {});

// The HTTP client's failure (a libcurl code) as the user reads it: a Russian
// phrase with the code, never libcurl's English.
std::string transferErrorText(int curlCode);

// The result of a server's answer: its last character is the result code.
UploadResult interpretAnswer(const std::string& answer);

// Why the upload does not follow a redirect from one address to another
// (another host, another port by the same scheme, from https down to http,
// a scheme other than http and https); none when it does.
std::optional<std::string> redirectProblem(const std::string& from, const std::string& to);

}  // namespace kmt3::exchange
