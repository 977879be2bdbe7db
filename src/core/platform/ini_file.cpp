/*
 * Parses the hand-written settings file into a map keyed by lowercase "section/key". load checks
 * the path's link status, reads at most kMaxBytes through readInputFile and hands the text to
 * parse. parse first rejects bad bytes line by line with checkText. It then walks the lines,
 * tracking the current section and the line where each section and key first appeared, so a
 * duplicate can name both lines. Every rejection goes through refuse, which throws an Input
 * Failure naming the file, the line when known, and the advice to fix or delete it.
 */
#include "core/platform/ini_file.h"

#include "core/platform/paths.h"
#include "core/platform/system_messages.h"
#include "core/platform/utf8_text.h"
#include "core/platform/xml_input.h"

#include <algorithm>
#include <cerrno>

namespace kmt3 {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBlanks = " \t";

// Strips spaces and tabs at both ends; a string of blanks alone gives empty, and "  a b " gives "a
// b".
std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

std::string valueText(std::string_view raw) {
    const std::string_view inner = trimmed(raw);
    // Quotes come off only when both ends of the trimmed value are quotes; otherwise the raw value
    // keeps its blanks. So ' "x " ' gives 'x ', while ' x ' stays ' x '.
    if (inner.size() >= 2 && inner.front() == '"' && inner.back() == '"') return std::string(inner.substr(1, inner.size() - 2));
    return std::string(raw);
}

// Section and key names match whatever their case (ASCII letters; the
// names the program reads are ASCII).
std::string lowerCase(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

constexpr std::string_view kRefused = "Настройки программы не прочитаны. ";
constexpr std::string_view kWhatToDo = " Исправьте файл или удалите его.";

[[noreturn]] void refuse(const std::string& shownAs, std::size_t line, const std::string& problem) {
    throw Failure(FailureKind::Input, std::string(kRefused) + "Файл «" + shownAs + "»" +
                                          (line > 0 ? ", строка " + std::to_string(line) : std::string()) + ": " +
                                          problem + "." + std::string(kWhatToDo));
}

// What makes the bytes no text this reader takes, and on which line.
void checkText(std::string_view text, const std::string& shownAs) {
    // A UTF-16 byte order mark is caught first so the message names the encoding rather than a
    // stray NUL byte.
    if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF")
        refuse(shownAs, 0, "он в кодировке UTF-16, а файл настроек читается в кодировке UTF-8");
    std::size_t line = 1;
    for (std::size_t start = 0; start < text.size();) {
        // A last line without LF ends at the end of the text; start then passes the size and the
        // loop stops.
        const auto end = std::min(text.find('\n', start), text.size());
        const std::string_view bytes = text.substr(start, end - start);
        if (bytes.find('\0') != std::string_view::npos)
            refuse(shownAs, line, "в ней нулевой байт (файл не текстовый или в кодировке UTF-16)");
        // A CR passes only as the last byte of a line: "a\r\n" is accepted and "a\rb\n" refused.
        if (const auto cr = bytes.find('\r'); cr != std::string_view::npos && cr + 1 != bytes.size())
            refuse(shownAs, line, "знак конца строки CR без LF; строки файла разделяются знаком LF или парой CR LF");
        if (!isUtf8(bytes)) refuse(shownAs, line, "текст не в кодировке UTF-8; сохраните файл в кодировке UTF-8");
        start = end + 1;
        ++line;
    }
}

}  // namespace

IniFile IniFile::parse(std::string_view text, const std::string& shownAs) {
    // The UTF-8 byte order mark is dropped before the checks, so it neither fails them nor becomes
    // part of the first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    checkText(text, shownAs);
    IniFile ini;
    std::optional<std::string> section;
    // Where each section began and each key was given: one given twice is
    // refused, as which of its values the user meant is not told.
    std::map<std::string, std::size_t, std::less<>> lines;
    std::size_t number = 0;
    // number counts every line, blanks and comments included, so messages point at the line the
    // user sees.
    while (!text.empty()) {
        ++number;
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Consumes the line and its LF; a last line without LF consumes the rest of the text.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string_view head = trimmed(line);
        // Comment markers count only at the start of a line; a ';' after a value is part of the
        // value.
        if (head.empty() || head.front() == ';' || head.front() == '#') continue;
        if (head.front() == '[') {
            const auto close = head.find(']');
            if (close == std::string_view::npos) refuse(shownAs, number, "у имени раздела нет закрывающей скобки «]»");
            const std::string_view name = trimmed(head.substr(1, close - 1));
            if (name.empty()) refuse(shownAs, number, "у раздела нет имени");
            const std::string_view after = trimmed(head.substr(close + 1));
            // Only a comment may follow the closing bracket.
            if (!after.empty() && after.front() != ';' && after.front() != '#')
                refuse(shownAs, number, "после имени раздела стоит текст «" + std::string(after) + "»");
            section = lowerCase(name);
            // Sections are entered as "[name]" in the same map as the keys, so a section begun
            // twice is caught like a key given twice, with its first line reported.
            if (const auto [at, added] = lines.emplace("[" + *section + "]", number); !added)
                refuse(shownAs, number,
                       "раздел [" + std::string(name) + "] уже начат в строке " + std::to_string(at->second) +
                           "; соберите его параметры в одном разделе");
            continue;
        }
        // The first '=' is found in the untrimmed line, so the value keeps its leading blanks: "
        // pass = a=b " gives key "pass" and value " a=b ".
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            refuse(shownAs, number, "строка не является ни разделом ([раздел]), ни параметром (ключ=значение)");
        const std::string_view key = trimmed(line.substr(0, equals));
        if (key.empty()) refuse(shownAs, number, "перед знаком «=» нет имени параметра");
        if (!section)
            refuse(shownAs, number,
                   "параметр «" + std::string(key) + "» стоит до первого раздела; укажите раздел, например [database]");
        // Keys are lowercased like sections, so "Password" and "password" in one section clash.
        const std::string name = *section + "/" + lowerCase(key);
        if (const auto [at, added] = lines.emplace(name, number); !added)
            refuse(shownAs, number,
                   "параметр «" + std::string(key) + "» раздела [" + *section + "] уже задан в строке " +
                       std::to_string(at->second) + "; оставьте одно значение");
        ini.values_[name] = valueText(line.substr(equals + 1));
    }
    return ini;
}

IniFile IniFile::load(const fs::path& file) {
    const std::string shownAs = toUtf8(file);
    std::error_code ec;
    const auto link = fs::symlink_status(file, ec);
    // Only a missing path reads as no settings; any other error from symlink_status is refused.
    if (link.type() == fs::file_type::not_found) return {};
    if (ec) refuse(shownAs, 0, systemErrorText(ec));
    // For a link, the loop and missing-target cases are checked here so the message says which;
    // the other checks happen when the file is read.
    if (fs::is_symlink(link)) {
        const auto target = fs::status(file, ec);
        if (ec.value() == ELOOP) refuse(shownAs, 0, "символические ссылки на него образуют петлю");
        if (target.type() == fs::file_type::not_found)
            refuse(shownAs, 0, "это символическая ссылка на файл, которого нет");
    }
    std::string text;
    try {
        text = readInputFile(file, kMaxBytes);
    } catch (const Failure& e) {
        // A read failure keeps its kind, caption and code but gains the same opening and advice as
        // parse errors.
        throw e.reworded(std::string(kRefused) + e.what() + "." + std::string(kWhatToDo));
    }
    return parse(text, shownAs);
}

std::optional<std::string> IniFile::value(std::string_view sectionSlashKey) const {
    // The query is lowercased too, so "Database/Password" finds what the file wrote as "password="
    // under "[DATABASE]".
    const auto it = values_.find(lowerCase(sectionSlashKey));
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

}  // namespace kmt3
