#pragma once

#include "core/platform/failure.h"
#include "core/platform/program_folder.h"
#include "core/platform/settings.h"

#include <iosfwd>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kmt3::cli {

// What the program's messages on the terminal begin with.
inline constexpr const char* kProgram = "kmt3-cli: ";

// Exit codes: 0 success, 1 a finding (violations, output refused), 2 an error.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFinding = 1;
inline constexpr int kExitError = 2;

struct Context {
    ProgramFolder folder;
    Settings settings;
    std::string dataDir;  // the program's own files: the database builder reads their sql/
    std::ostream& out;
    std::ostream& err;
};

// One option of a command: a flag ("--json") or an option with a value
// ("--institution ID", also written "--institution=ID").
struct Option {
    std::string name{};         // "--institution"
    std::string valueName{};    // "ID"; empty for a flag
    std::string description{};  // for the usage
    bool integer = false;     // the value is a whole number
    bool repeated = false;    // may be given more than once
};

// One argument after the options ("АРХИВ").
struct Argument {
    std::string name{};
    std::string description{};
    bool optional = false;
    bool integer = false;  // a whole number
};

// One way of calling a command: its sub-command word (empty when the command
// has none), the options and arguments it takes, and the rules between them.
struct Syntax {
    std::string word{};
    std::string summary{};  // what the sub-command does
    std::vector<Option> options{};
    std::vector<Argument> arguments{};
    std::vector<std::string> required{};               // options that must be given
    std::vector<std::vector<std::string>> oneOf{};     // exactly one of each group
    std::vector<std::vector<std::string>> atMostOne{};  // at most one of each group
};

// The option "--db ФАЙЛ" of every command that opens the database.
Option databaseOption();
// The option "--institution ID".
Option institutionOption(const std::string& description);

// The arguments of one command, parsed and checked against its syntax before
// the command runs: unknown options, missing values and arguments, values
// that are no whole number and options that exclude each other are refused
// with a Failure.
class Args {
public:
    const std::string& word() const { return word_; }
    bool has(const std::string& option) const { return values_.count(option) > 0; }
    std::string value(const std::string& option, const std::string& fallback = {}) const;
    std::vector<std::string> values(const std::string& option) const;
    int intValue(const std::string& option, int fallback) const;
    const std::vector<std::string>& arguments() const { return arguments_; }
    int intArgument(std::size_t index) const;
    bool help() const { return help_; }

    // Parses `args` (what follows the command's name) by the command's syntaxes.
    static Args parse(const std::vector<Syntax>& syntaxes, const std::vector<std::string>& args);

private:
    std::string word_;
    std::map<std::string, std::vector<std::string>> values_;
    std::vector<std::string> arguments_;
    bool help_ = false;
};

class Command {
public:
    virtual ~Command() = default;
    virtual std::string name() const = 0;
    virtual std::string summary() const = 0;
    virtual std::vector<Syntax> syntaxes() const = 0;
    // What the command does and its exit codes, for the usage.
    virtual std::string description() const = 0;
    // True for a command that lays out pages or measures texts with fonts
    // (with these arguments): it runs with an offscreen GUI.
    virtual bool needsGui(const Args& /*args*/) const { return false; }
    virtual int run(Context& ctx, const Args& args) = 0;

    // The usage: the synopsis of every syntax, the description, the options.
    std::string usage() const;
};

std::vector<std::unique_ptr<Command>> allCommands();

// A count with its noun in the Russian form the number asks for:
// countOf(1, "строка", "строки", "строк") is "1 строка", of 3 "3 строки", of
// 11 "11 строк".
std::string countOf(long long n, const char* one, const char* few, const char* many);

}  // namespace kmt3::cli
