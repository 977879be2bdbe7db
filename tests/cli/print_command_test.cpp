// kmt3-cli print: the printed form read back from its PDF (every figure in
// its row and column), its barcodes, its RTF and text exports.

#include "cli_runner.h"
#include "core/exchange/digest.h"
#include "core/form/fields.h"
#include "core/platform/number_text.h"
#include "printed_pages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

using namespace kmt3;
using namespace kmt3::test;

namespace {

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

    std::string digest(int id, bool summary) {
        return exchange::md5(exchange::getHash(folder.open(), id, summary));
    }
};

std::vector<std::string> valueTokens(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string t; in >> t;)
        if (test::isValueToken(t)) out.push_back(t);
    std::sort(out.begin(), out.end());
    return out;
}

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
    for (const auto& [page, texts] : codes) {
        if (page > 1) {
            EXPECT_THAT(texts, ::testing::ElementsAre(digest(1, true))) << "page " << page;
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

TEST_F(PrintCli, TextAndRtfCarryTheFiguresOfThePdf) {
    const auto pdf = dir / "r.pdf";
    const auto txt = dir / "r.txt";
    const auto rtf = dir / "r.rtf";
    for (const auto& [option, file] : {std::pair{"--pdf", pdf}, {"--text", txt}, {"--rtf", rtf}}) {
        const auto run = print(std::string("--institution 1 --vo 1 ") + option + " '" + file.string() + "'");
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }

    // The text: each row of figures on one line, its cells in the order of
    // the columns.
    const std::string text = readText(txt);
    const auto want = expected(1, 1, false);
    int section = 0;
    std::set<std::pair<int, int>> rowsFound;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string f; std::getline(fields, f, '\t');) cells.push_back(f);
        if (line.rfind("Раздел ", 0) == 0)
            for (const auto& s : description.sections())
                if (line.rfind("Раздел " + s.nameShort + ". ", 0) == 0) section = s.id;
        if (section == 0 || cells.size() < 3 || !want.count(section)) continue;
        for (const auto& row : description.rows(section)) {
            if (cells[0] != row.name || cells[1] != row.display) continue;
            // The figures that follow are those of consecutive columns.
            std::vector<std::string> all;
            for (const auto& [column, t] : want.at(section).totals.at(row.rowNum)) all.push_back(t);
            const std::vector<std::string> got(cells.begin() + 2, cells.end());
            EXPECT_NE(std::search(all.begin(), all.end(), got.begin(), got.end()), all.end())
                << "section " << section << " row " << row.display << ": " << line;
            rowsFound.emplace(section, row.rowNum);
        }
    }
    for (const auto& [id, sec] : want)
        for (const auto& [row, values] : sec.totals)
            EXPECT_TRUE(rowsFound.count({id, row})) << "section " << id << " row " << row << " not in the text";

    // The RTF reads in a standard reader and carries the same figures and
    // texts.
    int exitCode = -1;
    const std::string fromRtf = rtfText(rtf, &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(valueTokens(fromRtf), valueTokens(text));
    EXPECT_THAT(fromRtf, ::testing::HasSubstr("Распределение приема по специальностям"));
    EXPECT_THAT(fromRtf, ::testing::HasSubstr("Форма № КМТ-3 (2012)"));
    EXPECT_THAT(readText(rtf), ::testing::HasSubstr("\\pngblip"));
    // The barcodes are pictures a scanner reads.
    const auto picture = dir / "pict001.png";
    ASSERT_TRUE(std::filesystem::exists(picture));
    shell("zbarimg -q --raw '" + picture.string() + "' > '" + picture.string() + ".txt' 2>/dev/null");
    EXPECT_EQ(readText(picture.string() + ".txt"), digest(1, false) + "\n");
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
        {"--vo 1", "укажите один из параметров --pdf, --rtf или --text"},
        {"--pdf " + out + " --text " + out, "параметры --pdf, --rtf и --text не указываются вместе"},
        {"--institution 77 --pdf " + out, "в базе данных нет учреждения с ID 77"},
    };
    for (const auto& c : cases) {
        const auto run = print(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args;
        EXPECT_THAT(run.err, ::testing::HasSubstr(c.message)) << c.args;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.args;
    }
    std::filesystem::remove(dir / "Report_empty.fr3");
    const auto run = print("--type blank --pdf " + out);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, ::testing::HasSubstr("Report_empty.fr3"));
    EXPECT_FALSE(std::filesystem::exists(out));
}
