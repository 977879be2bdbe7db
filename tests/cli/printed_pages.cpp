/*
 * Reads a printed form back from its PDF with external tools and checks the figures against
 * expected values. pdfWords runs pdftotext -bbox and parses each word's box, text and page.
 * pdfBarcodes renders the top strip of each page with pdftoppm and reads barcodes from it with
 * zbarimg. checkFigures groups the words into lines, finds section headings and rows of column
 * numbers, and maps each number row onto a column grid from the form description; it then reads
 * the lines below as rows of figures, matched to expected totals or to the open list of
 * specialities rows. The current section and the open list carry over from one page to the next,
 * so pages are processed in ascending order.
 */
#include "printed_pages.h"

#include "core/form/fields.h"

#include <algorithm>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace kmt3::test {

namespace {

std::string unescapeXml(std::string s) {
    // &amp; is replaced last, so an escaped entity such as "&amp;lt;" ends as the text "&lt;" and
    // is not unescaped twice.
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
        for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + 1)) s.replace(p, std::strlen(from), to);
    return s;
}

bool isDigits(const std::string& t) {
    // Unlike isValueToken, only plain digit strings count, e.g. "12" but not "1,5" or "-".
    return !t.empty() && std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::string trimmed(const std::string& s) {
    // Only spaces are trimmed; an empty or all-space string gives "".
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The number a column's title gives it: its last level ("" when blank).
std::string titleNumber(const std::string& title) { return trimmed(title.substr(title.rfind('|') + 1)); }

struct Line {
    double cy = 0;
    std::vector<const PdfWord*> words;  // left to right
};

// A word starts a new line when its centre lies more than 1.0 below the centre of the line's first
// word, e.g. centres 100.0, 100.6 and 101.3 give the lines {100.0, 100.6} and {101.3}. Each line
// is then re-sorted by left edge, since the sort's x0 tie-break only orders words whose centres
// are exactly equal.
std::vector<Line> lines(const std::vector<const PdfWord*>& words) {
    std::vector<const PdfWord*> sorted = words;
    std::sort(sorted.begin(), sorted.end(), [](const PdfWord* a, const PdfWord* b) {
        return a->cy() < b->cy() || (a->cy() == b->cy() && a->x0 < b->x0);
    });
    std::vector<Line> out;
    for (const auto* w : sorted) {
        if (out.empty() || w->cy() - out.back().cy > 1.0) out.push_back(Line{w->cy(), {}});
        out.back().words.push_back(w);
    }
    for (auto& l : out)
        std::sort(l.words.begin(), l.words.end(), [](const PdfWord* a, const PdfWord* b) { return a->x0 < b->x0; });
    return out;
}

// A table found on a page: the columns by the centre of their number in the
// titles, left to right.
struct FoundColumn {
    // Centre of the column's number word in the number row; it stays 0 when the column has no
    // number.
    double cx = 0;
    std::string number;
    int gr = -1;  // a value column's field number; -1 for the name and row-number columns
};

// The value of an attribute of a line of pdftotext's word list.
std::optional<double> attribute(const std::string& line, const std::string& name) {
    // The leading space keeps a name from matching the tail of a longer attribute name.
    const auto at = line.find(" " + name + "=\"");
    if (at == std::string::npos) return std::nullopt;
    // Skips the space, the '=' and the opening quote, so the value starts name.size()+3 characters
    // after the match.
    const auto start = at + name.size() + 3;
    const auto end = line.find('"', start);
    if (end == std::string::npos) return std::nullopt;
    // A value that numberOf rejects makes the attribute missing, so the word is dropped instead of
    // the whole read failing.
    try {
        return numberOf(line.substr(start, end - start));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// Accepts a dash or X, or digits with an optional comma fraction and an optional exponent E with
// an optional minus, e.g. "12", "3,75", "1,5E-3"; "12,", "E5" and "1.5" are rejected.
bool isValueToken(const std::string& t) {
    if (t == "-" || t == "X") return true;
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t from = i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])) != 0) ++i;
        return i > from;
    };
    if (!digits()) return false;
    if (i < t.size() && t[i] == ',') {
        ++i;
        if (!digits()) return false;
    }
    if (i < t.size() && t[i] == 'E') {
        ++i;
        if (i < t.size() && t[i] == '-') ++i;
        if (!digits()) return false;
    }
    return i == t.size();
}

