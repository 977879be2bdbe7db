#pragma once

// Finds English words in what kmt3-cli prints: every word of Latin letters
// that is not a file name or path, an option or command word, or a code
// (a column, a table, a setting, an abbreviation).

#include "fixtures/proper_names.h"

#include <regex>
#include <set>
#include <string>
#include <vector>

namespace kmt3::test {

namespace russian_text {

inline bool isAsciiTokenChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == '/' || c == '\\' || c == '~' || c == '=';
}

inline bool hasCyrillic(const std::string& s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) == 0xD0 || static_cast<unsigned char>(c) == 0xD1) return true;
    return false;
}

// What the user typed or a file's own name, echoed in «…», and a library's
// detail in brackets after a Russian sentence ("(disk I/O error)"), which
// may stay as the library says it, for support.
inline std::string withoutQuotesAndDetails(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "«") == 0) {
            const auto end = text.find("»", i);
            if (end != std::string::npos) {
                i = end + 2;
                out += ' ';
                continue;
            }
        }
        if (text[i] == '(') {
            const auto end = text.find(')', i);
            if (end != std::string::npos && !hasCyrillic(text.substr(i, end - i))) {
                i = end + 1;
                out += ' ';
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

// Words of the command line (commands, sub-commands, values of --type), the
// sections and keys of kmt3.ini, the default folders, and column names that
// are written in Latin letters in the form's own tables (T_ERROR's Name, the
// output document's Hash, T_INSTITUTION's Data). Proper names of makers,
// programs and formats pass too (kProperNames).
inline const std::set<std::string>& allowedWords() {
    static const std::set<std::string> words = {
        "kmt3", "kmt3-cli", "db", "gen", "totals", "check", "gate", "export", "send", "read", "hash", "print", "merge", "diff",
        "backup", "restore", "details", "branch", "create", "info", "import", "add", "delete", "report", "summary",
        "blank", "Outputdata", "SubmitData", "SendData", "Copy", "Name", "Hash", "Data",
        // kmt3.ini's sections and keys
        "database", "archive", "server", "proxy", "about", "password", "url", "timeout", "email"};
    return words;
}

// Messages of libraries that still reach the user in their own words; each
// is to become a Russian sentence, and then leaves this list.
inline const std::vector<std::regex>& libraryMessagesNotYetInRussian() {
    static const std::vector<std::regex> messages = {};
    return messages;
}

inline bool isCode(const std::string& word) {
    bool lower = false;
    bool innerUpper = false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        if (c == '_') return true;
        if (c >= 'a' && c <= 'z') lower = true;
        if (i > 0 && c >= 'A' && c <= 'Z') innerUpper = true;
    }
    return !lower || innerUpper;  // GR3, OKPO, T_DATA, PARENT_ID; HeadWithoutData
}

}  // namespace russian_text

// The English words of `text`, in order.
inline std::vector<std::string> englishWords(const std::string& text) {
    using namespace russian_text;
    std::string plain = withoutQuotesAndDetails(text);
    for (const auto& message : libraryMessagesNotYetInRussian()) plain = std::regex_replace(plain, message, " ");
    std::vector<std::string> found;
    for (std::size_t i = 0; i < plain.size();) {
        if (!isAsciiTokenChar(static_cast<unsigned char>(plain[i]))) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < plain.size() && isAsciiTokenChar(static_cast<unsigned char>(plain[end]))) ++end;
        std::string token = plain.substr(i, end - i);
        i = end;
        while (!token.empty() && (token.back() == '.' || token.back() == '-' || token.back() == '=')) token.pop_back();
        if (token.empty() || token[0] == '-') continue;                                   // an option
        if (token.find_first_of("/\\~") != std::string::npos) {  // a path; "/tmp/named pipe:" is one too
            std::size_t next = i;
            while (next < plain.size() && (plain[next] == ' ' || isAsciiTokenChar(static_cast<unsigned char>(plain[next]))))
                ++next;
            if (next < plain.size() && plain[next] == ':') i = next;
            continue;
        }
        if (token.find('.') != std::string::npos && token.find('.') + 1 < token.size()) continue;  // a file name
        std::size_t start = 0;
        for (std::size_t eq = 0; eq <= token.size(); ++eq) {
            if (eq < token.size() && token[eq] != '=') continue;
            const std::string word = token.substr(start, eq - start);
            start = eq + 1;
            int letters = 0;
            for (const char c : word) letters += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            if (letters < 2 || isCode(word) || allowedWords().count(word) > 0 || isProperName(word)) continue;
            found.push_back(word);
        }
    }
    return found;
}

}  // namespace kmt3::test
