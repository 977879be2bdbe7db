#include "core/checks/check_run.h"

#include "core/checks/check_messages.h"
#include "core/db/transaction.h"
#include "core/form/fields.h"

#include <cmath>

namespace kmt3::checks {

namespace {

// The two phases of the check source: total rows, then speciality rows.
const std::string kTotalRowsSql = "SELECT ID,ID_VO,ID_SECTION,ID_ROW,DIC_VAL," + form::valueFieldList({.separator = ","}) +
                                  " FROM T_DATA WHERE ID=:ID AND ID_FORM=:ID_FORM AND DIC_VAL=0 "
                                  "ORDER BY ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW;";
const std::string kSpecialityRowsSql =
    "SELECT ID,ID_VO,ID_SECTION,ID_ROW,DIC_VAL," + form::valueFieldList({.separator = ","}) +
    " FROM T_DATA WHERE ID=:ID AND ID_FORM=:ID_FORM AND DIC_VAL<>0 "
    "ORDER BY ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL;";

// The sum of a row's values up to GR<last>. A NULL left by hand-editing
// counts as 0 here as in the ratios.
std::string valueSum(int last) {
    return "(" + form::valueFieldList({.before = "ifnull(d.", .after = ",0)", .separator = "+", .last = last}) + ")";
}

// Each institution stops at its first row with a value, so this costs little
// more than a look at the first rows of each.
std::string institutionsWithDataSql() {
    return "SELECT i.ID FROM T_INSTITUTION i WHERE EXISTS (SELECT 1 FROM T_DATA d "
           "WHERE d.ID = i.ID AND d.ID_FORM = ?1 AND " +
           valueSum(form::kLastValueColumn) + " > 0) ORDER BY i.ID";
}

// `HeadWithoutData` asks the same of the head with a sum that stops at GR17.
std::string headHasDataSql() {
    return "SELECT 1 FROM T_DATA d WHERE d.ID = ?1 AND d.ID_FORM = ?2 AND " + valueSum(17) +
           " > 0 AND EXISTS (SELECT 1 FROM T_INSTITUTION i WHERE i.ID = d.ID) LIMIT 1";
}

std::vector<CheckRow> readRows(db::Statement& st) {
    std::vector<CheckRow> rows;
    while (st.step()) {
        CheckRow r;
        r.vo = st.getInt(1);
        r.section = st.getInt(2);
        r.row = st.getInt(3);
        r.dicVal = st.getInt(4);
        // The engine reads a NULL (a database edited by hand) as 0.
        for (std::size_t i = 0; i < r.values.size(); ++i) r.values[i] = st.getDouble(static_cast<int>(5 + i));
        rows.push_back(r);
    }
    return rows;
}

// The statements of one run or gate, prepared once.
class CheckSource {
public:
    explicit CheckSource(db::Database& db)
        : db_(db), totals_(db.prepare(kTotalRowsSql)), specialities_(db.prepare(kSpecialityRowsSql)) {}

    CheckData load(int institutionId, int formId) {
        return CheckData(read(totals_, institutionId, formId), read(specialities_, institutionId, formId));
    }

    std::vector<CheckRow> loadTotals(int institutionId, int formId) { return read(totals_, institutionId, formId); }
    std::vector<CheckRow> loadSpecialities(int institutionId, int formId) {
        return read(specialities_, institutionId, formId);
    }

