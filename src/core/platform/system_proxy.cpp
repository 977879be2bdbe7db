/*
 * Reads the proxy list of the Windows Internet settings through WinINet and returns it as UTF-8.
 * Elsewhere it always returns none.
 */
#include "core/platform/system_proxy.h"

#ifdef _WIN32
#include <windows.h>
#include <wininet.h>

#include <vector>
#endif

namespace kmt3 {

#ifdef _WIN32

std::optional<std::string> systemProxyList() {
    // The global setting, asked without a session handle, as the system's
    // own programs do.
    std::vector<unsigned char> buffer(4096);
    DWORD size = static_cast<DWORD>(buffer.size());
    // When 4096 bytes are too few, the call puts the needed size into size, and a second call uses
    // a buffer that large.
    if (!::InternetQueryOptionW(nullptr, INTERNET_OPTION_PROXY, buffer.data(), &size)) {
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
        buffer.resize(size);
        if (!::InternetQueryOptionW(nullptr, INTERNET_OPTION_PROXY, buffer.data(), &size)) return std::nullopt;
    }
    // The strings in it are wide, as asked of the W function.
    const auto* info = reinterpret_cast<const INTERNET_PROXY_INFO*>(buffer.data());
    // A direct connection or a missing list gives none.
    if (info->dwAccessType != INTERNET_OPEN_TYPE_PROXY || info->lpszProxy == nullptr) return std::nullopt;
    const std::wstring wide(reinterpret_cast<const wchar_t*>(info->lpszProxy));
    // An empty list gives an empty string, not none.
    if (wide.empty()) return std::string();
    // The first call only measures the UTF-8 length, and the second writes into a string of that
    // length.
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                            nullptr, nullptr);
    std::string list(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), list.data(), bytes, nullptr,
                          nullptr);
    return list;
}

#else

std::optional<std::string> systemProxyList() { return std::nullopt; }

#endif

}  // namespace kmt3
