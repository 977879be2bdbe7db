#include "cli/command.h"

#include <charconv>

namespace kmt3::cli {

bool Args::flag(const std::string& name) {
    for (auto it = args_.begin(); it != args_.end(); ++it)
        if (*it == name) {
            args_.erase(it);
            return true;
        }
    return false;
}

bool Args::hasOption(const std::string& name) {
    for (const auto& a : args_)
        if (a == name || a.rfind(name + "=", 0) == 0) return true;
    return false;
}

std::string Args::option(const std::string& name, const std::string& fallback) {
    for (auto it = args_.begin(); it != args_.end(); ++it) {
        if (*it == name) {
            if (std::next(it) == args_.end()) throw UsageError("option " + name + " needs a value");
            std::string value = *std::next(it);
            args_.erase(it, it + 2);
            return value;
        }
        if (it->rfind(name + "=", 0) == 0) {
            std::string value = it->substr(name.size() + 1);
            args_.erase(it);
            return value;
        }
    }
    return fallback;
}

int Args::intOption(const std::string& name, int fallback) {
    if (!hasOption(name)) return fallback;
    const std::string text = option(name);
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size())
        throw UsageError("option " + name + " needs a whole number, not '" + text + "'");
    return value;
}

std::string Args::takeWord() {
    if (args_.empty() || (!args_.front().empty() && args_.front()[0] == '-')) return {};
    std::string word = args_.front();
    args_.erase(args_.begin());
    return word;
}

std::vector<std::string> Args::positionals() {
    for (const auto& a : args_)
        if (a.size() > 1 && a[0] == '-') throw UsageError("unknown option " + a);
    return args_;
}

}  // namespace kmt3::cli
