#include "core/exchange/proxy.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

namespace kmt3::exchange {

namespace {

// The entry of the list the upload uses, its scheme and final "/" gone.
std::string_view entryOf(std::string_view text) {
    // The entry runs to the next ";" or to the end, so "http=h:1;https=h:2" gives "h:1".
    if (const auto http = text.find("http="); http != std::string_view::npos) {
        text.remove_prefix(http + 5);
        if (const auto semicolon = text.find(';'); semicolon != std::string_view::npos) text = text.substr(0, semicolon);
    }
    constexpr std::string_view scheme = "http://";
    if (text.size() >= scheme.size() &&
        std::equal(scheme.begin(), scheme.end(), text.begin(),
                   [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
        text.remove_prefix(scheme.size());
    if (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return text;
}

// The entry's "user:password@" (the last "@" ends it: a password may hold
// one), split off.
std::pair<std::string_view, std::string_view> splitCredentials(std::string_view entry) {
    // Splitting at the last "@" turns "u:p@ss@host:1" into "u:p@ss" and "host:1".
    const auto at = entry.rfind('@');
    if (at == std::string_view::npos) return {{}, entry};
    return {entry.substr(0, at), entry.substr(at + 1)};
}

std::optional<int> portNumber(std::string_view port) {
    int value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The whole text must parse as an int, so "", "80x" and values too large for an int give none.
    // A leading "-" parses, which leaves the range check to the caller.
    if (port.empty() || ec != std::errc() || end != port.data() + port.size()) return std::nullopt;
    return value;
}

}  // namespace

ProxyData getProxyData(std::string_view list) {
    ProxyData proxy;
    if (list.empty()) return proxy;
    proxy.enabled = true;
    const auto [credentials, hostPort] = splitCredentials(entryOf(list));
    proxy.credentials = std::string(credentials);
    std::string_view text = hostPort;
    if (const auto colon = text.find(':'); colon != std::string_view::npos) {
        // A port that does not parse becomes 0: "host:abc" gives server "host" and port 0. No
        // range is checked here.
        proxy.port = portNumber(text.substr(colon + 1)).value_or(0);
        text = text.substr(0, colon);
    }
    proxy.server = std::string(text);
    return proxy;
}

std::string shownProxyList(std::string_view list) {
    std::string shown;
    // Entry by entry: "http=…;https=…", each perhaps an address "scheme://…".
    for (std::size_t start = 0; start <= list.size();) {
        const auto end = std::min(list.find(';', start), list.size());
        std::string_view entry = list.substr(start, end - start);
        std::size_t from = 0;
        if (const auto scheme = entry.find("://"); scheme != std::string_view::npos)
            from = scheme + 3;
        else if (const auto equals = entry.find('='); equals != std::string_view::npos)
            from = equals + 1;
        // Only an "@" after the scheme or "=" is masked: "http=u:p@h:1" has from 5 and at 8, so it
        // becomes "http=***@h:1".
        if (const auto at = entry.rfind('@'); at != std::string_view::npos && at >= from)
            shown += std::string(entry.substr(0, from)) + "***" + std::string(entry.substr(at));
        else
            shown += std::string(entry);
        if (end == list.size()) break;
        shown += ';';
        start = end + 1;
    }
    return shown;
}

std::optional<std::string> proxyProblem(std::string_view list) {
    if (list.empty()) return std::nullopt;
    const std::string_view entry = splitCredentials(entryOf(list)).second;
    const auto colon = entry.find(':');
    const std::string where =
        " в параметре server раздела [proxy] файла kmt3.ini (или в переменной окружения KMT3_PROXY): "
        "«" +
        shownProxyList(list) + "»";
    // A colon at position 0 is a ":port" entry with no host.
    if (entry.empty() || colon == 0) return "Не указан адрес прокси-сервера" + where + ".";
    if (colon == std::string_view::npos)
        return "Не указан порт прокси-сервера" + where + ". Укажите его после двоеточия: " + std::string(entry) +
               ":порт.";
    const auto port = portNumber(entry.substr(colon + 1));
    // Ports such as 0, -1 or 70000 are refused here, although getProxyData would keep them.
    if (!port || *port <= 0 || *port > 65535)
        return "Порт прокси-сервера должен быть числом от 1 до 65535" + where + ".";
    return std::nullopt;
}

std::string proxyListFromEnvironment(std::string_view value) { return std::string(entryOf(value)); }

}  // namespace kmt3::exchange
