// kmt3-cli print: the printed form read back from its PDF (every figure in
// its row and column, the type sizes, the sheets' numbers), its barcodes,
// its text (one field per column) and RTF (tables) as their readers show
// them, and the targets it refuses.

#include "cli_runner.h"
#include "core/exchange/digest.h"
#include "fixtures/xlsx_book.h"
#include "core/form/fields.h"
#include "core/platform/number_text.h"
#include "printed_pages.h"
#include "russian_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kmt3;
using namespace kmt3::test;

namespace {

// A line of a text file split at its tabs, empty fields kept.
using Fields = std::vector<std::string>;

Fields splitFields(const std::string& line) {
    Fields out(1);
    for (const char c : line) {
        if (c == '\t')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// The pages of a text export (split at the lines holding a form feed), each
// a list of lines split into fields.
std::vector<std::vector<Fields>> textPages(const std::string& text) {
    std::vector<std::vector<Fields>> pages(1);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line == "\f")
            pages.emplace_back();
        else
            pages.back().push_back(splitFields(line));
    }
    return pages;
}

// The line of column numbers of a table: 1, 2, … rising.
bool isNumberLine(const Fields& f) {
    if (f.size() < 2 || f.front() != "1") return false;
    int last = 0;
    for (const auto& t : f) {
        if (t.empty() || !std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
            return false;
        if (std::stoi(t) <= last) return false;
        last = std::stoi(t);
    }
    return true;
}

std::string titleNumber(const std::string& title) {
    std::string n = title.substr(title.rfind('|') + 1);
    n.erase(0, n.find_first_not_of(' '));
    n.erase(n.find_last_not_of(' ') + 1);
    return n;
}

// unrtf's plain text of an RTF file, with the characters beyond ASCII it
// cannot print in that mode written as character references (a text
// personality of its own that adds them) and decoded; its exit code.
std::string rtfPlainText(const std::filesystem::path& rtf, const TempDir& work, int* exitCode) {
    // unrtf names the folder of its personalities.
    shell("unrtf --version > '" + (work / "version.txt").string() + "' 2>&1");
    std::string folder = readText(work / "version.txt");
    folder = folder.substr(folder.find("search path is: ") + 16);
    folder = folder.substr(0, folder.find_first_of("\r\n"));
    const std::string personality = readText(std::filesystem::path(folder) / "text.conf") + "unisymbol_print\n\t&#%;\n";
    writeText(work / "text_unicode.conf", personality);
    const auto out = work / "rtf.txt";
    *exitCode = shell("unrtf -P '" + work.path().string() + "' -t text_unicode '" + rtf.string() + "' > '" + out.string() +
                      "' 2>/dev/null");
    const std::string in = readText(out);
    std::string text;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in.compare(i, 2, "&#") != 0) {
            text += in[i];
            continue;
        }
        const auto end = in.find(';', i);
        const unsigned long cp = std::stoul(in.substr(i + 2, end - i - 2));
        if (cp < 0x800) {
            text += static_cast<char>(0xC0 | (cp >> 6));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            text += static_cast<char>(0xE0 | (cp >> 12));
            text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        }
        i = end;
    }
    return text;
}

// The text with its tabs and runs of blanks as one blank: unrtf writes a
// cell's tab after the first word the cell begins with in letters beyond
// ASCII, so a title reads whole only without the tabs.
std::string blanksJoined(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const char b = c == '\t' || c == '\n' ? ' ' : c;
        if (b == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += b;
    }
    return out;
}

// The figures of a text in the order they stand, without the sheet numbers
// of the pages' feet (a reader of RTF keeps footers apart) and unrtf's own
// remarks ("### …", a picture's "### … depth 1" within a line and its
// file's name on the next).
std::vector<std::string> valueTokensInOrder(const std::string& text) {
    static const std::regex remark(R"(### picture data found.*$)");
    static const std::regex sheetNumber(R"(^\s*Лист [0-9]+ из [0-9]+\s*$)");
    std::vector<std::string> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("###", 0) == 0 || std::regex_match(line, sheetNumber) ||
            std::regex_match(line, std::regex(R"(pict[0-9]+\.png)")))
            continue;
        line = std::regex_replace(line, remark, " ");
        std::istringstream in(line);
        for (std::string t; in >> t;)
            if (test::isValueToken(t)) out.push_back(t);
    }
    return out;
}

// A number as a spreadsheet shows it under its format code ("0", "0.00",
// "0.0E-0"; sections for positive, negative and zero numbers, a section of
// a quoted text showing that text) with a decimal comma; the format as it is
// when it is none of those.
std::string shownNumber(double value, const std::string& code) {
    std::vector<std::string> sections(1);
    for (const char c : code) {
        if (c == ';') sections.emplace_back();
        else sections.back() += c;
    }
    const std::string& format = value == 0 && sections.size() >= 3 ? sections[2]
                                : value < 0 && sections.size() >= 2 ? sections[1]
                                                                    : sections[0];
    if (format.size() >= 2 && format.front() == '"' && format.back() == '"') return format.substr(1, format.size() - 2);
    const auto point = format.find('.');
    const auto e = format.find('E');
    const std::size_t decimals =
        point == std::string::npos ? 0 : (e == std::string::npos ? format.size() : e) - point - 1;
    if (format.find_first_not_of("0.E-") != std::string::npos) return "format " + format;
    char buf[64];
    std::string text;
    if (e != std::string::npos) {
        std::snprintf(buf, sizeof buf, "%.*E", static_cast<int>(decimals), value);
        text = buf;
        const auto x = text.find('E');
        text = text.substr(0, x) + "E" + std::to_string(std::stoi(text.substr(x + 1)));
    } else {
        std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(decimals), value);
        text = buf;
    }
    for (char& c : text)
        if (c == '.') c = ',';
    return text;
}

// The row of a sheet as the fields of a table whose columns stand at
// `columns` (the row's name, its number, the figures): a number as the
// spreadsheet shows it, a figure's text marked as the text it wrongly is.
Fields sheetFields(const XlsxSheet& sheet, int row, const std::vector<int>& columns) {
    Fields out;
    for (const int c : columns) {
        const XlsxCell* cell = sheet.at(row, c);
        const bool figure = out.size() >= 2;
        if (cell == nullptr)
            out.emplace_back();
        else if (cell->number)
            out.push_back(shownNumber(cell->value, cell->format));
        else if (figure && cell->text != "-" && cell->text != "X" && isValueToken(cell->text))
            out.push_back("text " + cell->text);
        else
            out.push_back(cell->text);
    }
    return out;
}

// A head institution (1) with two branches (2, 3), generated figures with
// three specialities a list, and the templates, as the build puts them.
struct PrintCli : ::testing::Test {
    TestFolder folder;
    std::filesystem::path dir = folder.dir.path();
    form::FormDescription description;

