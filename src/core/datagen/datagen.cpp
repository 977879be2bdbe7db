/*
 * Replaces the figures in T_DATA with generated ones for every institution, inside one
 * transaction. generateData checks the branch count and adjusts the institutions with setBranches,
 * or adds a head institution to an empty database. It then lists the institution ids in ascending
 * order and deletes all figures. From there it either hands the work to writeConsistent or builds
 * random figures itself. Every row goes through one Writer, whose count becomes the row total in
 * GenSummary.
 */
#include "core/datagen/datagen.h"

#include "core/datagen/consistent_figures.h"

#include "core/db/database_type.h"
#include "core/db/institutions.h"
#include "core/db/transaction.h"
#include "core/form/codes.h"
#include "core/form/fields.h"
#include "core/form/section_ids.h"
#include "core/entry/dictionary.h"
#include "core/form/form_description.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>
#include <random>
#include <string>
#include <stdexcept>
#include <vector>

namespace kmt3::datagen {

namespace {

// Maps a form column number to its slot in Values through form::valueIndex; returns a reference so
// callers assign in place.
double& at(Values& v, int column) { return v[form::valueIndex(column)]; }

// A section without study forms still gets one pass, under kVoNone, so its rows are written once.
std::vector<int> studyForms(const form::SectionInfo& section) {
    std::vector<int> forms;
    for (const auto& f : section.studyForms) forms.push_back(f.vo);
    if (forms.empty()) forms.push_back(form::kVoNone);
    return forms;
}

// Prepares the insert once per run; each write resets and rebinds it, always with form::kFormId as
// the form.
class Writer {
public:
    explicit Writer(db::Database& db)
        : st_(db.prepare("INSERT OR REPLACE INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, "
                         "GR3, GR4, GR5, GR6, GR7, GR8, GR9, GR10, GR11, GR12, GR13, GR14, GR15, GR16, GR17, "
                         "GR18, GR19, GR20, GR21, GR22, GR23, GR24, GR25, GR26, GR27, GR28) VALUES (?1, ?2, ?3, "
                         "?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, "
                         "?23, ?24, ?25, ?26, ?27, ?28, ?29, ?30, ?31, ?32)")) {}

    // Parameters 1 to 6 are the keys, and value i goes to parameter 7 + i, so v[0] fills GR3.
    void write(int id, int vo, int section, int row, int dic, const Values& v) {
        st_.reset();
        st_.bindAll(id, form::kFormId, vo, section, row, dic);
        for (std::size_t i = 0; i < v.size(); ++i) {
            // Figures come out of arithmetic on generated ones: an overflow
            // must stop the generator, not enter the file.
            if (!std::isfinite(v[i])) throw std::logic_error("сформировано значение, не являющееся конечным числом");
            st_.bind(static_cast<int>(7 + i), v[i]);
        }
        st_.exec();
        // Counted only after exec returns, so a throw leaves the count unchanged.
        ++count;
    }
    std::int64_t count = 0;

private:
    db::Statement st_;
};

// Takes the Value columns with a positive value number from both the main and the appendix lists,
// then sorts them and drops duplicates; main {3, 5} and appendix {5, 7} give {3, 5, 7}, so each
// column is filled once.
std::vector<int> valueColumns(const form::FormDescription& d, int section) {
    std::vector<int> cols;
    for (const auto* list : {&d.columns(section), &d.appendixColumns(section)})
        for (const auto& c : *list)
            if (const int n = form::valueColumnNumber(c.field); n > 0 && c.type == form::ColumnType::Value)
                cols.push_back(n);
    std::sort(cols.begin(), cols.end());
    cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
    return cols;
}

// Keeps only the entry ids, in the order the query loads them.
std::vector<int> dictionaryIds(const db::Database& db, std::string_view query) {
    std::vector<int> ids;
    for (const auto& e : entry::loadDictionary(db, query)) ids.push_back(e.idDic);
    return ids;
}

// Consistent figures for every institution; section 1.1, which no ratio
// reads, gets small random counts in the rows and columns of the form
// description, and every other row of the description that the figures
// leave out gets its total row of zeros, as the entry pages would create it.
void writeConsistent(db::Database& db, const form::FormDescription& description,
                     const std::vector<int>& institutions, const GenOptions& options, std::mt19937& rng,
                     Writer& writer) {
    // Loaded once, before the institution loop, and shared by every institution.
    Dictionaries dictionaries;
    for (const char* query : {"Q_DIC_FGOS", "Q_DIC_OKSO", "Q_Republic_Str_2", "Q_Republic_Str_4", "Q_Republic_Str_5"})
        dictionaries[query] = dictionaryIds(db, query);
    for (const int id : institutions) {
        // Records the total rows the generator wrote, so the pass below does not write a second
        // total row for them.
        std::set<std::tuple<int, int, int>> written;  // total rows: form of study, section, row
        generateConsistentFigures(dictionaries, options.specialities, rng,
                                  [&](int vo, int section, int row, int dic, const Values& v) {
                                      writer.write(id, vo, section, row, dic, v);
                                      // Only total rows (dictionary value 0) are recorded;
                                      // speciality rows never block a description row.
                                      if (dic == 0) written.emplace(vo, section, row);
                                  });
        for (const auto& section : description.sections()) {
            const auto cols = valueColumns(description, section.id);
            for (const int vo : studyForms(section))
                for (const auto& r : description.rows(section.id)) {
                    if (written.count({vo, section.id, r.rowNum})) continue;
                    Values v{};
                    // Section 1.1 says yes (1) or no (0).
                    if (section.id == form::kSection1_1)
                        for (const int c : cols) at(v, c) = std::uniform_int_distribution<int>(0, 1)(rng);
                    writer.write(id, vo, section.id, r.rowNum, 0, v);
                }
        }
    }
}

// The head gets id 1 and is its own parent; setBranches depends on this when it leaves the head
// out of the branch list.
void addHead(db::Database& db) {
    db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME, OKPO, TER) VALUES (1, 1, ?1, '02512345', '45')",
            "ГБОУ СПО Колледж (образец)");
}

