#include "core/checks/check_run.h"

#include "core/checks/check_messages.h"
#include "core/checks/protocol_table.h"
#include "core/db/transaction.h"
#include "core/form/fields.h"
#include "core/platform/failure.h"

#include <algorithm>
#include <cmath>

namespace kmt3::checks {

namespace {

// The check source: every row of one institution and form, read once in key
// order. The total rows (DIC_VAL = 0) and the speciality rows are its two
// phases, split in memory; each keeps the order its own statement would give.
const std::string kRowsSql = "SELECT ID,ID_VO,ID_SECTION,ID_ROW,DIC_VAL," + form::valueFieldList({.separator = ","}) +
                             " FROM T_DATA WHERE ID=:ID AND ID_FORM=:ID_FORM "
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

CheckData readCheckData(db::Statement& st, int institutionId, int formId) {
    st.reset();
    st.bindAll(institutionId, formId);
    std::vector<CheckRow> totals = CheckData::rowStorage();
    std::vector<CheckRow> specialities = CheckData::rowStorage();
    while (st.step()) {
        const int dicVal = st.getInt(4);
        CheckRow& r = (dicVal == 0 ? totals : specialities).emplace_back();
        r.vo = st.getInt(1);
        r.section = st.getInt(2);
        r.row = st.getInt(3);
        r.dicVal = dicVal;
        // The engine reads a NULL (a database edited by hand) as 0.
        for (std::size_t i = 0; i < r.values.size(); ++i) r.values[i] = st.getDouble(static_cast<int>(5 + i));
    }
    return CheckData(std::move(totals), std::move(specialities));
}

// The check source of one run or gate, prepared once.
class CheckSource {
public:
    explicit CheckSource(const db::Database& db) : rows_(db.prepare(kRowsSql)) {}

    CheckData load(int institutionId, int formId) { return readCheckData(rows_, institutionId, formId); }

private:
    db::Statement rows_;
};

// A value that is not a finite number (an infinity written into the file by
// hand or by another program) cannot take part in a ratio: each such cell is
// recorded instead, so that the protocol names it and a gate refuses.
void recordNotFinite(const std::vector<CheckRow>& rows, int institutionId, int formId, Protocol& out) {
    const bool allFinite = std::all_of(rows.begin(), rows.end(), [](const CheckRow& r) {
        return std::all_of(r.values.begin(), r.values.end(), [](double v) { return std::isfinite(v); });
    });
    if (allFinite) return;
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

// Empties T_ERROR and checks each institution in turn; the caller's
// transaction makes it one change.
Protocol checkInstitutions(db::Database& db, const std::vector<int>& institutions, int formId) {
    ProtocolTable protocol(db);
    protocol.emptyForGate();
    CheckSource source(db);
    Protocol all;
    for (const int id : institutions) {
        const Protocol found = evaluate(source.load(id, formId), id, formId);
        protocol.append(found);
        all.insert(all.end(), found.begin(), found.end());
    }
    protocol.giveBackAfterGate();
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
    // A large protocol leaves a large log behind: the gate writes it back
    // now instead of the next change, which would wait for cutting it short.
    // The protocol is committed: when that fails, the engine does it later.
    try {
        db.emptyLargeLog();
    } catch (const Failure& e) {
        if (e.kind() != FailureKind::Database) throw;
    }
    result.pass = result.records.empty();
    if (!result.pass) {
        result.message = warning(refusal, kMessageCaption);
        result.showProtocolOfAll = true;
    }
    return result;
}

}  // namespace

CheckData loadCheckData(const db::Database& db, int institutionId, int formId) {
    auto rows = db.prepare(kRowsSql);
    return readCheckData(rows, institutionId, formId);
}

Protocol evaluateInstitution(const CheckData& data, int institutionId, int formId) {
    return evaluate(data, institutionId, formId);
}

CheckRunResult runChecksForInstitution(db::Database& db, int institutionId, int formId) {
    CheckRunResult result;
    db::Transaction tx(db);
    ProtocolTable protocol(db);
    protocol.emptyForRun();
    // Prepared after the protocol is emptied, which may change the tables.
    CheckSource source(db);
    const CheckData data = source.load(institutionId, formId);
    // The total rows answer whether there is anything to check; a value that
    // is not a number is something to report whatever the sum says.
    Protocol notFinite;
    recordNotFinite(data.totalRows(), institutionId, formId, notFinite);
    if (notFinite.empty() && !anyValue(data.totalRows())) {
        tx.commit();
        result.outcome = CheckOutcome::NoData;
        result.message = warning(kNoDataMessage, kErrorCaption);
        return result;
    }
    result.records = evaluate(data, institutionId, formId);
    protocol.append(result.records);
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
