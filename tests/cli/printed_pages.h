#pragma once

// Reading printed forms back: the words of a PDF with their places
// (pdftotext -bbox), the barcodes of its pages (pdftoppm, zbarimg), and a
// check of every figure of the form against the cell it must stand in.

#include "core/form/form_description.h"
#include "fixtures/test_support.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace kmt3::test {

struct PdfWord {
    int page = 0;  // from 1
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string text;
    double cx() const { return (x0 + x1) / 2; }
    double cy() const { return (y0 + y1) / 2; }
};

// A text as the printed form writes a cell: "-", "X", or a number in the
// form's writing (digits, a decimal comma, an exponent).
bool isValueToken(const std::string& token);

// Runs a shell command; its exit code.
int shell(const std::string& command);

// The words of every page of a PDF file.
std::vector<PdfWord> pdfWords(const std::filesystem::path& pdf);

// The texts of the barcodes found in the upper third of each page (from 1),
// read from the pages as a scanner would see them at `dpi`.
std::map<int, std::vector<std::string>> pdfBarcodes(const std::filesystem::path& pdf, const TempDir& work,
                                                    int dpi = 150);

// What a section's cells must show: for each row its value columns' texts
// (total rows), and for each row with a list the list's rows in order.
struct ExpectedSection {
    std::map<int, std::map<int, std::string>> totals;                    // row → column → text
    std::map<int, std::vector<std::map<int, std::string>>> specialities;  // row → list of column → text
};
using ExpectedForm = std::map<int, ExpectedSection>;  // by section id

// Finds every table of the form in the words, and every figure in it at
// its row (by the row's number, or its place in the list under the row)
// and column (by the column's number in the titles). Returns what does not
// match; `checked` gets every cell seen: (section, row, list index or -1,
// column).
std::vector<std::string> checkFigures(const std::vector<PdfWord>& words, const form::FormDescription& description,
                                      const ExpectedForm& expected, std::set<std::tuple<int, int, int, int>>& checked);

}  // namespace kmt3::test
