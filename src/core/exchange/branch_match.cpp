/*
 * Finds whether the head's database already lists the branch that an institution of a branch file
 * describes, and words the question asked when it does. matchingBranch normalises the file's OKPO
 * and name with the two local helpers. It then scans the branch rows of T_INSTITUTION in ID order
 * and returns the first hit. alreadyListedQuestion turns that hit into the prompt text.
 */
#include "core/exchange/branch_match.h"

#include <algorithm>
#include <cctype>

namespace kmt3::exchange {

namespace {

std::string trimmed(const std::string& text) {
    // Only spaces and tabs are stripped, from both ends. A text made of nothing else gives an
    // empty string, so " \t " and "" compare equal.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Lower case for the Latin and Cyrillic letters of UTF-8 names.
std::string folded(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(std::tolower(c));
            continue;
        }
        // Any other byte at or above 0x80 is copied unchanged, including a lone lead byte at the
        // end of the text. Letters of other scripts therefore compare byte for byte, case
        // included.
        if (i + 1 < text.size()) {
            const auto d = static_cast<unsigned char>(text[i + 1]);
            if (c == 0xD0 && d >= 0x90 && d <= 0x9F) {  // А … П
                out += static_cast<char>(0xD0);
                out += static_cast<char>(d + 0x20);
                ++i;
                continue;
            }
            if (c == 0xD0 && d >= 0xA0 && d <= 0xAF) {  // Р … Я
                out += static_cast<char>(0xD1);
                out += static_cast<char>(d - 0x20);
                ++i;
                continue;
            }
            if (c == 0xD0 && d == 0x81) {  // Ё
                out += static_cast<char>(0xD1);
                out += static_cast<char>(0x91);
                ++i;
                continue;
            }
        }
        out += static_cast<char>(c);
    }
    return out;
}

}  // namespace

std::optional<MatchingBranch> matchingBranch(const db::Database& db, const OutputFileTables& file, std::size_t index) {
    // at() throws std::out_of_range for an index past the file's institutions, rather than reading
    // past them.
    const auto& inst = file.MemTable_OU_FROM_XML.at(index);
    const std::string okpo = trimmed(inst.okpo.value_or(""));
    const std::string name = folded(trimmed(inst.name.value_or("")));
    // With neither an OKPO nor a name there is nothing to match on, so no branch is reported,
    // rather than every branch without a name.
    if (okpo.empty() && name.empty()) return std::nullopt;
    auto st = db.prepare("SELECT ID, NAME, OKPO FROM T_INSTITUTION WHERE PARENT_ID <> ID ORDER BY ID");
    while (st.step()) {
        const std::string listedOkpo = trimmed(st.isNull(2) ? std::string() : st.getText(2));
        const std::string listedName = st.isNull(1) ? std::string() : st.getText(1);
        // An OKPO in the file decides alone, and names are not compared then; only without one are
        // the folded names compared. The name returned is the stored one, untrimmed.
        if (!okpo.empty() ? listedOkpo == okpo : folded(trimmed(listedName)) == name)
            return MatchingBranch{st.getInt(0), listedName, okpo.empty() ? std::string() : okpo};
    }
    return std::nullopt;
}

std::string alreadyListedQuestion(const MatchingBranch& listed, const std::string& fileName) {
    const std::string why = listed.okpo.empty() ? "с тем же наименованием" : "с тем же ОКПО " + listed.okpo;
    return "В БД уже есть филиал " + why + ": " + listed.name + "\r\nЗаменить его данными: " + fileName +
           "?\r\n(«Нет» — не добавлять филиал второй раз.)";
}

}  // namespace kmt3::exchange