// The head institution with exactly `count` branches.
void setBranches(db::Database& db, int count) {
    // Checked before anything is added or removed.
    if (db::databaseType(db) == db::DatabaseType::Branch)
        throw std::invalid_argument("у базы данных филиала нет своих филиалов");
    if (db::institutionCount(db) == 0) addHead(db);
    const auto head = db::headInstitution(db);
    if (!head) throw std::invalid_argument("в базе данных нет головного учреждения");
    std::vector<int> branches;
    // Children of the head, excluding the head itself, which is its own parent.
    for (const auto& i : db::listInstitutions(db))
        if (i.parentId == *head && i.id != *head) branches.push_back(i.id);
    // Sorted so that surplus branches go from the highest id down: branches 2, 3 and 4 with count
    // 1 delete 4, then 3.
    std::sort(branches.begin(), branches.end());
    while (static_cast<int>(branches.size()) > count) {
        // Their figures go with them.
        db.exec("DELETE FROM T_INSTITUTION WHERE ID = ?1", branches.back());
        branches.pop_back();
    }
    // New ids follow the largest existing id.
    int next = static_cast<int>(db.scalarInt("SELECT max(ID) FROM T_INSTITUTION", 0));
    // Names continue from the kept count: with 2 kept and count 4, the new branches are "Филиал №
    // 3" and "№ 4".
    for (int b = static_cast<int>(branches.size()); b < count; ++b)
        db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (?1, ?2, ?3)", ++next, *head,
                "Филиал № " + std::to_string(b + 1));
}

}  // namespace