int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    // A process ended by a signal gives -1 instead of an exit status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<PdfWord> pdfWords(const std::filesystem::path& pdf) {
    // The word list is written beside the PDF and left there.
    const auto html = pdf.string() + ".words.html";
    if (shell("pdftotext -bbox '" + pdf.string() + "' '" + html + "'") != 0) return {};
    std::istringstream in(readText(html));
    std::vector<PdfWord> out;
    int page = 0;
    for (std::string line; std::getline(in, line);) {
        // Pages count from 1 at each page tag; a word before any page tag would get page 0.
        if (line.find("<page ") != std::string::npos) ++page;
        // <word xMin="…" yMin="…" xMax="…" yMax="…">text</word>
        const auto open = line.find("<word ");
        // Lines without a word element are dropped by the npos check below; find starting at npos
        // itself returns npos.
        const auto textStart = line.find('>', open);
        const auto close = line.rfind("</word>");
        if (open == std::string::npos || textStart == std::string::npos || close == std::string::npos) continue;
        const std::string tag = line.substr(open, textStart - open);
        const auto x0 = attribute(tag, "xMin"), y0 = attribute(tag, "yMin"), x1 = attribute(tag, "xMax"),
                   y1 = attribute(tag, "yMax");
        if (!x0 || !y0 || !x1 || !y1) continue;
        // The text between '>' and the last "</word>" is unescaped; the box stays in the units
        // pdftotext gives.
        out.push_back(PdfWord{page, *x0, *y0, *x1, *y1, unescapeXml(line.substr(textStart + 1, close - textStart - 1))});
    }
    return out;
}

std::map<int, std::vector<std::string>> pdfBarcodes(const std::filesystem::path& pdf, const TempDir& work, int dpi) {
    std::map<int, std::vector<std::string>> out;
    const auto prefix = work / "page";
    // The upper third of each page (landscape A4: 11.69 by 8.27 inches),
    // where the page headers stand.
    const std::string crop = " -x 0 -y 0 -W " + std::to_string(dpi * 1169 / 100) + " -H " + std::to_string(dpi * 276 / 100);
    if (shell("pdftoppm -r " + std::to_string(dpi) + crop + " -png '" + pdf.string() + "' '" + prefix.string() + "'") != 0)
        return out;
    for (const auto& entry : std::filesystem::directory_iterator(work.path())) {
        const std::string name = entry.path().filename().string();
        // Only pdftoppm's "page-N.png" images are read; other files in the work directory are
        // ignored.
        if (name.rfind("page-", 0) != 0 || entry.path().extension() != ".png") continue;
        // stoi reads the page number and stops at ".png", so a zero-padded name such as
        // "page-03.png" gives 3.
        const int page = std::stoi(name.substr(5));
        const auto text = entry.path().string() + ".txt";
        // zbarimg's exit status is not checked; each non-empty line of its output is taken as one
        // decoded code.
        shell("zbarimg -q --raw '" + entry.path().string() + "' > '" + text + "' 2>/dev/null");
        std::istringstream in(readText(text));
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) out[page].push_back(line);
        // Gives every rendered page an entry, empty when no code was read; emplace leaves codes
        // already found untouched.
        out.emplace(page, std::vector<std::string>{});
    }
    return out;
}

