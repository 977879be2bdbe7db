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

// `environment`: assignments put before the command ("NAME=value ...").
inline CliRun runCli(const std::filesystem::path& dir, const std::string& arguments,
                     const std::string& environment = {}) {
    const auto outFile = dir / "cli.out";
    const auto errFile = dir / "cli.err";
    const std::string command = environment + (environment.empty() ? "" : " ") + std::string("'") + KMT3_CLI + "' --dir '" + dir.string() + "' " + arguments + " >'" +
                                outFile.string() + "' 2>'" + errFile.string() + "'";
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

inline CliRun runCli(const TestFolder& f, const std::string& arguments) { return runCli(f.dir.path(), arguments); }

}  // namespace kmt3::test
