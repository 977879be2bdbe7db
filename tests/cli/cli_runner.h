#pragma once

// Runs the real kmt3-cli on a program folder, as a user runs it.

#include "fixtures/test_support.h"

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
    return run;
}

inline CliRun runCli(const TestFolder& f, const std::string& arguments) { return runCli(f.dir.path(), arguments); }

}  // namespace kmt3::test
