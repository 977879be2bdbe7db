#include "core/entry/clipboard_block.h"

#include "core/platform/number_text.h"

namespace kmt3::entry {

namespace {

// Length of the line break at i ("\n" or "\r\n"), 0 when there is none.
std::size_t lineBreakAt(std::string_view text, std::size_t i) {
    if (i < text.size() && text[i] == '\n') return 1;
    if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') return 2;
    return 0;
}

bool cellEndsAt(std::string_view text, std::size_t i) {
    return i >= text.size() || text[i] == '\t' || lineBreakAt(text, i) > 0;
}

// A cell as it stands, up to the next tab or line break.
std::string plainCell(std::string_view text, std::size_t& i) {
    const std::size_t start = i;
    while (!cellEndsAt(text, i)) ++i;
    return std::string(text.substr(start, i - start));
}

// A cell that opens with a quote. When the closing quote is missing, the
// cell is read as it stands.
std::string quotedCell(std::string_view text, std::size_t& i) {
    std::string value;
    std::size_t j = i + 1;
    for (;;) {
        if (j >= text.size()) return plainCell(text, i);
        if (text[j] != '"') {
            value += text[j++];
        } else if (j + 1 < text.size() && text[j + 1] == '"') {
            value += '"';
            j += 2;
        } else {
            ++j;
            break;
        }
    }
    // Anything between the closing quote and the end of the cell is kept.
    while (!cellEndsAt(text, j)) value += text[j++];
    i = j;
    return value;
}

bool needsQuotes(const std::string& text) { return text.find_first_of("\t\r\n\"") != std::string::npos; }

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// A figure as text: digits with a comma, a point or a sign among them.
bool figureLike(const std::string& text) {
    bool digit = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != ',' && c != '.' && c != '-' && c != '+')
            return false;
    }
    return digit;
}

// A line of figures separated by blanks (a text editor's, a PDF's), not by
// tabs: each figure a cell. A line with any other word stays one cell.
void splitAtBlanks(std::vector<std::string>& row) {
    if (row.size() != 1) return;
    std::vector<std::string> parts;
    std::string part;
    for (const char c : row.front()) {
        if (c == ' ') {
            if (!part.empty()) parts.push_back(std::move(part));
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(std::move(part));
    if (parts.size() < 2) return;
    for (const auto& p : parts)
        if (!figureLike(p)) return;
    row = std::move(parts);
}

}  // namespace

ClipboardRows parseClipboardBlock(std::string_view text) {
    ClipboardRows rows;
    std::vector<std::string> row;
    std::size_t i = 0;
    while (i < text.size()) {
        row.push_back(text[i] == '"' ? quotedCell(text, i) : plainCell(text, i));
        if (i >= text.size()) break;
        if (text[i] == '\t') {
            ++i;
            if (i >= text.size()) row.emplace_back();  // a last cell left empty
            continue;
        }
        i += lineBreakAt(text, i);
        splitAtBlanks(row);
        rows.push_back(std::move(row));
        row.clear();
    }
    if (!row.empty()) {
        splitAtBlanks(row);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string formatClipboardBlock(const std::vector<std::vector<CopiedCell>>& cells) {
    std::string out;
    for (const auto& row : cells) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0) out += '\t';
            if (const auto* v = std::get_if<double>(&row[c])) {
                out += formatValue(*v);
            } else if (const auto* t = std::get_if<std::string>(&row[c])) {
                out += needsQuotes(*t) ? quoted(*t) : *t;
            }
        }
        out += '\n';
    }
    return out;
}

}  // namespace kmt3::entry