    PrintCli() {
        for (const auto& t : std::filesystem::directory_iterator(std::filesystem::path(KMT3_DATA_DIR) / "templates"))
            std::filesystem::copy_file(t.path(), dir / t.path().filename());
        const auto gen = runCli(folder, "gen --branches 2 --specialities 3");
        EXPECT_EQ(gen.exitCode, 0) << gen.err;
        description = form::FormDescription::load(folder.open(), form::kFormId);
    }

    CliRun print(const std::string& args) { return runCli(folder, "print " + args); }

    // What every cell of the sections of a form of study must show: the
    // institution's figures, or with `summary` those of the group of the
    // head `id`, added up.
    ExpectedForm expected(int id, int vo, bool summary) {
        const auto db = folder.open();
        const std::string who = summary ? "i.PARENT_ID = ?1" : "d.ID = ?1";
        auto st = db.prepare("SELECT d.ID_SECTION, d.ID_ROW, d.DIC_VAL, " +
                             form::valueFieldList({.before = "SUM(d.", .after = ")"}) +
                             " FROM T_DATA d JOIN T_INSTITUTION i ON i.ID = d.ID WHERE " + who +
                             " AND d.ID_FORM = 22 AND d.ID_VO = ?2 GROUP BY d.ID_SECTION, d.ID_ROW, d.DIC_VAL "
                             "ORDER BY d.ID_SECTION, d.ID_ROW, d.DIC_VAL");
        st.bindAll(id, vo);
        std::map<std::tuple<int, int, int>, std::vector<std::optional<double>>> data;
        while (st.step()) {
            auto& v = data[{st.getInt(0), st.getInt(1), st.getInt(2)}];
            for (int c = 0; c < form::kValueColumnCount; ++c) v.push_back(st.getOptionalDouble(3 + c));
        }
        ExpectedForm out;
        for (const auto& s : description.sections()) {
            if (!s.takesStudyForm(vo)) continue;
            auto& sec = out[s.id];
            for (const auto& row : description.rows(s.id)) {
                const auto& columns = row.part == form::RowPart::Main ? description.columns(s.id)
                                                                      : description.appendixColumns(s.id);
                const auto cells = [&](const std::vector<std::optional<double>>* values, bool list) {
                    std::map<int, std::string> texts;
                    for (const auto& c : columns) {
                        const int gr = form::valueColumnNumber(c.field);
                        if (gr < 0) continue;
                        const std::optional<double> v =
                            values != nullptr ? (*values)[static_cast<std::size_t>(gr - 3)] : std::nullopt;
                        std::string text = v && *v > 0 ? formatValue(*v) : "-";
                        const auto* locked = description.lockedCell(s.id, row.rowNum, c.num, list);
                        if (text == "-" && locked != nullptr && !locked->showValue) text = "X";
                        texts[gr] = text;
                    }
                    return texts;
                };
                const auto total = data.find({s.id, row.rowNum, 0});
                sec.totals[row.rowNum] = cells(total == data.end() ? nullptr : &total->second, false);
                if (s.pageOfRow(row.rowNum) == nullptr) continue;
                auto& list = sec.specialities[row.rowNum];
                for (const auto& [key, values] : data)
                    if (std::get<0>(key) == s.id && std::get<1>(key) == row.rowNum && std::get<2>(key) != 0)
                        list.push_back(cells(&values, true));
            }
        }
        return out;
    }

    // Every cell of `want` read back from the PDF at its place.
    void expectFigures(const std::filesystem::path& pdf, const ExpectedForm& want) {
        std::set<std::tuple<int, int, int, int>> checked;
        const auto problems = checkFigures(pdfWords(pdf), description, want, checked);
        EXPECT_THAT(problems, ::testing::IsEmpty());
        std::size_t cells = 0, lists = 0;
        for (const auto& [section, sec] : want) {
            for (const auto& [row, values] : sec.totals)
                for (const auto& [column, text] : values) {
                    ++cells;
                    EXPECT_TRUE(checked.count({section, row, -1, column}))
                        << "section " << section << " row " << row << " column " << column << " not found";
                }
            for (const auto& [row, list] : sec.specialities)
                for (std::size_t i = 0; i < list.size(); ++i)
                    for (const auto& [column, text] : list[i]) {
                        ++lists;
                        EXPECT_TRUE(checked.count({section, row, static_cast<int>(i), column}))
                            << "section " << section << " row " << row << " list row " << i + 1 << " column " << column
                            << " not found";
                    }
        }
        EXPECT_EQ(checked.size(), cells + lists);
    }

    // Every table of every page of a text export: each row as many fields
    // as the table's line of column numbers; with `want`, every figure of a
    // row or of a list under it in the field of its column. Returns the
    // sections whose tables were found.
    std::set<int> expectTextTables(const std::string& text, const ExpectedForm* want) {
        std::set<int> found;
        for (const auto& page : textPages(text)) {
            int section = 0;
            for (std::size_t i = 0; i < page.size();) {
                if (page[i].size() == 1) {
                    for (const auto& sec : description.sections())
                        if (page[i][0].rfind("Раздел " + sec.nameShort + ". ", 0) == 0) section = sec.id;
                    ++i;
                    continue;
                }
                // A table: the lines with fields up to the next line of text.
                std::size_t end = i;
                while (end < page.size() && page[end].size() > 1) ++end;
                const auto numbers = std::find_if(page.begin() + static_cast<std::ptrdiff_t>(i),
                                                  page.begin() + static_cast<std::ptrdiff_t>(end), isNumberLine);
                if (numbers != page.begin() + static_cast<std::ptrdiff_t>(end)) {
                    for (std::size_t k = i; k < end; ++k)
                        EXPECT_EQ(page[k].size(), numbers->size())
                            << "section " << section << ", line " << k - i + 1 << " of its table: " << page[k][0];
                    if (section != 0) {
                        found.insert(section);
                        if (want != nullptr && want->count(section))
                            expectFigures(*numbers, numbers + 1, page.begin() + static_cast<std::ptrdiff_t>(end),
                                          section, want->at(section));
                    }
                }
                i = end;
            }
        }
        listEnds();
        return found;
    }

    // Every table of every sheet of a workbook read back: the row of column
    // numbers gives the table's columns; every row under it up to the first
    // without a cell in them holds the figures of a row or of the list under
    // it, each a number in its column. Returns the sections whose tables
    // were found.
    std::set<int> expectSheetTables(const std::vector<XlsxSheet>& sheets, const ExpectedForm& want) {
        std::set<int> found;
        for (const auto& sheet : sheets) {
            int section = 0;
            const int rows = sheet.rowCount();
            for (int r = 0; r < rows; ++r) {
                std::vector<std::pair<int, const XlsxCell*>> row;
                for (const auto& [key, cell] : sheet.cells)
                    if (key.first == r) row.emplace_back(key.second, &cell);
                if (row.size() == 1 && !row[0].second->number)
                    for (const auto& sec : description.sections())
                        if (row[0].second->text.rfind("Раздел " + sec.nameShort + ". ", 0) == 0) section = sec.id;
                Fields texts;
                std::vector<int> columns;
                for (const auto& [c, cell] : row) {
                    texts.push_back(cell->text);
                    columns.push_back(c);
                }
                if (!isNumberLine(texts) || section == 0) continue;
                found.insert(section);
                std::vector<Fields> lines{texts};
                int end = r + 1;
                for (; end < rows; ++end) {
                    const auto line = sheetFields(sheet, end, columns);
                    if (std::all_of(line.begin() + 2, line.end(), [](const std::string& f) { return f.empty(); })) break;
                    lines.push_back(line);
                }
                if (want.count(section)) expectFigures(lines[0], lines.begin() + 1, lines.end(), section, want.at(section));
                std::map<std::string, int> columnOf;
                for (std::size_t i = 0; i < texts.size(); ++i) columnOf[texts[i]] = columns[i];
                expectMergedTitles(sheet, r, columnOf, section);
                r = end - 1;
            }
        }
        listEnds();
        return found;
    }

