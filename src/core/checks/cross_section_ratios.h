#pragma once

#include "core/checks/ratio_types.h"

#include <vector>

namespace kmt3::checks {

// Check group 0: the ratios across sections, evaluated on total rows.

// Table A (ratios 1–7): form of study 0, evaluated once.
const CrossTable& crossTableA();

// Tables B1 … B6 (ratios 8–51) in their order; each is evaluated for the
// forms of study it lists (B4 for form of study 1 only).
const std::vector<CrossTable>& crossTablesB();

// The balance ratio 52 of section 2.2: the signed terms, added unrounded and
// rounded once, against the right cell.
struct BalanceTerm {
    int sign = +1;
    Cell cell;
};

struct BalanceRatio {
    int no = 0;
    std::string name;
    std::vector<BalanceTerm> terms;
    Cell right;
};

const BalanceRatio& balanceRatio();

}  // namespace kmt3::checks
