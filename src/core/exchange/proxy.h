#pragma once

#include <string>
#include <string_view>

namespace kmt3::exchange {

// `GetProxyData`: the proxy the upload goes through.
struct ProxyData {
    bool enabled = false;
    std::string server;  // `ProxyServer`: the host
    int port = 0;        // `ProxyPort`: 0 when absent or not a number
};

// The proxy from the platform's proxy list text: empty means a direct
// connection; a per-protocol list ("http=host:port;https=…") gives its http
// entry; "host:port" is split at its first ":".
ProxyData getProxyData(std::string_view proxyList);

// The proxy list from an http_proxy environment value: a leading "http://"
// and a trailing "/" are dropped ("http://proxy:3128/" → "proxy:3128").
std::string proxyListFromEnvironment(std::string_view value);

}  // namespace kmt3::exchange
