#pragma once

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
// name do not count; a line that starts with ";" or "#" is a comment; a key
// given twice keeps its last value. The file is UTF-8 (a byte order mark is
// skipped); its line ends may be LF or CR LF.
class IniFile {
public:
    static IniFile parse(std::string_view text);
    // A file that is missing or cannot be read gives no values.
    static IniFile load(const std::filesystem::path& file);

    // The value of "section/key", or none when the file does not give it.
    std::optional<std::string> value(std::string_view sectionSlashKey) const;

private:
    std::map<std::string, std::string, std::less<>> values_;  // "section/key" → value
};

}  // namespace kmt3
