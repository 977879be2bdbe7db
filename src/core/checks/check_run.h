#pragma once

#include "core/checks/check_data.h"
#include "core/checks/evaluator.h"
#include "core/db/database.h"
#include "core/form/codes.h"
#include "core/platform/message.h"

#include <optional>
#include <string>
#include <vector>

namespace kmt3::checks {

// "Протокол контроля" for one institution.
enum class CheckOutcome {
    NoData,      // no total row with a value: nothing evaluated, T_ERROR empty
    Clean,       // every ratio holds: T_ERROR empty
    Violations,  // T_ERROR holds `records`; show the protocol (`Q_Err_Rep`)
};

struct CheckRunResult {
    CheckOutcome outcome = CheckOutcome::Clean;
    std::optional<Message> message;  // NoData and Clean; none when the protocol is to be shown
    Protocol records;
};

// A gate before output.
struct GateResult {
    bool pass = false;                // output may be produced
    std::optional<Message> message;   // why not (none when it passes)
    bool showProtocolOfAll = false;   // show the protocol of every institution (`Q_Err_Rep_All_OU`)
    Protocol records;                 // what T_ERROR now holds
    std::vector<int> checkedInstitutions;  // the institutions with data, in the order checked
    bool headWithoutData = false;     // `HeadWithoutData` (final gate only)
};

// The figures one run reads for one institution and form: its rows read once
// in key order, split into the total rows and the speciality rows.
CheckData loadCheckData(const db::Database& db, int institutionId, int formId = form::kFormId);

// What a run records for one institution's figures: the violated ratios,
// or, when a value is not a finite number, each cell that holds one. Pure.
Protocol evaluateInstitution(const CheckData& data, int institutionId, int formId = form::kFormId);

// "Протокол контроля": empties T_ERROR; when the institution has a total row
// with a value, evaluates every ratio and fills T_ERROR with the violations.
// All of it in one transaction: on a database error nothing changes and the
// error (Failure) goes to the caller.
CheckRunResult runChecksForInstitution(db::Database& db, int institutionId, int formId = form::kFormId);

// The gate before a branch's file for its head institution. Checks every
// institution with data in one transaction.
GateResult checkOutputXmlForFil(db::Database& db, int formId = form::kFormId);

// The gate before the final file and before sending a copy.
// `selectedInstitutionParentId` is the PARENT_ID of the institution selected
// in the main window: the head, whose data decides `HeadWithoutData`.
GateResult checkOutputXml(db::Database& db, int selectedInstitutionParentId, int formId = form::kFormId);

}  // namespace kmt3::checks