    // The titles of a table whose row of column numbers is `numbersRow`
    // merged as on paper: a caption that neighbouring columns share is one
    // cell over them, a title with fewer levels than the table's stretches
    // down to the row of numbers. `columnOf`: the sheet's column of each
    // column number.
    void expectMergedTitles(const XlsxSheet& sheet, int numbersRow, const std::map<std::string, int>& columnOf,
                            int section) {
        std::vector<std::pair<int, std::vector<std::string>>> titles;  // sheet column, levels
        std::size_t levels = 0;
        for (const auto& c : description.columns(section)) {
            std::vector<std::string> t;
            std::string level;
            for (const char ch : c.name + "|") {
                if (ch != '|') {
                    level += ch;
                    continue;
                }
                level.erase(0, level.find_first_not_of(' '));
                level.erase(level.find_last_not_of(' ') + 1);
                t.push_back(level);
                level.clear();
            }
            if (const auto at = columnOf.find(t.back()); at != columnOf.end()) {
                titles.emplace_back(at->second, t);
                levels = std::max(levels, t.size());
            }
        }
        // The cell over these columns with this text above the numbers.
        const auto mergedOver = [&](int first, int last, const std::string& text) -> std::optional<std::array<int, 4>> {
            for (const auto& [key, cell] : sheet.cells) {
                if (key.first >= numbersRow || key.first < numbersRow - static_cast<int>(levels) || cell.text != text)
                    continue;
                const auto m = sheet.mergeAt(key.first, key.second).value_or(std::array<int, 4>{key.first, key.second,
                                                                                                 key.first, key.second});
                if (m[1] <= first && m[3] >= last) return m;
            }
            return std::nullopt;
        };
        for (std::size_t i = 0; i < titles.size(); ++i) {
            const auto& [column, t] = titles[i];
            if (i + 1 < titles.size() && t.size() >= 3 && titles[i + 1].second.size() == t.size() &&
                titles[i + 1].second[0] == t[0]) {
                ++mergedColumns_;
                EXPECT_TRUE(mergedOver(column, titles[i + 1].first, t[0]))
                    << "section " << section << ": \"" << t[0] << "\" over two columns";
            }
            if (t.size() == 2 && levels > 2 && !t[0].empty()) {
                ++mergedRows_;
                const auto m = mergedOver(column, column, t[0]);
                EXPECT_TRUE(m && (*m)[2] == numbersRow - 1 && (*m)[0] < (*m)[2])
                    << "section " << section << ": \"" << t[0] << "\" down to the numbers";
            }
        }
    }
    std::size_t mergedColumns_ = 0, mergedRows_ = 0;

    // The rows of one table after its line of column numbers.
    void expectFigures(const Fields& numbers, std::vector<Fields>::const_iterator begin,
                       std::vector<Fields>::const_iterator end, int section, const ExpectedSection& want) {
        std::map<std::string, std::size_t> fieldOf;  // column number → field
        for (std::size_t f = 0; f < numbers.size(); ++f) fieldOf[numbers[f]] = f;
        const auto check = [&](const Fields& line, form::RowPart part, const std::map<int, std::string>& values) {
            const auto& columns =
                part == form::RowPart::Main ? description.columns(section) : description.appendixColumns(section);
            for (const auto& c : columns) {
                const int gr = form::valueColumnNumber(c.field);
                const auto at = fieldOf.find(titleNumber(c.name));
                if (gr < 0 || at == fieldOf.end() || !values.count(gr)) continue;
                EXPECT_EQ(line[at->second], values.at(gr)) << "section " << section << ": " << line[0] << ", GR" << gr;
            }
        };
        for (auto it = begin; it != end; ++it) {
            const form::FormRow* named = nullptr;
            for (const auto& r : description.rows(section))
                if ((*it)[0] == r.name && (*it)[1] == r.display) named = &r;
            if (named != nullptr) {
                listEnds();
                listSection_ = section;
                listWant_ = &want;
                listRow_ = named;
                check(*it, named->part, want.totals.at(named->rowNum));
                continue;
            }
            // A row of the list under the row before it, on this sheet or
            // the one before.
            ASSERT_TRUE(listRow_ != nullptr && listSection_ == section) << (*it)[0];
            const auto list = want.specialities.find(listRow_->rowNum);
            ASSERT_NE(list, want.specialities.end()) << (*it)[0];
            ASSERT_LT(listed_, list->second.size()) << (*it)[0];
            EXPECT_EQ((*it)[1], "");
            check(*it, form::RowPart::Main, list->second[listed_++]);
        }
    }

    // The list under the row last named is whole.
    void listEnds() {
        if (listRow_ != nullptr) {
            const auto list = listWant_->specialities.find(listRow_->rowNum);
            EXPECT_EQ(listed_, list == listWant_->specialities.end() ? 0 : list->second.size())
                << "the list under " << listRow_->name;
        }
        listRow_ = nullptr;
        listed_ = 0;
    }

    int listSection_ = 0;
    const ExpectedSection* listWant_ = nullptr;
    const form::FormRow* listRow_ = nullptr;
    std::size_t listed_ = 0;

    std::string digest(int id, bool summary) {
        return exchange::md5(exchange::getHash(folder.open(), id, summary));
    }
};

// unrtf's HTML with its character references decoded and its tags removed;
// the pictures unrtf takes out of the document land beside it.
std::string rtfText(const std::filesystem::path& rtf, int* exitCode) {
    const auto html = rtf.string() + ".html";
    *exitCode = shell("cd '" + rtf.parent_path().string() + "' && unrtf --html '" + rtf.string() + "' > '" + html +
                      "' 2>/dev/null");
    const std::string in = readText(html);
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '<') {
            i = in.find('>', i);
            if (i == std::string::npos) break;
            out += ' ';
        } else if (in.compare(i, 2, "&#") == 0) {
            const auto end = in.find(';', i);
            const unsigned long cp = std::stoul(in.substr(i + 2, end - i - 2));
            if (cp < 0x80) {
                out += static_cast<char>(cp);
            } else if (cp < 0x800) {
                out += static_cast<char>(0xC0 | (cp >> 6));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                out += static_cast<char>(0xE0 | (cp >> 12));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            }
            i = end;
        } else {
            out += in[i];
        }
    }
    return out;
}

}  // namespace

