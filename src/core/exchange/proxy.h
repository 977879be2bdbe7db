#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kmt3::exchange {

// The proxy the upload goes through.
struct ProxyData {
    bool enabled = false;
    std::string server;  // the host
    int port = 0;        // 0 when absent or not a number
    // "user:password" written before the host ("user:password@host:port"),
    // as the address writes it; never shown.
    std::string credentials;
};

// The proxy from a proxy list text: empty means a direct connection; a
// per-protocol list ("http=host:port;https=…") gives its http entry;
// "host:port" is split at its first ":" after the credentials an entry may
// begin with ("user:password@"). An entry written as an address,
// "http://host:port/", is taken like the http_proxy of the environment:
// the scheme and a final "/" go.
ProxyData getProxyData(std::string_view proxyList);

// Why a proxy list cannot be used, for the user: a proxy without a port
// (or with one that is no port number), naming the setting it comes from
// and the list as written, its credentials hidden. None when it can be
// used or is empty.
std::optional<std::string> proxyProblem(std::string_view proxyList);

// The proxy list as it may be shown: the credentials of every entry
// ("user:password@") become "***@".
std::string shownProxyList(std::string_view proxyList);

// The proxy list from an http_proxy environment value: a leading "http://"
// and a trailing "/" are dropped ("http://proxy:3128/" → "proxy:3128").
std::string proxyListFromEnvironment(std::string_view value);

}  // namespace kmt3::exchange
