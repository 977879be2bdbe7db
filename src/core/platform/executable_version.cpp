/*
 * Gives the running executable's file version as dotted text on Windows, read from its own version
 * resource; other platforms always give none.
 */
#include "core/platform/executable_version.h"

#ifdef _WIN32
#include <windows.h>

#include <vector>
#endif

namespace kmt3 {

#ifdef _WIN32

std::optional<std::string> executableVersion() {
    std::vector<wchar_t> name(MAX_PATH);
    // GetModuleFileNameW returns the full buffer size when the path was cut short, so the buffer
    // doubles until the count comes back smaller. A 300-character path fits after one doubling,
    // from MAX_PATH (260) to 520.
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0) return std::nullopt;
        if (n < name.size()) break;
        name.resize(name.size() * 2);
    }
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(name.data(), &handle);
    // A zero size means the file carries no version resource or could not be read.
    if (size == 0) return std::nullopt;
    std::vector<unsigned char> info(size);
    if (!::GetFileVersionInfoW(name.data(), 0, size, info.data())) return std::nullopt;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root block "\" yields VS_FIXEDFILEINFO; a block shorter than that structure is refused
    // rather than read past its end.
    if (!::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || fixed == nullptr ||
        length < sizeof(VS_FIXEDFILEINFO))
        return std::nullopt;
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)) +
           "." + std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionLS));
}

#else

std::optional<std::string> executableVersion() { return std::nullopt; }

#endif

}  // namespace kmt3
