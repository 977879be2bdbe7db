#include "core/exchange/proxy.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace kmt3::exchange {

ProxyData getProxyData(std::string_view list) {
    ProxyData proxy;
    if (list.empty()) return proxy;
    proxy.enabled = true;
    std::string_view text = list;
    if (const auto http = text.find("http="); http != std::string_view::npos) {
        text.remove_prefix(http + 5);
        if (const auto semicolon = text.find(';'); semicolon != std::string_view::npos) text = text.substr(0, semicolon);
    }
    if (const auto colon = text.find(':'); colon != std::string_view::npos) {
        const std::string_view port = text.substr(colon + 1);
        int value = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        proxy.port = ec == std::errc() && end == port.data() + port.size() ? value : 0;
        text = text.substr(0, colon);
    }
    proxy.server = std::string(text);
    return proxy;
}

std::string proxyListFromEnvironment(std::string_view value) {
    constexpr std::string_view scheme = "http://";
    if (value.size() >= scheme.size() &&
        std::equal(scheme.begin(), scheme.end(), value.begin(),
                   [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
        value.remove_prefix(scheme.size());
    if (!value.empty() && value.back() == '/') value.remove_suffix(1);
    return std::string(value);
}

}  // namespace kmt3::exchange
