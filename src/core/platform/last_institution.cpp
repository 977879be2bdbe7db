/*
 * Reads and writes the one-line file holding the last institution id. Reading tolerates a byte
 * order mark, blanks and a CR around the number, and gives none for anything else. Writing
 * replaces the file atomically with the id and CR LF.
 */
#include "core/platform/last_institution.h"

#include "core/platform/atomic_file.h"

#include <charconv>
#include <fstream>
#include <string>

namespace kmt3 {

std::optional<int> readLastInstitution(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    std::size_t start = 0;
    // A byte-order mark or leading blanks do not spoil the id.
    if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    int id = 0;
    const char* first = line.data() + start;
    const char* last = line.data() + line.size();
    const auto [ptr, ec] = std::from_chars(first, last, id);
    // The whole rest must parse as an int: "42x", an empty line or a number beyond int's range all
    // give none.
    if (ec != std::errc() || ptr != last || first == last) return std::nullopt;
    return id;
}

void writeLastInstitution(const std::filesystem::path& file, int id) {
    writeFileAtomically(file, std::to_string(id) + "\r\n");
}

}  // namespace kmt3