TEST_F(PrintCli, EveryFigureOfTheInstitutionStandsInItsRowAndColumn) {
    // Full-time study (all sections 2.x), evening study (fewer sections),
    // and the sections not split by form of study.
    for (const int vo : {1, 3, 0}) {
        SCOPED_TRACE("vo " + std::to_string(vo));
        const auto pdf = dir / ("report" + std::to_string(vo) + ".pdf");
        const auto run = print("--institution 2 --vo " + std::to_string(vo) + " --pdf '" + pdf.string() + "'");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        expectFigures(pdf, expected(2, vo, false));
    }
}

TEST_F(PrintCli, SummaryCellsAreTheSumsOverTheGroupWithTheSummaryDigest) {
    // A branch selected: the summary is its head's group.
    const auto pdf = dir / "summary.pdf";
    const auto run = print("--institution 3 --type summary --vo 1 --pdf '" + pdf.string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    expectFigures(pdf, expected(1, 1, true));
    const auto words = pdfWords(pdf);
    EXPECT_TRUE(std::any_of(words.begin(), words.end(), [](const PdfWord& w) { return w.text == "(СВОД)"; }));

    TempDir images;
    const auto codes = pdfBarcodes(pdf, images);
    ASSERT_FALSE(codes.empty());
    // kmt3-cli hash follows the print's rule for a summary's digest.
    const auto hash = runCli(folder, "hash --institution 3 --summary");
    ASSERT_EQ(hash.exitCode, 0) << hash.err;
    EXPECT_EQ(hash.out, digest(1, true) + "\n");
    for (const auto& [page, texts] : codes) {
        if (page > 1) {
            EXPECT_THAT(texts, ::testing::ElementsAre(hash.out.substr(0, 32))) << "page " << page;
        }
    }
}

TEST_F(PrintCli, EverySectionPageCarriesTheDigestInABarcode) {
    const auto pdf = dir / "report.pdf";
    ASSERT_EQ(print("--institution 2 --vo 5 --pdf '" + pdf.string() + "'").exitCode, 0);
    TempDir images;
    const auto codes = pdfBarcodes(pdf, images);
    ASSERT_GE(codes.size(), 13u);  // the title page and twelve section pages at least
    const std::string want = digest(2, false);
    ASSERT_EQ(want.size(), 32u);
    for (const auto& [page, texts] : codes) {
        if (page == 1) {
            EXPECT_THAT(texts, ::testing::IsEmpty()) << "the title page";
        } else {
            EXPECT_THAT(texts, ::testing::ElementsAre(want)) << "page " << page;
        }
    }

    // Without the title page the document starts with a section page; the
    // blank has no barcode at all.
    const auto noTitle = dir / "no-title.pdf";
    ASSERT_EQ(print("--institution 2 --vo 5 --no-title --pdf '" + noTitle.string() + "'").exitCode, 0);
    TempDir images2;
    const auto noTitleCodes = pdfBarcodes(noTitle, images2);
    EXPECT_EQ(noTitleCodes.size() + 1, codes.size());
    EXPECT_THAT(noTitleCodes.at(1), ::testing::ElementsAre(want));
    const auto blank = dir / "blank.pdf";
    ASSERT_EQ(print("--type blank --vo 1 --pdf '" + blank.string() + "'").exitCode, 0);
    TempDir images3;
    for (const auto& [page, texts] : pdfBarcodes(blank, images3)) {
        EXPECT_THAT(texts, ::testing::IsEmpty()) << page;
    }
}

TEST_F(PrintCli, TextKeepsOneFieldPerColumnInEveryTable) {
    // Empty cells (the number of a list's row, a figure left out) keep their
    // field, so that in a spreadsheet every figure stays under its column.
    struct Case {
        const char* name;
        std::string args;
        int id;  // whose figures, 0 for none
        int vo;
        bool summary;
    };
    const std::vector<Case> cases = {
        {"report, full-time", "--institution 2 --vo 1", 2, 1, false},
        {"report, sections without forms of study", "--institution 1 --vo 0", 1, 0, false},
        {"summary with a branch selected", "--institution 3 --type summary --vo 5", 1, 5, true},
        {"blank", "--type blank --vo 1", 0, 1, false},
        {"blank, sections without forms of study", "--type blank --vo 0", 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto txt = dir / "form.txt";
        const auto run = print(c.args + " --text '" + txt.string() + "'");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string text = readText(txt);
        const ExpectedForm want = c.id != 0 ? expected(c.id, c.vo, c.summary) : ExpectedForm{};
        const std::set<int> found = expectTextTables(text, c.id != 0 ? &want : nullptr);
        std::set<int> sections;
        for (const auto& s : description.sections())
            if (s.takesStudyForm(c.vo)) sections.insert(s.id);
        EXPECT_EQ(found, sections);
        // A form feed before every page but the first, each of which starts
        // with the form's header.
        const auto pages = textPages(text);
        ASSERT_GE(pages.size(), 2u);
        for (std::size_t p = 1; p < pages.size(); ++p) {
            ASSERT_FALSE(pages[p].empty()) << "page " << p + 1;
            EXPECT_EQ(pages[p][0][0].rfind("Форма № КМТ-3 (2012)", 0), 0u) << "page " << p + 1;
        }
    }
}

// The workbook and the RTF as people open them, in LibreOffice: Calc keeps
// the workbook's page margins and column widths (numbers written with a
// decimal comma, as a Russian locale's printf writes them, are dropped), and
// Writer shows every figure of the form.
TEST_F(PrintCli, LibreOfficeReadsTheWorkbookAndTheRtfAsWritten) {
    const auto xlsx = dir / "form.xlsx", rtf = dir / "form.rtf", txt = dir / "form.txt";
    for (const auto& [option, file] : {std::pair{"--xlsx", xlsx}, {"--rtf", rtf}, {"--text", txt}}) {
        const auto run = print(std::string("--institution 2 --vo 1 ") + option + " " + shellWord(file.string()));
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    const auto office = [&](const std::filesystem::path& file, const std::string& to) {
        const std::string command = "soffice --headless -env:UserInstallation=file://" + (dir / "office").string() +
                                    " --convert-to " + shellWord(to) + " --outdir " + shellWord((dir / "opened").string()) +
                                    " " + shellWord(file.string()) + " >/dev/null 2>&1";
        return std::system(command.c_str());
    };
    const auto entry = [&](const std::filesystem::path& archive, const std::string& name) {
        std::string text;
        if (FILE* pipe = ::popen(("unzip -p " + shellWord(archive.string()) + " " + name).c_str(), "r")) {
            char buffer[65536];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
            ::pclose(pipe);
        }
        return text;
    };

    ASSERT_EQ(office(xlsx, "ods"), 0);
    const auto ods = dir / "opened" / "form.ods";
    // 0.315 inch is 0.8 cm, on every page; Calc's own default is 2 cm.
    const std::string styles = entry(ods, "styles.xml");
    // (Calc writes its lengths in the units of its own locale's measure.)
    const std::regex margin(R"re(<style:page-layout-properties[^>]*fo:margin-left="([0-9.]+)(cm|in)")re");
    std::size_t layouts = 0;
    for (auto it = std::sregex_iterator(styles.begin(), styles.end(), margin); it != std::sregex_iterator(); ++it, ++layouts)
        EXPECT_NEAR(numberOf((*it)[1].str()) * ((*it)[2].str() == "in" ? 2.54 : 1.0), 0.8, 0.01);
    EXPECT_GT(layouts, 0u) << styles.substr(0, 2000);
    // The columns keep widths of their own; dropped, all would take Calc's one.
    const std::string content = entry(ods, "content.xml");
    const std::regex width(R"re(style:column-width="([0-9.]+(cm|in))")re");
    std::set<std::string> widths;
    for (auto it = std::sregex_iterator(content.begin(), content.end(), width); it != std::sregex_iterator(); ++it)
        widths.insert((*it)[1].str());
    EXPECT_GT(widths.size(), 3u);

    // Every figure of three digits or more the text file shows, in Writer's
    // text of the RTF.
    ASSERT_EQ(office(rtf, "txt:Text (encoded):UTF8"), 0);
    const std::regex figure(R"((?:^|[^\d,.])(\d{3,})(?=$|[^\d,.]))");
    const auto figures = [&](const std::string& text) {
        std::set<std::string> found;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), figure); it != std::sregex_iterator(); ++it)
            found.insert((*it)[1].str());
        return found;
    };
    const auto shown = figures(readText(dir / "opened" / "form.txt"));
    const auto expected = figures(readText(txt));
    EXPECT_GT(expected.size(), 50u);
    std::vector<std::string> missing;
    std::set_difference(expected.begin(), expected.end(), shown.begin(), shown.end(), std::back_inserter(missing));
    EXPECT_TRUE(missing.empty()) << missing.size() << " figures missing, the first " << missing.front();
}

