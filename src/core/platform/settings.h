#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace kmt3 {

// Settings of the program folder's "kmt3.ini", read by the front ends (each
// key may be overridden by an environment variable) and passed down as is:
// every value the raw text after "=" (see IniFile). A missing file means
// these defaults.
struct Settings {
    std::string databasePassword = "tovak";
    std::string archivePassword = "qmvtalro,sekgnuzpw586";
    // The whole address of the collection server's upload endpoint, path
    // included ("https://host/up.php"). No default: nothing is sent without it.
    std::string serverUrl;
    int serverConnectTimeoutSeconds = 15;
    int serverTimeoutSeconds = 300;  // the whole upload, answer included
    // The proxy list: "host:port" (or "http://host:port/"), or per protocol
    // "http=host:port;https=…". Empty: none set, and the environment's proxy
    // variables count (http_proxy, HTTP_PROXY, https_proxy, HTTPS_PROXY,
    // ALL_PROXY, no_proxy), as libcurl reads them.
    std::string proxy;
    // The web address and the support e-mail address of the about box; the
    // box leaves out the line of one that is not set.
    std::string aboutUrl;
    std::string aboutEmail;
    // The checks of the institution being edited run after each stored
    // value and mark the cells of violated ratios.
    bool liveCheck = true;
    // How long the program waits for another copy that is writing to the
    // database, or for a backup or restore that holds it, before it says so.
    int databaseWaitSeconds = 5;
    std::chrono::milliseconds databaseWait() const { return std::chrono::seconds(databaseWaitSeconds); }
};

// The settings as they stand when an operation uses them: a front end reads
// kmt3.ini (and the environment) again, so that a value a message asked the
// clerk to change there counts at once, without a restart. Throws a Failure
// when the file cannot be used.
using SettingsReader = std::function<Settings()>;

}  // namespace kmt3
