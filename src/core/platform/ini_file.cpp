#include "core/platform/ini_file.h"

#include <fstream>
#include <iterator>

namespace kmt3 {

namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

std::string valueText(std::string_view raw) {
    const std::string_view inner = trimmed(raw);
    if (inner.size() >= 2 && inner.front() == '"' && inner.back() == '"') return std::string(inner.substr(1, inner.size() - 2));
    return std::string(raw);
}

// The largest settings file read; a settings file is a few hundred bytes.
constexpr std::streamsize kMaxBytes = 1024 * 1024;

}  // namespace

IniFile IniFile::parse(std::string_view text) {
    IniFile ini;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::string section;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string_view head = trimmed(line);
        if (head.empty() || head.front() == ';' || head.front() == '#') continue;
        if (head.front() == '[') {
            const auto close = head.find(']');
            section = std::string(trimmed(head.substr(1, close == std::string_view::npos ? head.npos : close - 1)));
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        if (key.empty()) continue;
        ini.values_[section + "/" + std::string(key)] = valueText(line.substr(equals + 1));
    }
    return ini;
}

IniFile IniFile::load(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return {};
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::string text(static_cast<std::size_t>(kMaxBytes), '\0');
    in.read(text.data(), kMaxBytes);
    text.resize(static_cast<std::size_t>(in.gcount()));
    return parse(text);
}

std::optional<std::string> IniFile::value(std::string_view sectionSlashKey) const {
    const auto it = values_.find(sectionSlashKey);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

}  // namespace kmt3
