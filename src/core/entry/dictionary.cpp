/*
 * Loads dictionary entries from a named stored query, looks up one entry's display text by its ID,
 * and sorts entries by code or by name with its own collation. The collation reads both texts one
 * UTF-8 code point at a time and compares per-code-point weights: Latin and Cyrillic capitals are
 * folded to lower case, and every weight is doubled so that "ё" can take the odd slot right after
 * "е". ClassifierSort keeps one Up/Down marker for each of the two titles and turns a click on a
 * title into the DictionaryOrder that sortDictionary takes.
 */
#include "core/entry/dictionary.h"

#include "core/db/stored_query.h"
#include "core/platform/failure.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace kmt3::entry {

namespace {

// Decodes the next code point of a UTF-8 text; a stray byte stands for itself.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
    // Worked example: "е" is the bytes D0 B5. 0xD0 is at least 0xC0, so one more byte follows and
    // cp = 0xD0 & 0x1F = 0x10. The loop then gives (0x10 << 6) | 0x35 = 0x435. Bytes 0x80…0xBF
    // keep extra = 0 and come back as themselves.
    const auto b0 = static_cast<unsigned char>(text[i++]);
    int extra = 0;
    char32_t cp = b0;
    if (b0 >= 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else if (b0 >= 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    }
    // A lead byte that announces more bytes than remain comes back as itself, with i moved past it
    // only, so a cut-off sequence is never read past the end of the text.
    if (i + static_cast<std::size_t>(extra) > text.size()) return b0;
    for (int k = 0; k < extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    return cp;
}

// Sort weight of a code point: case folded for Latin and Cyrillic letters,
// "ё" between "е" and "ж".
std::uint32_t weight(char32_t cp) {
    if (cp >= U'A' && cp <= U'Z') cp += 0x20;
    // Only А…Я (0x410…0x42F) move to а…я (0x430…0x44F); Ё lies outside that range and is folded on
    // the next line.
    if (cp >= U'\u0410' && cp <= U'\u042F') cp += 0x20;  // А-Я → а-я
    if (cp == U'\u0401') cp = U'\u0451';                 // Ё → ё
    // Doubling every other weight leaves the odd values free. ё gets 0x435·2+1 = 0x86B, which lies
    // between е (0x86A) and ж (0x436·2 = 0x86C).
    if (cp == U'\u0451') return 0x0435u * 2 + 1;         // right after е
    return static_cast<std::uint32_t>(cp) * 2;
}

bool textLess(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto wa = weight(nextCodePoint(a, i));
        const auto wb = weight(nextCodePoint(b, j));
        if (wa != wb) return wa < wb;
    }
    // Once all weights compared equal, a is less only when a has ended and b has more, so "ab" <
    // "abc". Texts of equal weight give false both ways, which is the strict ordering stable_sort
    // needs.
    return i >= a.size() && j < b.size();
}

}  // namespace

std::vector<DictionaryEntry> loadDictionary(const db::Database& db, std::string_view queryName) {
    db::Statement st = db::openStoredQuery(db, queryName);
    const int id = st.columnIndex("ID_DIC");
    const int kod = st.columnIndex("KOD");
    const int name = st.columnIndex("Name");
    const int kodName = st.columnIndex("KOD_NAME");
    // The columns are found by name once, before stepping, and a negative index is taken as a
    // missing field.
    if (id < 0 || kod < 0 || name < 0 || kodName < 0)
        throw Failure(FailureKind::Database,
                      "Запрос " + std::string(queryName) + " не возвращает поля ID_DIC, KOD, Name, KOD_NAME");
    std::vector<DictionaryEntry> entries;
    while (st.step()) entries.push_back({st.getInt(id), st.getText(kod), st.getText(name), st.getText(kodName)});
    return entries;
}

std::string entryText(const db::Database& db, int idDic) {
    db::Statement st = db.prepare("SELECT KOD || ' ' || NAME FROM T_DICTIONARY WHERE ID_DIC = ?1");
    st.bind(1, idDic);
    // T_DICTIONARY is looked up by ID_DIC whatever query listed the entry; no row gives an empty
    // string.
    return st.step() ? st.getText(0) : std::string();
}

void sortDictionary(std::vector<DictionaryEntry>& entries, DictionaryOrder order) {
    auto key = [&](const DictionaryEntry& e) -> const std::string& {
        return order.column == DictionaryColumn::Kod ? e.kod : e.name;
    };
    std::stable_sort(entries.begin(), entries.end(), [&](const DictionaryEntry& a, const DictionaryEntry& b) {
        // Descending order swaps the arguments instead of negating the result, so equal keys still
        // compare false and keep the query's order.
        return order.descending ? textLess(key(b), key(a)) : textLess(key(a), key(b));
    });
}

std::optional<DictionaryOrder> ClassifierSort::sortByTitle(int column) {
    if (column != 0 && column != 1) return std::nullopt;
    Marker& m = markers_[static_cast<std::size_t>(column)];
    // Example: the first click on column 0 finds Up, so ascending is false. The marker becomes
    // Down and the order is Kod descending. The next click finds Down and returns Kod ascending
    // with the marker back to Up.
    const bool ascending = m == Marker::Down;
    m = ascending ? Marker::Up : Marker::Down;
    return DictionaryOrder{column == 0 ? DictionaryColumn::Kod : DictionaryColumn::Name, !ascending};
}

ClassifierSort::Marker ClassifierSort::marker(int column) const {
    // Any column other than 1 reads the marker of column 0.
    return column == 1 ? markers_[1] : markers_[0];
}

}  // namespace kmt3::entry
