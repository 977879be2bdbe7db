#pragma once

#include <optional>
#include <string>

namespace kmt3 {

// The proxy list of the system's Internet settings when they name a proxy
// ("host:port", or per protocol "http=host:port;https=…"), as Windows
// keeps it for its users (WinINet, "Настройка сети" of the browser
// settings); none when they say to connect directly or cannot be read.
// Other systems keep no such setting: none (libcurl reads the
// environment's proxy variables there).
std::optional<std::string> systemProxyList();

}  // namespace kmt3
