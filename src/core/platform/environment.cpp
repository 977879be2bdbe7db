/*
 * Reads one environment variable into an optional string. On Windows it goes through the UTF-16
 * GetEnvironmentVariableW and converts with utf8OfUtf16; elsewhere it uses getenv. Nullopt means
 * the variable is not set.
 */
#include "core/platform/environment.h"

#include "core/platform/utf8_text.h"

#ifdef _WIN32
#include <windows.h>

#include <vector>
#else
#include <cstdlib>
#endif

namespace kmt3 {

#ifdef _WIN32

std::optional<std::string> environmentValue(const char* name) {
    const std::wstring wideName(name, name + std::char_traits<char>::length(name));  // the names are ASCII
    const DWORD size = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    // A zero size means unset only when the last error says the variable was not found; any other
    // zero is given as an empty value.
    if (size == 0) return ::GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::string>("");
    std::vector<wchar_t> wide(size);
    const DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), wide.data(), size);
    // A zero from the second call also gives an empty value rather than none.
    if (length == 0) return std::string();
    // The returned length counts the characters copied without the terminating null, so the view
    // holds the value alone.
    return utf8OfUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), length));
}

#else

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

#endif

}  // namespace kmt3
