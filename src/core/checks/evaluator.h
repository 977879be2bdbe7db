#pragma once

#include "core/checks/check_data.h"
#include "core/checks/protocol_record.h"

#include <vector>

namespace kmt3::checks {

using Protocol = std::vector<ProtocolRecord>;

// Evaluates the ratios of one check group on the total rows of
// one institution and appends a record for each violation, in the order of
// evaluation. Group 0: the ratios across sections; group k (2, 4 … 18): the
// ratios within section k; any other group has none.
void evaluateGroup(const CheckData& data, int institutionId, int formId, int group, Protocol& out);

// The same for the per-speciality ratios of group k (3, 4, 5,
// 12, 13) on the speciality rows.
void evaluateSpecialityGroup(const CheckData& data, int institutionId, int formId, int group, Protocol& out);

// One institution's whole run: evaluateGroup for the groups 0 … 18, then
// evaluateSpecialityGroup for the groups 1 … 18. Pure: reads nothing but `data`.
Protocol evaluateChecks(const CheckData& data, int institutionId, int formId);

}  // namespace kmt3::checks
