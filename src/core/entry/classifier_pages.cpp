/*
 * Keeps a fixed table of the inner pages whose rows are specialities, each with the dictionary
 * query and the window texts of its classifier. The lookups scan the table linearly, by inner page
 * or by row number, and return the first match or nullptr; isDictionaryQuery checks a name against
 * the five queries the table uses.
 */
#include "core/entry/classifier_pages.h"

#include <array>

namespace kmt3::entry {

namespace {

constexpr std::string_view kSpecialities = "Справочник по специальностям";
constexpr std::string_view kFgosName = "Наименование специальности по перечню специальностей СПО";
constexpr std::string_view kOksoName = "Наименование специальности по ОКСО";
constexpr std::string_view kDirections = "Справочник по направлениям подготовки";
constexpr std::string_view kDirectionName =
    "Наименование направления подготовки по перечню направлений подготовки (специальностей)";
constexpr std::string_view kStates = "Справочник по государствам";
constexpr std::string_view kStateName = "Наименование государства";

// Each entry reads section, inner page, ID_ROW, dictionary query, window caption, name column
// title. Sections 3 and 4 share the FGOS list; 5 and 12 both use the OKSO list under different
// captions; section 13 has three pages, each with its own query.
constexpr std::array<ClassifierPage, 11> kPages = {{
    {3, 0, 1, "Q_DIC_FGOS", kSpecialities, kFgosName},
    {3, 1, 2, "Q_DIC_FGOS", kSpecialities, kFgosName},
    {4, 0, 1, "Q_DIC_FGOS", kSpecialities, kFgosName},
    {4, 1, 2, "Q_DIC_FGOS", kSpecialities, kFgosName},
    {5, 0, 1, "Q_DIC_OKSO", kSpecialities, kOksoName},
    {5, 1, 2, "Q_DIC_OKSO", kSpecialities, kOksoName},
    {12, 0, 1, "Q_DIC_OKSO", kDirections, kDirectionName},
    {12, 1, 2, "Q_DIC_OKSO", kDirections, kDirectionName},
    {13, 0, 2, "Q_Republic_Str_2", kStates, kStateName},
    {13, 1, 4, "Q_Republic_Str_4", kStates, kStateName},
    {13, 2, 5, "Q_Republic_Str_5", kStates, kStateName},
}};

}  // namespace

std::span<const ClassifierPage> classifierPages() { return kPages; }

const ClassifierPage* classifierPage(int section, int innerPage) {
    for (const auto& p : kPages)
        if (p.section == section && p.innerPage == innerPage) return &p;
    return nullptr;
}

const ClassifierPage* classifierPageForRow(int section, int row) {
    // Within a section each row number appears once in the table: section 13, row 4 gives inner
    // page 1.
    for (const auto& p : kPages)
        if (p.section == section && p.row == row) return &p;
    return nullptr;
}

// Exact, case-sensitive match against the dictionary names kPages uses; any other stored query
// returns false.
bool isDictionaryQuery(std::string_view name) {
    for (const std::string_view q : {"Q_DIC_FGOS", "Q_DIC_OKSO", "Q_Republic_Str_2", "Q_Republic_Str_4",
                                     "Q_Republic_Str_5"})
        if (q == name) return true;
    return false;
}

}  // namespace kmt3::entry
