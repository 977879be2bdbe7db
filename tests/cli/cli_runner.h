#pragma once

// Runs the real kmt3-cli on a program folder, as a user runs it. What a run
// that fails prints (exit code 1 or 2) is read for English words: the
// program speaks Russian, and every failure case of every CLI test checks it.

#include "cli/russian_text.h"
#include "fixtures/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/wait.h>

namespace kmt3::test {

struct CliRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// One word for the shell, whatever bytes it holds.
inline std::string shellWord(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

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
    run.out = readText(outFile);
    run.err = readText(errFile);
    if (run.exitCode != 0) {
        const auto english = englishWords(run.out + run.err);
        EXPECT_TRUE(english.empty()) << "English in what kmt3-cli " << arguments << " printed: " << english.front()
                                     << "\n" << run.out << run.err;
    }
    return run;
}

// kmt3-cli of the build's program folder on the program folder `dir`.
inline CliRun runCli(const std::filesystem::path& dir, const std::string& arguments,
                     const std::string& environment = {}) {
    return runCliProgram(KMT3_CLI, dir, "--dir '" + dir.string() + "' " + arguments, environment);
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
        executable_ = (dir_ / bin / "kmt3-cli").lexically_normal();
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