// The form as people open its files: Writer lays the RTF out and Calc
// prints the workbook on as many pages as the program's own PDF, for every
// form of study, the summary, the blank and a branch, and for a copy with
// long names and fifteen-digit figures. In Writer's pages every figure
// stands in its row and column and nothing lies under the sheet's number at
// the foot; Calc's pages carry the digest in their barcodes.
// One reader at a time (Writer or Calc), so that the two run side by side.
enum class Reader { Writer, Calc };

void readerPrintsTheForm(PrintCli& t, Reader reader) {
    auto& dir = t.dir;
    auto& folder = t.folder;
    const char* const format = reader == Reader::Writer ? "rtf" : "xlsx";
    struct Case {
        std::string name;
        std::string request;
        int id;
        int vo;
        bool summary;
        bool blank;
    };
    const std::vector<Case> plain = {
        {"head1", "--institution 1 --vo 1", 1, 1, false, false},
        {"head3", "--institution 1 --vo 3", 1, 3, false, false},
        {"head5", "--institution 1 --vo 5", 1, 5, false, false},
        {"head7", "--institution 1 --vo 7", 1, 7, false, false},
        {"head0", "--institution 1 --vo 0", 1, 0, false, false},
        {"summary1", "--institution 1 --vo 1 --type summary", 1, 1, true, false},
        {"summary0", "--institution 1 --vo 0 --type summary", 1, 0, true, false},
        {"branch1", "--institution 2 --vo 1", 2, 1, false, false},
        {"blank", "--type blank --vo 1", 1, 1, false, true},
    };
    const std::vector<Case> large = {
        {"long1", "--institution 1 --vo 1", 1, 1, false, false},
        {"longsummary1", "--institution 1 --vo 1 --type summary", 1, 1, true, false},
    };
    const auto files = dir / "readers";
    std::filesystem::create_directories(files);
    // What each document must show, taken when it is written.
    std::map<std::string, ExpectedForm> wants;
    std::map<std::string, std::string> digests;
    const auto write = [&](const std::vector<Case>& cases) {
        for (const auto& c : cases) {
            for (const char* kind : {"pdf", format}) {
                const auto file = files / (c.name + "." + kind);
                const auto run = t.print(c.request + " --" + kind + " " + shellWord(file.string()));
                ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
            }
            if (c.blank) continue;
            wants[c.name] = t.expected(c.summary ? 1 : c.id, c.vo, c.summary);
            digests[c.name] = t.digest(c.summary ? 1 : c.id, c.summary);
        }
    };
    write(plain);
    // Long names in every header, and figures of fifteen digits whose sums
    // run to sixteen.
    {
        auto db = folder.open();
        db.exec("UPDATE T_INSTITUTION SET NAME = 'Государственное бюджетное профессиональное образовательное "
                "учреждение города Москвы «Колледж архитектуры, дизайна и реинжиниринга № 26» — ' || NAME, "
                "NAME_FULL = 'Государственное бюджетное профессиональное образовательное учреждение города Москвы "
                "«Колледж архитектуры, дизайна и реинжиниринга № 26» с полным наименованием ' || ID");
        db.exec("UPDATE T_DATA SET GR3 = 912345678901234 + ID_ROW WHERE GR3 > 0");
        db.exec("UPDATE T_DATA SET GR4 = 123456789012345 WHERE GR4 > 0");
        db.exec("UPDATE T_DATA SET GR5 = 999999999999999 WHERE GR5 > 0");
    }
    write(large);
    ASSERT_FALSE(::testing::Test::HasFailure());

    const auto office = [&](const std::string& from, const std::string& to) {
        std::string command = "cd " + shellWord(files.string()) + " && soffice --headless -env:UserInstallation=file://" +
                              (dir / "office").string() + " --convert-to pdf --outdir " + shellWord(to);
        for (const auto& c : plain) command += " " + c.name + "." + from;
        for (const auto& c : large) command += " " + c.name + "." + from;
        return shell(command + " >/dev/null 2>&1");
    };
    const std::string converted = reader == Reader::Writer ? "writer" : "calc";
    ASSERT_EQ(office(format, converted), 0);
    const auto pages = [](const std::filesystem::path& pdf) {
        TempDir work;
        shell("pdfinfo " + shellWord(pdf.string()) + " > " + shellWord((work / "info").string()) + " 2>/dev/null");
        std::smatch m;
        const std::string info = readText(work / "info");
        return std::regex_search(info, m, std::regex(R"(Pages:\s+([0-9]+))")) ? std::stoi(m[1].str()) : 0;
    };

    std::vector<Case> all = plain;
    all.insert(all.end(), large.begin(), large.end());
    for (const auto& c : all) {
        SCOPED_TRACE(c.name);
        const auto own = files / (c.name + ".pdf");
        const auto read = files / converted / (c.name + ".pdf");
        const int count = pages(own);
        ASSERT_GT(count, 1);
        EXPECT_EQ(pages(read), count);
        if (reader == Reader::Calc) {
            // The paper's identity on every sheet of a section in Calc (a
            // sheet that prints smaller than the page takes a finer scanner).
            if (c.blank) continue;
            TempDir images;
            const std::string want = digests.at(c.name);
            for (const auto& [page, texts] : pdfBarcodes(read, images, 300)) {
                if (page > 1) {
                    EXPECT_THAT(texts, ::testing::ElementsAre(want)) << "page " << page;
                }
            }
            continue;
        }

        // Each sheet's number on its own page, nothing under it.
        const auto words = pdfWords(read);
        for (int page = 2; page <= count; ++page) {
            const PdfWord* foot = nullptr;
            for (const auto& w : words)
                if (w.page == page && w.text == "Лист" && (foot == nullptr || w.y0 > foot->y0)) foot = &w;
            ASSERT_NE(foot, nullptr) << "page " << page;
            std::string line;
            for (const auto& w : words)
                if (w.page == page && std::abs(w.cy() - foot->cy()) < 2) line += (line.empty() ? "" : " ") + w.text;
            EXPECT_EQ(line, "Лист " + std::to_string(page) + " из " + std::to_string(count));
            for (const auto& w : words) {
                if (w.page == page && std::abs(w.cy() - foot->cy()) >= 2) {
                    EXPECT_LT(w.y1, foot->y0) << "page " << page << ": \"" << w.text << "\" under the sheet's number";
                }
            }
        }
        if (!c.blank) t.expectFigures(read, wants.at(c.name));
    }
}

