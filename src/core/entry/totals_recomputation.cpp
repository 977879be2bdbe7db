/*
 * Rebuilds total rows (DIC_VAL = 0) of one institution and form of study from their speciality
 * rows. updateDataR checks the code and opens a transaction. It then runs a Recomputation, which
 * prepares its DELETE and INSERT … SELECT SUM statements once and notes each section's total rows
 * before changing anything. It rebuilds 2.1.1–2.1.3, runs addRecord, sets GR14 of 2.1.3, and
 * rebuilds 2.9 and, for full-time study, 2.8. Comparing the total rows before and after with the
 * summed rows gives the summary.
 */
#include "core/entry/totals_recomputation.h"

#include "core/db/transaction.h"
#include "core/entry/add_record.h"
#include "core/form/codes.h"
#include "core/form/fields.h"
#include "core/form/section_ids.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

namespace kmt3::entry {

namespace {

using form::kSection2_1_1;
using form::kSection2_1_2;
using form::kSection2_1_3;
using form::kSection2_8;
using form::kSection2_9;

// Built once on first use; the same valueFieldList supplies both this column list and the SUM
// list, so each sum lands in the field it was taken from.
const std::string& insertColumns() {
    static const std::string text =
        "INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, " + form::valueFieldList() + ") ";
    return text;
}

const std::string& sums() {
    static const std::string text = ", " + form::valueFieldList({.before = "SUM(", .after = ")"});
    return text;
}

// Parameters ?1–?4 are institution, form id, form of study and section, bound in that order by
// bindKey.
const std::string kKey = "ID = ?1 AND ID_FORM = ?2 AND ID_VO = ?3 AND ID_SECTION = ?4";

// The rows a section's recomputation rebuilds.
std::string rowFilter(int section) { return section == kSection2_9 ? "ID_ROW IN (2, 4, 5)" : "ID_ROW <= 3"; }

std::vector<int> readRows(db::Statement& st) {
    std::vector<int> rows;
    while (st.step()) rows.push_back(st.getInt(0));
    st.reset();
    return rows;
}

std::vector<int> without(const std::vector<int>& a, const std::vector<int>& b) {
    std::vector<int> out;
    // Both inputs must be sorted: the callers pass rows read with ORDER BY or sorted in
    // summedRows. For example, {1, 2, 3} without {1, 3} gives {2}.
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

class Recomputation {
public:
    // The statements are prepared once and rebound for every section they run on.
    Recomputation(db::Database& db, int institution, int vo)
        : db_(db),
          institution_(institution),
          vo_(vo),
          // D1: total rows 1 … ?5 of a section.
          deleteTotals_(db.prepare("DELETE FROM T_DATA WHERE " + kKey + " AND ID_ROW <= ?5 AND DIC_VAL = 0")),
          // S1: one total row per row 1 … ?5 that has speciality rows.
          insertSums_(db.prepare(insertColumns() + "SELECT ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, 0" + sums() +
                                 " FROM T_DATA WHERE " + kKey + " AND ID_ROW <= ?5 AND DIC_VAL <> 0"
                                 " GROUP BY ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW")),
          // S3: total row 3 from the speciality rows of rows 1 and 2.
          insertRow3_(db.prepare(insertColumns() + "SELECT ID, ID_FORM, ID_VO, ID_SECTION, 3, 0" + sums() +
                                 " FROM T_DATA WHERE " + kKey + " AND ID_ROW IN (1, 2) AND DIC_VAL <> 0"
                                 " GROUP BY ID, ID_FORM, ID_VO, ID_SECTION")),
          // D13, S13: total rows 2, 4, 5 of section 2.9.
          deleteTotals29_(db.prepare("DELETE FROM T_DATA WHERE " + kKey + " AND ID_ROW IN (2, 4, 5) AND DIC_VAL = 0")),
          insertSums29_(db.prepare(insertColumns() + "SELECT ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, 0" + sums() +
                                   " FROM T_DATA WHERE " + kKey + " AND ID_ROW IN (2, 4, 5) AND DIC_VAL <> 0"
                                   " GROUP BY ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW")) {}

    TotalsSummary run() {
        // 2.8 joins the compared sections only for full-time study, matching the step that
        // rebuilds it.
        std::vector<int> sections = {kSection2_1_1, kSection2_1_2, kSection2_1_3, kSection2_9};
        if (vo_ == form::kVoFullTime) sections.push_back(kSection2_8);
        // Total rows are read before any change so that rows which disappear can be reported as
        // removed.
        for (const int s : sections) before_[s] = totalRows(s);

        // For each of the three sections, total rows 1–3 are deleted and then re-summed from
        // speciality rows of rows 1–3 before addRecord runs on them.
        for (const int s : {kSection2_1_1, kSection2_1_2, kSection2_1_3}) rebuildRows1To3(s, 3);
        for (const int s : {kSection2_1_1, kSection2_1_2, kSection2_1_3}) addRecord(db_, institution_, form::kFormId, s, vo_);
        // GR14 is set after addRecord, so any total row of 2.1.3 that addRecord re-created is
        // updated too.
        const auto gr14Rows = setGr14();
        // Only rows 2, 4 and 5 of 2.9 are deleted and re-summed; its rows 1, 3 and 6 stay as
        // typed.
        execFor(deleteTotals29_, kSection2_9);
        execFor(insertSums29_, kSection2_9);
        // For 2.8, D1 still deletes rows 1–3, but S1 sums only rows 1 and 2, and S3 builds row 3
        // from them.
        if (vo_ == form::kVoFullTime) rebuildRows1To3(kSection2_8, 2);

        TotalsSummary summary{institution_, vo_, {}};
        for (const int s : sections) {
            RebuiltSection r;
            r.section = s;
            r.summed = summedRows(s);
            const auto after = totalRows(s);
            // Rows that exist now but no sum produced: after {1, 2, 3} and summed {1, 3} give
            // zeroed {2}.
            r.zeroed = without(after, r.summed);
            // Rows present before but not after: before {1, 2, 3} and after {1, 3} give removed
            // {2}.
            r.removed = without(before_[s], after);
            if (s == kSection2_1_3) r.gr14Rows = gr14Rows;
            summary.sections.push_back(std::move(r));
        }
        return summary;
    }

private:
    void bindKey(db::Statement& st, int section) { st.bindAll(institution_, form::kFormId, vo_, section); }

    // lastRow binds ?5 of D1 and S1; statements without ?5 are called with the default 0, so
    // nothing is bound.
    void execFor(db::Statement& st, int section, int lastRow = 0) {
        // Reset comes before binding so one prepared statement can run once per section.
        st.reset();
        bindKey(st, section);
        if (lastRow > 0) st.bind(5, lastRow);
        st.exec();
    }

    // D1 over rows 1-3, S1 over rows 1 … lastSummed, S3.
    void rebuildRows1To3(int section, int lastSummed) {
        execFor(deleteTotals_, section, 3);
        execFor(insertSums_, section, lastSummed);
        execFor(insertRow3_, section);
    }

    // GR14 of 2.1.3's total rows 1-3 = own GR8 + GR6 of 2.1.2's row, read as
    // an integer. Returns the rows updated.
    std::vector<int> setGr14() {
        // GR6 of 2.1.2 keyed by total row, already rounded to an integer; a NULL GR6 counts as 0.
        std::map<int, double> gr6;
        {
            db::Statement st = db_.prepare("SELECT ID_ROW, GR6 FROM T_DATA WHERE " + kKey +
                                           " AND ID_ROW IN (1, 2, 3) AND DIC_VAL = 0");
            bindKey(st, kSection2_1_2);
            while (st.step()) gr6[st.getInt(0)] = roundToInteger(st.getOptionalDouble(1).value_or(0.0));
        }
        db::Statement update = db_.prepare(
            "UPDATE T_DATA SET GR14 = GR8 + ?5 WHERE " + kKey + " AND ID_ROW = ?6 AND DIC_VAL = 0");
        std::vector<int> updated;
        for (const int row : {1, 2, 3}) {
            update.reset();
            bindKey(update, kSection2_1_3);
            // A row missing from 2.1.2 adds 0. For example, GR8 = 10 with GR6 = 2.5 gives GR14 =
            // 12, and with no row 2 in 2.1.2, GR14 = GR8.
            update.bind(5, gr6.count(row) ? gr6[row] : 0.0);
            update.bind(6, row);
            update.exec();
            // changes() is read right after each UPDATE, so a row counts only when 2.1.3 has that
            // total row.
            if (db_.changes() > 0) updated.push_back(row);
        }
        return updated;
    }

    // Reads the total rows in the range rowFilter gives, sorted, because without needs sorted
    // input.
    std::vector<int> totalRows(int section) {
        db::Statement st = db_.prepare("SELECT ID_ROW FROM T_DATA WHERE " + kKey + " AND " + rowFilter(section) +
                                       " AND DIC_VAL = 0 ORDER BY ID_ROW");
        bindKey(st, section);
        return readRows(st);
    }

    // The total rows that the sums produced: rows with speciality rows, and
    // row 3 when rows 1 or 2 have some (not in 2.9).
    std::vector<int> summedRows(int section) {
        // 2.8 sums only rows 1 and 2, so only those are read; row 3 is added by the rule below.
        const std::string range = section == kSection2_9   ? "ID_ROW IN (2, 4, 5)"
                                  : section == kSection2_8 ? "ID_ROW <= 2"
                                                          : "ID_ROW <= 3";
        db::Statement st = db_.prepare("SELECT DISTINCT ID_ROW FROM T_DATA WHERE " + kKey + " AND " + range +
                                       " AND DIC_VAL <> 0 ORDER BY ID_ROW");
        bindKey(st, section);
        auto rows = readRows(st);
        auto has = [&](int row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); };
        // Mirrors S3: row 3 is a sum whenever rows 1 or 2 have speciality rows, and it is added
        // only once. For example, {1} becomes {1, 3}. 2.9 has no such row.
        if (section != kSection2_9 && (has(1) || has(2)) && !has(3)) {
            rows.push_back(3);
            std::sort(rows.begin(), rows.end());
        }
        return rows;
    }

    db::Database& db_;
    int institution_;
    int vo_;
    db::Statement deleteTotals_;
    db::Statement insertSums_;
    db::Statement insertRow3_;
    db::Statement deleteTotals29_;
    db::Statement insertSums29_;
    std::map<int, std::vector<int>> before_;
};

}  // namespace

double roundToInteger(double value) {
    // Independent of the floating-point rounding mode: value - floor(value)
    // is exact.
    double whole = std::floor(value);
    const double fraction = value - whole;
    // 2.5: whole 2, fraction 0.5, 2 is even, so 2. 3.5 gives 4 and 2.6 gives 3. -2.5: floor -3,
    // fraction 0.5, -3 is odd, so -2.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0)) whole += 1;
    return whole;
}

TotalsSummary updateDataR(db::Database& db, int institution, int vo) {
    // The code is checked before the form-0 shortcut, so an invalid code throws even though
    // nothing would be done.
    if (!form::isValidVo(vo)) throw std::invalid_argument("not a form of study: " + std::to_string(vo));
    // Form 0 returns an empty summary without opening a transaction or touching the database.
    if (vo == form::kVoNone) return TotalsSummary{institution, vo, {}};
    db::Transaction tx(db);
    // The Recomputation prepares its statements in its constructor, inside the transaction, and
    // lives only for this call.
    TotalsSummary summary = Recomputation(db, institution, vo).run();
    // Commit is reached only after run returns; if run throws, the commit is skipped and the
    // exception goes up.
    tx.commit();
    return summary;
}

}  // namespace kmt3::entry
