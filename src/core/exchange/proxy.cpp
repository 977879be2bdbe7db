#include "core/exchange/proxy.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace kmt3::exchange {

namespace {

// The entry of the list the upload uses, its scheme and final "/" gone.
std::string_view entryOf(std::string_view text) {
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

std::optional<int> portNumber(std::string_view port) {
    int value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (port.empty() || ec != std::errc() || end != port.data() + port.size()) return std::nullopt;
    return value;
}

}  // namespace

ProxyData getProxyData(std::string_view list) {
    ProxyData proxy;
    if (list.empty()) return proxy;
    proxy.enabled = true;
    std::string_view text = entryOf(list);
    if (const auto colon = text.find(':'); colon != std::string_view::npos) {
        proxy.port = portNumber(text.substr(colon + 1)).value_or(0);
        text = text.substr(0, colon);
    }
    proxy.server = std::string(text);
    return proxy;
}

std::optional<std::string> proxyProblem(std::string_view list) {
    if (list.empty()) return std::nullopt;
    const std::string_view entry = entryOf(list);
    const auto colon = entry.find(':');
    const std::string where =
        " в параметре server раздела [proxy] файла kmt3.ini (или в переменной окружения KMT3_PROXY): "
        "«" + std::string(list) + "»";
    if (entry.empty() || colon == 0) return "Не указан адрес прокси-сервера" + where + ".";
    if (colon == std::string_view::npos)
        return "Не указан порт прокси-сервера" + where + ". Укажите его после двоеточия: " + std::string(entry) +
               ":порт.";
    const auto port = portNumber(entry.substr(colon + 1));
    if (!port || *port <= 0 || *port > 65535)
        return "Порт прокси-сервера должен быть числом от 1 до 65535" + where + ".";
    return std::nullopt;
}

std::string proxyListFromEnvironment(std::string_view value) { return std::string(entryOf(value)); }

}  // namespace kmt3::exchange