TEST_F(PrintCli, WriterPrintsTheRtfOnThePdfsPagesWithEveryFigureAndNothingUnderTheSheetNumber) {
    readerPrintsTheForm(*this, Reader::Writer);
}

TEST_F(PrintCli, CalcPrintsTheWorkbookOnThePdfsPagesWithTheDigestOnEverySheet) {
    readerPrintsTheForm(*this, Reader::Calc);
}


TEST_F(PrintCli, ExcelHasASheetAPageWithEveryFigureANumberInItsRowAndColumn) {
    // A fraction, fifteen digits and a figure the form writes with an
    // exponent, in 2.2 of the branch.
    folder.open().exec("UPDATE T_DATA SET GR3 = 12.5, GR4 = 123456789012345, GR5 = 1E20 WHERE ID = 2 AND ID_VO = 1 "
                       "AND ID_SECTION = 6 AND ID_ROW = 1 AND DIC_VAL = 0");
    for (const auto& [id, vo, summary] : {std::tuple{2, 1, false}, {2, 0, false}, {3, 3, true}}) {
        SCOPED_TRACE("institution " + std::to_string(id) + " vo " + std::to_string(vo) + (summary ? " summary" : ""));
        const std::string request = "--institution " + std::to_string(id) + " --vo " + std::to_string(vo) +
                                    (summary ? " --type summary" : "");
        const auto xlsx = dir / "form.xlsx";
        const auto txt = dir / "form.txt";
        const auto run = print(request + " --xlsx '" + xlsx.string() + "'");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ASSERT_EQ(print(request + " --text '" + txt.string() + "'").exitCode, 0);
        std::string error;
        const auto sheets = readXlsx(xlsx, &error);
        ASSERT_FALSE(sheets.empty()) << error;

        // A sheet a page, named by its number.
        const auto pages = textPages(readText(txt));
        ASSERT_EQ(sheets.size(), pages.size());
        for (std::size_t p = 0; p < sheets.size(); ++p) EXPECT_EQ(sheets[p].name, "Лист " + std::to_string(p + 1));

        // Every figure a number with the form's writing, in its row and
        // column, the lists under their rows whole.
        const ExpectedForm want = expected(summary ? 1 : id, vo, summary);
        std::set<int> sections;
        for (const auto& [section, sec] : want) sections.insert(section);
        EXPECT_EQ(expectSheetTables(sheets, want), sections);

        EXPECT_GT(mergedColumns_, 0u);
        EXPECT_GT(mergedRows_, 0u);

        // Every word of a text as wide as its cell at least (half the type
        // size a letter: DejaVu Sans takes more), the width a spreadsheet
        // gives in pixels of 3/4 point, 7 a character and 5 beside.
        std::size_t titles = 0;
        for (const auto& sheet : sheets) {
            const auto points = [&](int first, int last) {
                double w = 0;
                for (int c = first; c <= last; ++c) w += (sheet.widths.count(c) ? sheet.widths.at(c) * 7 + 5 : 64) * 0.75;
                return w;
            };
            for (const auto& [key, cell] : sheet.cells) {
                if (cell.number || cell.text.size() < 4) continue;
                const auto m = sheet.mergeAt(key.first, key.second);
                std::size_t longest = 0, letters = 0;
                for (const unsigned char ch : cell.text + " ") {
                    if (ch == ' ' || ch == '\n') {
                        longest = std::max(longest, letters);
                        letters = 0;
                    } else if ((ch & 0xC0) != 0x80) {
                        ++letters;
                    }
                }
                ++titles;
                EXPECT_GE(points(key.second, m ? (*m)[3] : key.second), static_cast<double>(longest) * 6 * 0.5)
                    << sheet.name << ": " << cell.text;
            }
        }
        EXPECT_GT(titles, 0u);
    }
}

TEST_F(PrintCli, ExcelFiguresAddUpAsOnPaper) {
    // Fifteen digits in 2.2 row 01 of the head and both branches: their sum
    // has sixteen, which the paper rounds ("2,12345678901234E15").
    folder.open().exec("UPDATE T_DATA SET GR4 = CASE ID WHEN 1 THEN 999999999999999 WHEN 2 THEN 123456789012345 "
                       "ELSE 999999999999997 END WHERE ID_VO = 1 AND ID_SECTION = 6 AND ID_ROW = 1 AND DIC_VAL = 0");
    const auto xlsx = dir / "summary.xlsx";
    const auto run = print("--institution 1 --vo 1 --type summary --xlsx " + shellWord(xlsx.string()));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string error;
    const auto sheets = readXlsx(xlsx, &error);
    ASSERT_FALSE(sheets.empty()) << error;
    std::size_t dashes = 0, exact = 0, dashTexts = 0;
    for (const auto& sheet : sheets)
        for (const auto& [key, cell] : sheet.cells) {
            if (cell.number && cell.value == 2123456789012341.0) ++exact;
            if (!cell.number && cell.text == "-") ++dashTexts;
            // A dash is a zero that shows one.
            if (cell.number && cell.value == 0) {
                ++dashes;
                EXPECT_EQ(shownNumber(cell.value, cell.format), "-") << sheet.name << " " << cell.format;
            }
        }
    EXPECT_EQ(exact, 1u);
    EXPECT_GT(dashes, 0u);
    EXPECT_EQ(dashTexts, 0u);
}

