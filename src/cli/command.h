#pragma once

#include "core/platform/program_folder.h"
#include "core/platform/settings.h"

#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kmt3::cli {

// Exit codes: 0 success, 1 a finding (violations, output refused), 2 an error.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFinding = 1;
inline constexpr int kExitError = 2;

// Wrong use of the command line: printed with the command's usage.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Context {
    ProgramFolder folder;
    Settings settings;
    std::string dataDir;  // the program's own files: the database builder reads their sql/
    std::ostream& out;
    std::ostream& err;
};

// The arguments of one command: flags ("--json"), options with a value
// ("--institution 5" or "--institution=5") and positionals.
class Args {
public:
    explicit Args(std::vector<std::string> args) : args_(std::move(args)) {}
    bool flag(const std::string& name);
    std::string option(const std::string& name, const std::string& fallback = {});
    bool hasOption(const std::string& name);
    int intOption(const std::string& name, int fallback);
    // Takes the first argument when it is not an option (a sub-command); empty if none.
    std::string takeWord();
    // What is left once flags and options are taken; fails on unknown ones.
    std::vector<std::string> positionals();

private:
    std::vector<std::string> args_;
};

class Command {
public:
    virtual ~Command() = default;
    virtual std::string name() const = 0;
    virtual std::string summary() const = 0;
    virtual std::string usage() const = 0;
    // True for a command that lays out pages: it runs with an offscreen GUI.
    virtual bool needsGui() const { return false; }
    virtual int run(Context& ctx, Args& args) = 0;
};

std::vector<std::unique_ptr<Command>> allCommands();

}  // namespace kmt3::cli
