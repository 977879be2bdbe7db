/*
 * Gives the program its arguments as UTF-8 text and sets the console up for UTF-8 output. The
 * Windows body takes the arguments from the system's wide command line; the POSIX body copies argv
 * unchanged. requireTextArguments then checks that result, leaving out the first element, which is
 * the program's name.
 */
#include "core/platform/command_line.h"

#include "core/platform/failure.h"
#include "core/platform/utf8_text.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include <fcntl.h>
#include <io.h>
#endif

namespace kmt3 {

#ifdef _WIN32

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    // If the wide command line cannot be split, the ANSI-code-page argv is used instead, with
    // whatever characters it has already lost.
    if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    // The wide list starts with the program's name, as argv does, so the indexes of both match.
    for (int i = 0; i < count; ++i)
        arguments.push_back(utf8OfUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(wide[i]))));
    ::LocalFree(wide);
    return arguments;
}

void useUtf8Console() {
    ::SetConsoleOutputCP(CP_UTF8);
    // What is printed is the same bytes as on other systems (a protocol
    // redirected to a file, a pipe): no "\r" put before each "\n".
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

#else

// No conversion or check happens here; bytes that are not UTF-8 are left for requireTextArguments.
std::vector<std::string> commandLineArguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

void useUtf8Console() {}

#endif

void requireTextArguments(const std::vector<std::string>& arguments) {
    // Starting at 1 skips the program's own name. The first bad argument throws, so any after it
    // are not looked at.
    for (std::size_t i = 1; i < arguments.size(); ++i)
        if (!isUtf8(arguments[i]))
            throw Failure(FailureKind::Usage,
                          "аргумент «" + escapedNonUtf8(arguments[i]) +
                              "» командной строки записан не в кодировке UTF-8: имена файлов и папок программа "
                              "берёт такими, как их дала система, и не подменяет другими, а такое имя прочитать "
                              "не может. Переименуйте файл или папку");
}

}  // namespace kmt3
