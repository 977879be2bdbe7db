#pragma once

// Runs the real kmt3-cli on a program folder, as a user runs it. What a run
// that fails prints (exit code 1 or 2) is read for English words: the
// program speaks Russian, and every failure case of every CLI test checks it.

#include "cli/russian_text.h"
#include "core/platform/paths.h"
#include "fixtures/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace kmt3::test {

struct CliRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The whole text matches an ECMAScript expression: GoogleTest's own
// expressions know neither classes nor counts on Windows.
MATCHER_P(MatchesWhole, pattern, "matches " + std::string(pattern)) {
    return std::regex_match(std::string(arg), std::regex(pattern));
}

// One word for the shell, whatever bytes it holds.
inline std::string shellWord(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// What a run printed, read from its files; what a run that failed printed
// is read for English words.
inline CliRun readRun(CliRun run, const std::filesystem::path& outFile, const std::filesystem::path& errFile,
                      const std::string& arguments) {
    run.out = readText(outFile);
    run.err = readText(errFile);
    if (run.exitCode != 0) {
        const auto english = englishWords(run.out + run.err);
        EXPECT_TRUE(english.empty()) << "English in what kmt3-cli " << arguments << " printed: " << english.front()
                                     << "\n" << run.out << run.err;
    }
    return run;
}

#ifdef _WIN32

// The words of a command line as a POSIX shell splits them: blanks apart,
// '…' literal, "…" with \ before " \ $ `. A \ elsewhere stays itself: it
// is the separator of the Windows paths the tests put in unquoted.
inline std::vector<std::string> shellWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\'') {
            const std::size_t end = line.find('\'', i + 1);
            word += line.substr(i + 1, end - i - 1);
            i = end == std::string::npos ? line.size() : end;
        } else if (c == '"') {
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size() && std::string("\"\\$`").find(line[i + 1]) != std::string::npos)
                    ++i;
                word += line[i];
            }
        } else {
            word += c;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

inline std::wstring wide(const std::string& utf8) { return fromUtf8(utf8).wstring(); }

// One argument of a Windows command line, quoted as the C runtime and
// CommandLineToArgvW read it back.
inline std::wstring windowsArgument(const std::wstring& text) {
    if (!text.empty() && text.find_first_of(L" \t\n\v\"") == std::wstring::npos) return text;
    std::wstring out = L"\"";
    std::size_t slashes = 0;
    for (const wchar_t c : text) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, L'\\');
    return out + L"\"";
}

// Runs an executable of kmt3-cli with `arguments` as a POSIX shell reads
// them (the program's own options included); what it prints lands in
// `outputs`. `environment`: assignments put before the command
// ("NAME=value ...").
inline CliRun runCliProgram(const std::filesystem::path& executable, const std::filesystem::path& outputs,
                            const std::string& arguments, const std::string& environment = {}) {
    const auto outFile = outputs / "cli.out";
    const auto errFile = outputs / "cli.err";
    std::wstring commandLine = windowsArgument(executable.wstring());
    for (const auto& word : shellWords(arguments)) commandLine += L" " + windowsArgument(wide(word));
    // The environment of this process with the assignments over it.
    std::vector<std::wstring> variables;
    if (wchar_t* block = ::GetEnvironmentStringsW()) {
        for (const wchar_t* v = block; *v != 0; v += std::wcslen(v) + 1) variables.emplace_back(v);
        ::FreeEnvironmentStringsW(block);
    }
    // "NAME=value" sets a variable; "env -u NAME" (as POSIX env) takes one away.
    const auto words = shellWords(environment);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "env") continue;
        const bool unset = words[i] == "-u" && i + 1 < words.size();
        const std::wstring w = wide(unset ? words[++i] : words[i]);
        const std::wstring name = unset ? w + L"=" : w.substr(0, w.find(L'=') + 1);
        std::erase_if(variables, [&](const std::wstring& v) { return _wcsnicmp(v.c_str(), name.c_str(), name.size()) == 0; });
        if (!unset) variables.push_back(w);
    }
    std::wstring block;
    for (const auto& v : variables) block += v + L'\0';
    block += L'\0';
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const auto create = [&](const std::filesystem::path& file) {
        return ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    };
    const HANDLE out = create(outFile);
    const HANDLE err = create(errFile);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    CliRun run;
    if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, block.data(),
                         nullptr, &startup, &process)) {
        ::WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        if (::GetExitCodeProcess(process.hProcess, &code)) run.exitCode = static_cast<int>(code);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    ::CloseHandle(out);
    ::CloseHandle(err);
    return readRun(run, outFile, errFile, arguments);
}

#else

// Runs an executable of kmt3-cli with `arguments` as the shell reads them
// (the program's own options included); what it prints lands in `outputs`.
// `environment`: assignments put before the command ("NAME=value ...").
inline CliRun runCliProgram(const std::filesystem::path& executable, const std::filesystem::path& outputs,
                            const std::string& arguments, const std::string& environment = {}) {
    const auto outFile = outputs / "cli.out";
    const auto errFile = outputs / "cli.err";
    const std::string command = environment + (environment.empty() ? "" : " ") + "'" + executable.string() + "' " +
                                arguments + " >'" + outFile.string() + "' 2>'" + errFile.string() + "'";
    const int status = std::system(command.c_str());
    CliRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return readRun(run, outFile, errFile, arguments);
}

#endif

// kmt3-cli of the build's program folder on the program folder `dir`.
inline CliRun runCli(const std::filesystem::path& dir, const std::string& arguments,
                     const std::string& environment = {}) {
    return runCliProgram(KMT3_CLI, dir, "--dir " + shellWord(toUtf8(dir)) + " " + arguments, environment);
}

inline CliRun runCli(const TestFolder& f, const std::string& arguments) { return runCli(f.dir.path(), arguments); }

// kmt3-cli carried into a folder of its own, as a user copies a portable
// program or installs one: the executable (the same file, linked where the
// disk allows) and, when `files` names them, the program's own files from
// the build's program folder beside it or in `files` relative to it.
class ProgramCopy {
public:
    explicit ProgramCopy(const std::string& files = {}, const std::string& bin = ".") {
        namespace fs = std::filesystem;
        const fs::path built = fs::path(KMT3_CLI).parent_path();
        fs::create_directories(dir_ / bin);
        executable_ = (dir_ / bin / fs::path(KMT3_CLI).filename()).lexically_normal();
        std::error_code ec;
        fs::create_hard_link(KMT3_CLI, executable_, ec);
        if (ec) fs::copy_file(KMT3_CLI, executable_);
        if (files.empty()) return;
        const fs::path to = (dir_ / bin / files).lexically_normal();
        fs::create_directories(to);
        fs::copy(built / "sql", to / "sql", fs::copy_options::recursive);
        for (const char* name : {"RezultProverka.fr3", "Report.fr3", "Report_empty.fr3", "InfoScriptGenerate.xml"})
            fs::copy_file(built / name, to / name);
    }
    const std::filesystem::path& executable() const { return executable_; }
    const std::filesystem::path& root() const { return dir_.path(); }

private:
    TempDir dir_;
    std::filesystem::path executable_;
};

}  // namespace kmt3::test
