#pragma once

#include <span>
#include <string_view>

namespace kmt3::entry {

// One inner page of a fixed page that holds speciality rows, and the
// classifier window that adds rows to it.
struct ClassifierPage {
    int section;                      // 3, 4, 5, 12, 13
    int innerPage;                    // index of the inner page
    int row;                          // ID_ROW of its speciality rows
    std::string_view dictionary;      // stored query listing the entries
    std::string_view windowCaption;   // caption of the classifier window
    std::string_view nameTitle;       // title of the window's name column
};

// Every speciality inner page, by section and inner page.
std::span<const ClassifierPage> classifierPages();

// The page of a section's inner page; nullptr for a totals page or a section
// without speciality rows (the classifier then stays empty).
const ClassifierPage* classifierPage(int section, int innerPage);

// The page whose speciality rows have this row number; nullptr when the
// section's row has no speciality rows.
const ClassifierPage* classifierPageForRow(int section, int row);

// The five dictionary queries the classifier may run.
bool isDictionaryQuery(std::string_view name);

}  // namespace kmt3::entry