TEST_F(PrintCli, RtfHoldsTablesAReaderReadsInRowOrder) {
    const auto txt = dir / "r.txt";
    const auto rtf = dir / "r.rtf";
    for (const auto& [option, file] : {std::pair{"--text", txt}, {"--rtf", rtf}}) {
        const auto run = print(std::string("--institution 1 --vo 1 ") + option + " '" + file.string() + "'");
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    const std::string text = readText(txt);
    const std::string bytes = readText(rtf);
    const auto pages = textPages(text);

    // unrtf reads it. Its plain text, with the characters beyond ASCII that
    // this mode cannot print written out as references, holds the figures
    // in the order of the rows and columns, as the text export does, and
    // the Russian texts.
    EXPECT_EQ(shell("unrtf --text '" + rtf.string() + "' > /dev/null 2>&1"), 0);
    const auto figures = valueTokensInOrder(text);
    EXPECT_GT(figures.size(), 500u);
    // With the characters beyond ASCII written out, the Russian texts read.
    TempDir work;
    int exitCode = -1;
    const std::string read = rtfPlainText(rtf, work, &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(valueTokensInOrder(read), figures);
    const std::string russian = blanksJoined(read);
    for (const char* t : {"Форма № КМТ-3 (2012)", "Раздел 2.1.1. Распределение приема по специальностям",
                          "Наименование показателей", "Подано заявлений", "КОНФИДЕНЦИАЛЬНОСТЬ ГАРАНТИРУЕТСЯ"})
        EXPECT_THAT(russian, ::testing::HasSubstr(t));

    // Grids are tables, the rest paragraphs, nothing at a place of its own:
    // each page a section whose footer holds its sheet number, the barcode
    // in the header's empty cells; one table row for every row of the
    // text's tables; every letter a \uN with the windows-1251 byte after it,
    // none of them "?".
    std::size_t rows = 0;
    for (const auto& page : pages)
        for (const auto& line : page)
            if (line.size() > 1) ++rows;
    const auto count = [&bytes](const std::string& what) {
        std::size_t n = 0;
        for (auto at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("\\posx"), 0u);
    EXPECT_EQ(count("\\pngblip"), pages.size() - 1);
    EXPECT_EQ(count("\\sectd"), pages.size());
    for (std::size_t p = 2; p <= pages.size(); ++p) {
        const std::string footer = "{\\footer {\\pard\\plain\\qr\\f0\\fs14 \\u1051\\'cb\\u1080\\'e8\\u1089\\'f1\\u1090\\'f2 " +
                                   std::to_string(p) + " \\u1080\\'e8\\u1079\\'e7 " + std::to_string(pages.size()) + "\\par}";
        EXPECT_EQ(count(footer), 1u) << "Лист " << p;
    }
    EXPECT_EQ(count("\\trowd"), count("\\row\n"));
    EXPECT_GE(count("\\row\n"), rows);  // and the one-column grids of the title page
    EXPECT_GT(count("\\clvmgf"), 0u);
    EXPECT_EQ(count("\\sect\n"), pages.size() - 1);
    EXPECT_THAT(bytes, ::testing::HasSubstr("\\u1056\\'d0\\u1072\\'e0\\u1079\\'e7\\u1076\\'e4\\u1077\\'e5\\u1083\\'eb"));  // Раздел
    EXPECT_THAT(bytes, ::testing::HasSubstr("\\u8470\\'b9"));  // №
    EXPECT_EQ(count("\\'3f"), 0u);
    EXPECT_THAT(bytes, ::testing::Not(::testing::HasSubstr("\\margl0")));

    // The barcodes are pictures a scanner reads.
    const std::string html = rtfText(rtf, &exitCode);
    EXPECT_EQ(exitCode, 0);
    const auto picture = dir / "pict001.png";
    ASSERT_TRUE(std::filesystem::exists(picture));
    shell("zbarimg -q --raw '" + picture.string() + "' > '" + picture.string() + ".txt' 2>/dev/null");
    EXPECT_EQ(readText(picture.string() + ".txt"), digest(1, false) + "\n");
}

TEST_F(PrintCli, NothingPrintsBelowSixPointsAndAFigureOfFifteenDigitsPrintsWhole) {
    // pdftotext gives a word the height of its font's ascent and descent:
    // DejaVu Sans's are 1.1634 of the size.
    constexpr double kHeightPerPoint = 1.1634;
    const auto smallest = [&](const std::filesystem::path& pdf, int fromPage) {
        double least = 1000;
        std::string word;
        for (const auto& w : pdfWords(pdf))
            if (w.page >= fromPage && w.y1 - w.y0 < least) {
                least = w.y1 - w.y0;
                word = w.text;
            }
        return std::pair{least / kHeightPerPoint, word};
    };
    for (const int vo : {1, 3, 5, 7, 0}) {
        const auto pdf = dir / ("sizes" + std::to_string(vo) + ".pdf");
        ASSERT_EQ(print("--institution 2 --vo " + std::to_string(vo) + " --pdf '" + pdf.string() + "'").exitCode, 0);
        const auto [size, word] = smallest(pdf, 1);
        const auto [sectionSize, sectionWord] = smallest(pdf, 2);
        std::cout << "[ measured ] form of study " << vo << ": smallest type " << size << " pt (\"" << word
                  << "\"), on the section sheets " << sectionSize << " pt (\"" << sectionWord << "\")\n";
        EXPECT_GE(size, 5.99) << "vo " << vo << ": " << word;
    }

    // A figure of fifteen digits in the narrowest column of 3.1.1 and in a
    // row of a list of 2.1.1.
    const auto staff = std::find_if(description.sections().begin(), description.sections().end(),
                                     [](const auto& s) { return s.nameShort == "3.1.1"; });
    ASSERT_NE(staff, description.sections().end());
    int narrowest = 0, width = 1 << 30;
    for (const auto& c : description.columns(staff->id))
        if (const int gr = form::valueColumnNumber(c.field); gr > 0 && c.width < width) {
            width = c.width;
            narrowest = gr;
        }
    {
        auto db = folder.open();
        db.exec("UPDATE T_DATA SET GR" + std::to_string(narrowest) +
                    " = 123456789012345 WHERE ID = 2 AND ID_SECTION = ?1 AND ID_ROW = 1 AND DIC_VAL = 0",
                staff->id);
        db.exec("UPDATE T_DATA SET GR4 = 987654321098765 WHERE ID = 2 AND ID_SECTION = 3 AND ID_VO = 1 AND "
                "DIC_VAL = (SELECT min(DIC_VAL) FROM T_DATA WHERE ID = 2 AND ID_SECTION = 3 AND ID_VO = 1 AND DIC_VAL <> 0)");
    }
    for (const auto& [vo, figure] : {std::pair{0, "123456789012345"}, {1, "987654321098765"}}) {
        const auto pdf = dir / ("long" + std::to_string(vo) + ".pdf");
        ASSERT_EQ(print("--institution 2 --vo " + std::to_string(vo) + " --pdf '" + pdf.string() + "'").exitCode, 0);
        const auto words = pdfWords(pdf);
        const auto word = std::find_if(words.begin(), words.end(), [&](const PdfWord& w) { return w.text == figure; });
        ASSERT_NE(word, words.end()) << figure;
        std::cout << "[ measured ] " << figure << " printed whole at " << (word->y1 - word->y0) / kHeightPerPoint
                  << " pt\n";
    }
}

TEST_F(PrintCli, EverySheetAfterTheTitleNamesItsInstitutionAndNumberAndALongListRepeatsItsHeading) {
    ASSERT_EQ(runCli(folder, "gen --branches 2 --specialities 30").exitCode, 0);
    std::string name;
    {
        auto st = folder.open().prepare("SELECT NAME FROM T_INSTITUTION WHERE ID = 2");
        ASSERT_TRUE(st.step());
        name = st.getText(0);
    }
    ASSERT_FALSE(name.empty());
    for (const char* type : {"report", "blank"}) {
        SCOPED_TRACE(type);
        const auto pdf = dir / (std::string(type) + ".pdf");
        ASSERT_EQ(print(std::string("--institution 2 --vo 1 --type ") + type + " --pdf '" + pdf.string() + "'").exitCode, 0);
        std::map<int, std::string> pages;  // the words of each page joined by blanks
        for (const auto& w : pdfWords(pdf)) pages[w.page] += w.text + " ";
        const int count = static_cast<int>(pages.size());
        ASSERT_GE(count, 16);
        int listSheets = 0;
        for (const auto& [page, words] : pages) {
            const std::string number = "Лист " + std::to_string(page) + " из " + std::to_string(count);
            if (page == 1) {
                EXPECT_THAT(words, ::testing::Not(::testing::HasSubstr("Лист 1 из")));
                continue;
            }
            EXPECT_THAT(words, ::testing::HasSubstr(number));
            if (std::string(type) == "report") {
                EXPECT_THAT(words, ::testing::HasSubstr(name)) << "page " << page;
            }
            // Every sheet says which section, or which appendix, its table
            // belongs to.
            bool headed = words.find("Раздел ") != std::string::npos;
            for (const auto& s : description.sections())
                if (s.appendix && words.find(s.appendix->caption) != std::string::npos) headed = true;
            EXPECT_TRUE(headed) << "page " << page << ": " << words;
            if (words.find("Раздел 2.1.1. Распределение приема по специальностям") != std::string::npos) ++listSheets;
        }
        // 2.1.1 with thirty specialities under each of its two rows goes on
        // over more sheets than its two pages.
        if (std::string(type) == "report") {
            EXPECT_GT(listSheets, 2);
        }
    }
}

TEST_F(PrintCli, APathThatIsNotARegularFileIsRefusedAndLeftAsItWas) {
    TempDir nodes;
    struct Kind {
        const char* name;
        std::function<bool(const std::filesystem::path&)> make;  // false: cannot be made here
        std::filesystem::file_type type;
        const char* message;
    };
    const std::vector<Kind> kinds = {
        {"folder", [](const auto& p) { return std::filesystem::create_directory(p); },
         std::filesystem::file_type::directory, "по этому пути находится папка, а не файл"},
        {"named pipe", [](const auto& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, std::filesystem::file_type::fifo,
         "по этому пути находится именованный канал, а не обычный файл"},
        {"socket",
         [](const auto& p) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::snprintf(address.sun_path, sizeof address.sun_path, "%s", p.c_str());
             const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             ::close(fd);
             return bound;
         },
         std::filesystem::file_type::socket, "по этому пути находится сокет, а не обычный файл"},
        // The null device's numbers, in the test's own folder, where the
        // machine lets a device node be made.
        {"device", [](const auto& p) { return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
         std::filesystem::file_type::character, "по этому пути находится устройство, а не обычный файл"},
    };
    for (const auto& kind : kinds) {
        const auto node = nodes / kind.name;
        if (!kind.make(node)) {
            std::cout << "[ skipped  ] a " << kind.name << " cannot be made here\n";
            continue;
        }
        for (const char* format : {"--pdf", "--rtf", "--text", "--xlsx"}) {
            SCOPED_TRACE(std::string(kind.name) + " " + format);
            const auto run = print(std::string("--institution 2 --vo 1 ") + format + " '" + node.string() + "'");
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_THAT(run.err, ::testing::HasSubstr("Не удалось записать файл «" + node.string() + "»: " +
                                                      kind.message + "."));
            EXPECT_EQ(std::filesystem::symlink_status(node).type(), kind.type);
        }
    }
    // Nothing was left beside them.
    for (const auto& e : std::filesystem::directory_iterator(nodes.path()))
        EXPECT_THAT(e.path().filename().string(), ::testing::Not(::testing::StartsWith(".")));
}

TEST_F(PrintCli, WrongUseAndMissingTemplates) {
    const auto out = (dir / "x.pdf").string();
    struct Case {
        std::string args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"--type other --pdf " + out, "параметру --type нужно значение report, summary или blank, а не «other»"},
        {"--vo 2 --pdf " + out, "параметру --vo нужно значение 0, 1, 3, 5 или 7"},
        {"--vo 1", "укажите один из параметров --pdf, --rtf, --text или --xlsx"},
        {"--xlsx " + out + " --pdf " + out, "параметры --pdf, --rtf, --text и --xlsx не указываются вместе"},
        {"--pdf " + out + " --text " + out, "параметры --pdf, --rtf, --text и --xlsx не указываются вместе"},
        {"--institution 77 --pdf " + out, "в базе данных нет учреждения с ID 77"},
    };
    for (const auto& c : cases) {
        const auto run = print(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args;
        EXPECT_THAT(run.err, ::testing::HasSubstr(c.message)) << c.args;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.args;
    }
    // A template that does not open: why, in Russian. A program with no
    // files beside it reads the templates in its working folder.
    const kmt3::test::ProgramCopy bare;
    const auto printBare = [&](const std::string& args) {
        return kmt3::test::runCliProgram(bare.executable(), dir, "--dir '" + dir.string() + "' print " + args);
    };
    std::filesystem::remove(dir / "Report_empty.fr3");
    const auto run = printBare("--type blank --pdf " + out);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, ::testing::HasSubstr("Report_empty.fr3»: файл или папка не найдены"));
    EXPECT_THAT(kmt3::test::englishWords(run.err), ::testing::IsEmpty()) << run.err;
    EXPECT_FALSE(std::filesystem::exists(out));
    std::filesystem::create_directory(dir / "Report_empty.fr3");
    EXPECT_THAT(printBare("--type blank --pdf " + out).err,
                ::testing::HasSubstr("Report_empty.fr3»: это папка, а не файл"));
}

// A portable copy of the program, its files beside its executable, run on a
// working folder elsewhere: the templates come with the program, not with
// the figures.
TEST_F(PrintCli, APortableProgramFindsItsTemplatesBesideItsExecutable) {
    const kmt3::test::ProgramCopy portable(".");
    for (const char* name : {"RezultProverka.fr3", "Report.fr3", "Report_empty.fr3"})
        std::filesystem::remove(dir / name);
    const auto out = dir / "blank.pdf";
    const auto run = kmt3::test::runCliProgram(portable.executable(), dir,
                                               "--dir '" + dir.string() + "' print --type blank --pdf '" +
                                                   out.string() + "'");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(out));
}
