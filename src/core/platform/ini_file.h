#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kmt3 {

// The settings file "kmt3.ini" read as people write it by hand:
//   [section]
//   key=value
// A value is the whole rest of its line after the first "=", taken as it
// stands: commas, semicolons, "=" and blanks are part of it. Only a value
// wrapped in double quotes loses them (and the blanks outside them), so a
// value may begin or end with a blank. Blanks around a key and a section
// name do not count, nor does their case ("[Database]", "Password"); a line
// that starts with ";" or "#" is a comment. The file is UTF-8 (a byte order mark is skipped); its line ends may
// be LF or CR LF.
//
// A file that is there is used whole or not at all: one that cannot be read
// as such a file is refused (Failure naming it, the line and what is
// wrong), never taken for an empty one, because its values would then be
// replaced by the defaults without a word, the public passwords among them.
class IniFile {
public:
    // The largest settings file read; a settings file is a few hundred bytes.
    static constexpr std::uintmax_t kMaxBytes = 1024 * 1024;

    // Refuses a text that is not UTF-8 (UTF-16 among others), holds a NUL
    // byte or a line end of a lone CR, or has a line that is none of a
    // section, a key with its value, a comment or blanks (a key before any
    // section among them), and a section begun twice or a key given twice
    // (any case): which value was meant is not told. `shownAs` names the
    // file in messages.
    static IniFile parse(std::string_view text, const std::string& shownAs = "kmt3.ini");
    // No file at the path gives no values. A file that cannot be used is
    // refused with the reason: not a regular file (a folder, a pipe, a
    // device), a link that leads nowhere or in a loop, one that cannot be
    // read, one larger than kMaxBytes, and whatever parse() refuses.
    static IniFile load(const std::filesystem::path& file);

    // The value of "section/key" (any case), or none when the file does not
    // give it.
    std::optional<std::string> value(std::string_view sectionSlashKey) const;

private:
    std::map<std::string, std::string, std::less<>> values_;  // "section/key" in lower case → value
};

}  // namespace kmt3