std::vector<std::string> checkFigures(const std::vector<PdfWord>& words, const form::FormDescription& description,
                                      const ExpectedForm& expected, std::set<std::tuple<int, int, int, int>>& checked) {
    std::vector<std::string> problems;
    std::map<int, std::vector<const PdfWord*>> pages;
    // std::map keeps the pages in ascending order, which the carried section and list rely on.
    for (const auto& w : words) pages[w.page].push_back(&w);

    // The section of the last heading seen; it carries to later pages so a table continued without
    // a heading keeps its section, and it stays 0 until the first recognised heading.
    int section = 0;
    // The row whose list continues (over the end of a sheet too), and the
    // next index in it.
    std::optional<std::pair<int, int>> list;

    for (const auto& [page, pageWords] : pages) {
        const auto pageLines = lines(pageWords);
        // Headings "Раздел 2.1.3. …" and rows of column numbers "1 2 4 5 …".
        std::vector<std::pair<double, int>> headings;
        std::vector<const Line*> numberRows;
        for (const auto& l : pageLines) {
            if (l.words.size() >= 2 && l.words[0]->text == "Раздел") {
                std::string number = l.words[1]->text;
                // A heading number such as "2.1.3." loses its final dot to match nameShort.
                if (!number.empty() && number.back() == '.') number.pop_back();
                for (const auto& s : description.sections())
                    if (s.nameShort == number) headings.emplace_back(l.cy, s.id);
            }
            // A row of column numbers must start with "1 2" and contain only digit words.
            if (l.words.size() >= 2 && l.words[0]->text == "1" && l.words[1]->text == "2" &&
                std::all_of(l.words.begin(), l.words.end(), [](const PdfWord* w) { return isDigits(w->text); }))
                numberRows.push_back(&l);
        }
        for (std::size_t t = 0; t < numberRows.size(); ++t) {
            const Line& numbers = *numberRows[t];
            for (const auto& [cy, id] : headings)
                if (cy < numbers.cy) section = id;
            if (section == 0) continue;
            // A table's rows reach down to just above the next number row on the page, or to the
            // end of the page.
            const double regionEnd = t + 1 < numberRows.size() ? numberRows[t + 1]->cy - 1 : 1e9;
            // Only a table that goes on from the sheet before (no heading
            // above it) carries on the list it was in.
            const bool goesOn = t == 0 && std::none_of(headings.begin(), headings.end(),
                                                       [&numbers](const auto& h) { return h.first < numbers.cy; });
            if (!goesOn) list.reset();

            // The columns: those of the main grid or of the appendix whose
            // numbers the titles show.
            std::set<std::string> shown;
            for (const auto* w : numbers.words) shown.insert(w->text);
            std::vector<FoundColumn> columns;
            // The main grid is tried first; the first grid that yields at least one value column
            // is used, and the other is not tried.
            for (const auto* grid : {&description.columns(section), &description.appendixColumns(section)}) {
                std::vector<FoundColumn> found;
                int values = 0;
                for (const auto& c : *grid) {
                    const std::string n = titleNumber(c.name);
                    const int gr = form::valueColumnNumber(c.field);
                    // Columns are taken in grid order: the first non-value column whose number is
                    // not on the row ends the scan, a numbered value column absent from the row is
                    // skipped, and an unnumbered one is kept.
                    if (gr < 0 && !shown.count(n)) break;
                    if (gr > 0 && !n.empty() && !shown.count(n)) continue;
                    found.push_back(FoundColumn{0, n, gr});
                    if (gr > 0) ++values;
                }
                if (values == 0) continue;
                // Each column takes the centre of the number word equal to its number; when
                // several words match, the rightmost one wins.
                for (auto& f : found)
                    for (const auto* w : numbers.words)
                        if (w->text == f.number) f.cx = w->cx();
                columns = found;
                break;
            }
            if (columns.empty()) {
                problems.push_back("page " + std::to_string(page) + ": titles of section " + std::to_string(section) +
                                   " not recognised");
                continue;
            }
            // A word belongs to the column whose title number is centred
            // last before the word's right edge (figures are right-aligned,
            // numbers centred); a value column without a number follows the
            // numbered ones.
            const auto columnOf = [&columns](const PdfWord& w) -> const FoundColumn* {
                // Example: with a numbered column centred at 300 followed by an unnumbered value
                // column, a word centred at 340 with its right edge at 360 goes to the unnumbered
                // column, while a word centred at 301 stays in the numbered one.
                std::size_t best = columns.size();
                for (std::size_t i = 0; i < columns.size(); ++i)
                    if (!columns[i].number.empty() && columns[i].cx < w.x1) best = i;
                // A word whose right edge lies left of every numbered centre belongs to no column.
                if (best == columns.size()) return nullptr;
                if (best + 1 < columns.size() && columns[best + 1].number.empty() &&
                    std::abs(w.cx() - columns[best].cx) > 2)
                    return &columns[best + 1];
                return &columns[best];
            };

            std::vector<const PdfWord*> region;
            for (const auto* w : pageWords)
                if (w->cy() > numbers.cy + 1 && w->cy() < regionEnd) region.push_back(w);
            for (const auto& l : lines(region)) {
                const PdfWord* code = nullptr;
                std::map<int, std::vector<const PdfWord*>> cells;
                bool values = true;
                for (const auto* w : l.words) {
                    const auto* c = columnOf(*w);
                    // Of the non-value columns only column "2", which holds the row's code, is
                    // read; if a line has several such words, the last one is taken.
                    if (c == nullptr || (c->gr < 0 && c->number != "2")) continue;
                    if (c->gr < 0) {
                        code = w;
                        continue;
                    }
                    cells[c->gr].push_back(w);
                    // One word that is not a value token marks the whole line as not a row of
                    // figures.
                    values = values && isValueToken(w->text);
                }
                if (cells.empty() || !values) continue;  // titles, headings, lines under the table

                const std::map<int, std::string>* want = nullptr;
                // The key is (section, row number, list index or -1 for a totals row, value
                // column), one key per compared cell.
                std::tuple<int, int, int, int> key{section, 0, -1, 0};
                std::string where = "page " + std::to_string(page) + " section " + std::to_string(section);
                const auto sec = expected.find(section);
                if (code != nullptr) {
                    const form::FormRow* row = nullptr;
                    for (const auto& r : description.rows(section))
                        if (r.display == code->text) row = &r;
                    // An unknown code, or one without expected totals, is reported and its line
                    // skipped.
                    if (row == nullptr || sec == expected.end() || !sec->second.totals.count(row->rowNum)) {
                        problems.push_back(where + ": unexpected row " + code->text);
                        continue;
                    }
                    want = &sec->second.totals.at(row->rowNum);
                    std::get<1>(key) = row->rowNum;
                    where += " row " + code->text;
                    list.reset();
                    // A row with specialities opens a list; the unnumbered lines that follow take
                    // its entries from index 0, on later pages too.
                    if (sec->second.specialities.count(row->rowNum)) list = std::make_pair(row->rowNum, 0);
                } else {
                    // An unnumbered line is only read while a list is open.
                    if (!list || sec == expected.end()) {
                        problems.push_back(where + ": a row of figures without a row number at y " +
                                           std::to_string(l.cy));
                        continue;
                    }
                    const auto& rows = sec->second.specialities.at(list->first);
                    // The index advances even past the end, so each further extra line is reported
                    // as well.
                    const int index = list->second++;
                    if (index >= static_cast<int>(rows.size())) {
                        problems.push_back(where + ": more list rows under row " + std::to_string(list->first) +
                                           " than " + std::to_string(rows.size()));
                        continue;
                    }
                    want = &rows[static_cast<std::size_t>(index)];
                    std::get<1>(key) = list->first;
                    std::get<2>(key) = index;
                    where += " row " + std::to_string(list->first) + " list row " + std::to_string(index + 1);
                }
                for (const auto& c : columns) {
                    if (c.gr < 0) continue;
                    const auto it = want->find(c.gr);
                    const std::string text = it == want->end() ? std::string("<no figure>") : it->second;
                    const auto got = cells.find(c.gr);
                    // The two placeholder texts differ, so a column only passes when a single
                    // word's text equals the expected text exactly.
                    const std::string seen = got == cells.end()                 ? std::string("<nothing>")
                                             : got->second.size() == 1 ? got->second.front()->text
                                                                       : std::string("<several words>");
                    if (seen != text)
                        problems.push_back(where + " column " + std::to_string(c.gr) + ": " + seen + ", not " + text);
                    std::get<3>(key) = c.gr;
                    // Each compared cell is recorded whether it matched or not, so the caller can
                    // see which expected figures were reached.
                    checked.insert(key);
                }
            }
        }
    }
    return problems;
}

}  // namespace kmt3::test