GenSummary generateData(db::Database& db, const GenOptions& options) {
    const auto description = form::FormDescription::load(db, form::kFormId);
    std::mt19937 rng(options.seed);
    // Draws an inclusive integer between lo and hi, returned as a double for Values.
    auto count = [&](int lo, int hi) { return static_cast<double>(std::uniform_int_distribution<int>(lo, hi)(rng)); };

    // Everything below runs in this transaction and is committed only by the explicit commits.
    db::Transaction tx(db);
    // The range is checked before any institution is changed.
    if (options.branches && (*options.branches < 0 || *options.branches > kMaxBranches))
        throw std::invalid_argument("число филиалов вне границ 0 … " + std::to_string(kMaxBranches));
    if (options.branches) setBranches(db, *options.branches);
    else if (db::institutionCount(db) == 0) addHead(db);
    std::vector<int> institutions;
    for (const auto& i : db::listInstitutions(db)) institutions.push_back(i.id);
    std::sort(institutions.begin(), institutions.end());
    db.execScript("DELETE FROM T_DATA;");


    Writer writer(db);
    if (options.consistent) {
        writeConsistent(db, description, institutions, options, rng, writer);
        tx.commit();
        return GenSummary{static_cast<int>(institutions.size()), writer.count};
    }
    // Random figures: every value column of every row, speciality rows from
    // the dictionary of their page with their totals summed as the entry
    // pages sum them; locked cells stay 0 and section 1.1 takes 0 or 1.
    std::map<std::string, std::vector<int>> dictionaries;
    // One load for each distinct dictionary of the non-total pages, reused across sections and
    // institutions.
    for (const auto& section : description.sections())
        for (const auto& page : section.innerPages)
            if (!page.isTotals() && !dictionaries.count(page.dictionary))
                dictionaries[page.dictionary] = dictionaryIds(db, page.dictionary);
    for (const int id : institutions) {
        // The total rows of 2.1.2 by form of study and row: 2.1.3 takes GR6 of them.
        std::map<std::pair<int, int>, Values> rows2_1_2;
        for (const auto& section : description.sections()) {
            const auto cols = valueColumns(description, section.id);
            const auto& columns = description.columns(section.id);
            // A cell the form does not ask for ("X") stays 0.
            auto isLocked = [&](int row, int column, bool specialityRow) {
                for (const auto& c : columns)
                    if (form::valueColumnNumber(c.field) == column) {
                        const auto* cell = description.lockedCell(section.id, row, c.num, specialityRow);
                        return cell != nullptr && !cell->showValue;
                    }
                return false;
            };
            for (const int vo : studyForms(section)) {
                std::map<int, Values> totals;
                // Random totals for every row: 0 to 150, or 0/1 in section 1.1; locked cells stay
                // 0.
                for (const auto& r : description.rows(section.id)) {
                    Values v{};
                    for (const int c : cols)
                        if (!isLocked(r.rowNum, c, false))
                            at(v, c) = section.id == form::kSection1_1 ? count(0, 1) : count(0, 150);
                    totals[r.rowNum] = v;
                }
                bool speciality = false;
                for (const auto& page : section.innerPages) {
                    if (page.isTotals()) continue;
                    speciality = true;
                    Values sum{};
                    // A copy, so shuffling leaves the shared list intact. After the shuffle, the
                    // first `specialities` entries are kept and sorted: 10 entries with
                    // specialities 5 give 5 distinct random entries, and a shorter dictionary
                    // gives all of them.
                    std::vector<int> picked = dictionaries[page.dictionary];
                    std::shuffle(picked.begin(), picked.end(), rng);
                    picked.resize(std::min<std::size_t>(picked.size(), static_cast<std::size_t>(options.specialities)));
                    std::sort(picked.begin(), picked.end());
                    for (const int entry : picked) {
                        Values v{};
                        for (const int c : cols)
                            if (!isLocked(page.row, c, true)) at(v, c) = count(0, 60);
                        writer.write(id, vo, section.id, page.row, entry, v);
                        for (std::size_t i = 0; i < v.size(); ++i) sum[i] += v[i];
                    }
                    // The page row's random total is replaced by the sum of its speciality rows;
                    // with no entries picked, it becomes zeros.
                    totals[page.row] = sum;
                }
                // Row 3 becomes row 1 plus row 2 in sections with speciality pages, except 2.9,
                // and only when both rows exist: GR5 values of 12 and 30 give 42.
                if (speciality && section.id != form::kSection2_9 && totals.count(1) && totals.count(2)) {
                    Values s3{};
                    for (std::size_t i = 0; i < s3.size(); ++i) s3[i] = totals[1][i] + totals[2][i];
                    totals[3] = s3;
                }
                for (auto& [row, v] : totals) {
                    // Stored before the 2.1.3 adjustment, keyed by form of study and row.
                    if (section.id == form::kSection2_1_2) rows2_1_2[{vo, row}] = v;
                    // GR14 of 2.1.3's rows 1-3 is its GR8 and GR6 of the same row of 2.1.2.
                    if (section.id == form::kSection2_1_3 && row <= 3) at(v, 14) = at(v, 8) + at(rows2_1_2[{vo, row}], 6);
                    writer.write(id, vo, section.id, row, 0, v);
                }
            }
        }
    }
    tx.commit();
    return GenSummary{static_cast<int>(institutions.size()), writer.count};
}

}  // namespace kmt3::datagen