    void append(const Protocol& records) {
        if (records.empty()) return;
        if (!insert_)
            insert_ = db_.prepare("INSERT INTO T_ERROR (ID, Form_ID, VO_ID, Section_ID, STRK, DIC_VAL, Name, ERR) "
                                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        for (const ProtocolRecord& r : records) {
            insert_->reset();
            insert_->bindAll(r.id, r.formId, r.vo, r.section, r.strk, r.dicVal, r.name, r.err);
            insert_->exec();
        }
    }

private:
    static std::vector<CheckRow> read(db::Statement& st, int institutionId, int formId) {
        st.reset();
        st.bindAll(institutionId, formId);
        return readRows(st);
    }

    db::Database& db_;
    db::Statement totals_;
    db::Statement specialities_;
    std::optional<db::Statement> insert_;
};

// A value that is not a finite number (an infinity written into the file by
// hand or by another program) cannot take part in a ratio: each such cell is
// recorded instead, so that the protocol names it and a gate refuses.
void recordNotFinite(const std::vector<CheckRow>& rows, int institutionId, int formId, Protocol& out) {
    for (const CheckRow& r : rows) {
        for (int column = form::kFirstValueColumn; column <= form::kLastValueColumn; ++column) {
            const double v = r.value(column);
            if (std::isfinite(v)) continue;
            ProtocolRecord record;
            record.id = institutionId;
            record.formId = formId;
            record.vo = r.vo;
            record.section = r.section;
            record.strk = r.row;
            record.dicVal = r.dicVal;
            record.name = "Графа " + std::to_string(column) + " строка " + (r.row < 10 ? "0" : "") +
                          std::to_string(r.row) + ": " + std::string(kNotFiniteRule);
            record.err = std::isnan(v) ? "не число" : (v > 0 ? "бесконечность" : "минус бесконечность");
            record.cell = {r.section, r.row, column};
            out.push_back(std::move(record));
        }
    }
}

// The ratios of one institution, or, when its figures hold a value that is
// not a finite number, the cells that hold one.
Protocol evaluate(const CheckData& data, int institutionId, int formId) {
    Protocol notFinite;
    recordNotFinite(data.totalRows(), institutionId, formId, notFinite);
    recordNotFinite(data.specialityRows(), institutionId, formId, notFinite);
    if (!notFinite.empty()) return notFinite;
    return evaluateChecks(data, institutionId, formId);
}

// Lets the engine free pages without overwriting them first, for one
// statement. The protocol is computed from the figures and holds nothing that
// the figures do not; emptying a large one would otherwise write every page
// of it once more.
class FastFree {
public:
    explicit FastFree(db::Database& db) : db_(db) { db_.execScript("PRAGMA secure_delete = OFF;"); }
    ~FastFree() {
        try {
            db_.execScript("PRAGMA secure_delete = ON;");
        } catch (...) {
            // The setting of a connection that failed is no longer of use.
        }
    }
    FastFree(const FastFree&) = delete;
    FastFree& operator=(const FastFree&) = delete;

private:
    db::Database& db_;
};

// Free pages left in the file by a large protocol go back to the disk a part
// at a time: giving back a page costs about as much as writing it, and a
// gate refills them anyway.
constexpr std::int64_t kFreePagesKept = 4096;
constexpr std::int64_t kFreePagesGivenBackPerRun = 8192;

// An empty T_ERROR is left alone: a run that finds nothing then writes
// nothing, and costs no write to the file. Otherwise one statement without a
// condition empties it (the engine drops its pages whole instead of deleting
// row by row). With `giveBack` (a run for one institution, which fills few
// rows) part of the pages a large protocol left free is given back, so that
// the file shrinks run by run instead of keeping the size of the largest
// protocol ever made.
void emptyProtocol(db::Database& db, bool giveBack) {
    if (db.scalarInt("SELECT EXISTS (SELECT 1 FROM T_ERROR)", 0) != 0) {
        const FastFree fast(db);
        db.execScript("DELETE FROM T_ERROR;");
    }
    if (giveBack && db.scalarInt("PRAGMA freelist_count", 0) > kFreePagesKept)
        db.execScript("PRAGMA incremental_vacuum(" + std::to_string(kFreePagesGivenBackPerRun) + ");");
}

// Empties T_ERROR and checks each institution in turn; the caller's
// transaction makes it one change.
Protocol checkInstitutions(db::Database& db, const std::vector<int>& institutions, int formId) {
    CheckSource source(db);
    emptyProtocol(db, false);
    Protocol all;
    for (const int id : institutions) {
        const Protocol found = evaluate(source.load(id, formId), id, formId);
        source.append(found);
        all.insert(all.end(), found.begin(), found.end());
    }
    return all;
}

std::vector<int> institutionsWithData(const db::Database& db, int formId) {
    std::vector<int> ids;
    auto st = db.prepare(institutionsWithDataSql());
    st.bind(1, formId);
    while (st.step()) ids.push_back(st.getInt(0));
    return ids;
}

Message warning(std::string_view text, std::string_view caption) {
    return {std::string(text), std::string(caption), MessageIcon::Warning};
}

GateResult gate(db::Database& db, const std::vector<int>& institutions, int formId,
                std::string_view refusal) {
    GateResult result;
    result.checkedInstitutions = institutions;
    db::Transaction tx(db);
    result.records = checkInstitutions(db, institutions, formId);
    tx.commit();
    result.pass = result.records.empty();
    if (!result.pass) {
        result.message = warning(refusal, kMessageCaption);
        result.showProtocolOfAll = true;
    }
    return result;
}

}  // namespace

CheckData loadCheckData(const db::Database& db, int institutionId, int formId) {
    auto totals = db.prepare(kTotalRowsSql);
    auto specialities = db.prepare(kSpecialityRowsSql);
    totals.bindAll(institutionId, formId);
    specialities.bindAll(institutionId, formId);
    return CheckData(readRows(totals), readRows(specialities));
}

Protocol evaluateInstitution(const CheckData& data, int institutionId, int formId) {
    return evaluate(data, institutionId, formId);
}

CheckRunResult runChecksForInstitution(db::Database& db, int institutionId, int formId) {
    CheckRunResult result;
    db::Transaction tx(db);
    CheckSource source(db);
    emptyProtocol(db, true);
    // The total rows answer first whether there is anything to check; a value
    // that is not a number is something to report whatever the sum says.
    std::vector<CheckRow> totals = source.loadTotals(institutionId, formId);
    Protocol notFinite;
    recordNotFinite(totals, institutionId, formId, notFinite);
    if (notFinite.empty() && !anyValue(totals)) {
        tx.commit();
        result.outcome = CheckOutcome::NoData;
        result.message = warning(kNoDataMessage, kErrorCaption);
        return result;
    }
    const CheckData data(std::move(totals), source.loadSpecialities(institutionId, formId));
    result.records = evaluate(data, institutionId, formId);
    source.append(result.records);
    tx.commit();
    if (result.records.empty()) {
        result.outcome = CheckOutcome::Clean;
        result.message = Message{std::string(kNoErrorsMessage), std::string(kMessageCaption), MessageIcon::Information};
    } else {
        result.outcome = CheckOutcome::Violations;
    }
    return result;
}

GateResult checkOutputXmlForFil(db::Database& db, int formId) {
    const std::vector<int> institutions = institutionsWithData(db, formId);
    if (institutions.empty()) {
        // T_ERROR is left as it is.
        GateResult result;
        result.message = warning(kHeadOutputNoDataMessage, kMessageCaption);
        return result;
    }
    return gate(db, institutions, formId, kHeadOutputErrorsMessage);
}

GateResult checkOutputXml(db::Database& db, int selectedInstitutionParentId, int formId) {
    bool headHasData = false;
    {
        auto st = db.prepare(headHasDataSql());
        st.bindAll(selectedInstitutionParentId, formId);
        headHasData = st.step();
    }
    // With no institution with data the run checks nothing and the gate
    // passes without a message.
    GateResult result = gate(db, institutionsWithData(db, formId), formId, kFederalOutputErrorsMessage);
    result.headWithoutData = !headHasData;
    return result;
}

}  // namespace kmt3::checks
