#include "core/checks/section_ratios.h"

// The ratios within sections 3.1.1 to 3.3 (check groups 15 to 18). All four
// hold figures without a split by form of study.
//
// withinRow({first row, last row}, GRa, op, {GRb, …}, piece, piece): the rule
// text is piece + NN + piece + NN with the row as two digits.
// withinColumn({first column, last column}, row a, op, {row b, …}, piece,
// piece): the rule text is piece + c + piece + c with the plain column number.

namespace kmt3::checks {

namespace {

// Section 3.1.1 (ID_SECTION 15), form of study 0 only.
const SectionTable kSection15{15, kNoSplit, {
    /* 1 */ withinColumn({3, 18}, 1, Op::Eq, {2, 6, 17, 18},
            "Строка 01 графа ", " = Сумме строк (02+06+17+18) графы "),
    /* 2 */ withinColumn({3, 18}, 6, Op::Eq, {7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
            "Строка 06 графа ", " = Сумме строк (07+08+09+10+11+12+13+14+15+16) графы "),
    /* 3 */ withinColumn({3, 18}, 2, Op::Ge, {3, 4, 5}, "Строка 02 графа ", " >= Сумме строк (03+04+05) графы "),
    /* 4 */ withinRow({1, 18}, 4, Op::Ge, {6, 7}, "Графа 4 строка ", " >=  Сумме граф (6+7) строки "),
    /* 5 */ withinRow({1, 18}, 4, Op::Ge, {8, 9}, "Графа 4 строка ", " >=  Сумме граф (8+9) строки "),
    /* 6 */ withinRow({1, 18}, 3, Op::Ge, {12, 13}, "Графа 3 строка ", " >=  Сумме граф (12+13) строки "),
    /* 7 */ withinRow({1, 18}, 3, Op::Ge, {14, 15, 16}, "Графа 3 строка ", " >=  Сумме граф (14+15+16) строки "),
    /* 8 */ withinRow({1, 18}, 5, Op::Le, {4}, "Графа 5 строка ", " <=  Графа 4 строка "),
    /* 9 */ withinRow({1, 18}, 17, Op::Le, {3}, "Графа 17 строка ", " <=  Графа 3 строка "),
    /* 10 */ withinRow({1, 18}, 18, Op::Le, {3}, "Графа 18 строка ", " <=  Графа 3 строка "),
    /* 11 */ withinRow({19, 19}, 17, Op::Le, {3}, "Графа 17 строка ", " <=  Графа 3 строка "),
}};

// Section 3.1.2 (ID_SECTION 16), form of study 0 only.
const SectionTable kSection16{16, kNoSplit, {
    /* 1 */ withinColumn({3, 18}, 1, Op::Ge, {2, 5}, "Строка 01 графа ", " >= Сумме строк (02+05) графы "),
    /* 2 */ withinColumn({3, 18}, 2, Op::Ge, {3, 4}, "Строка 02 графа ", " >= Сумме строк (03+04) графы "),
    /* 3 */ withinRow({1, 5}, 4, Op::Ge, {6, 7}, "Графа 4 строка ", " >=  Сумме граф (6+7) строки "),
    /* 4 */ withinRow({1, 5}, 4, Op::Ge, {8, 9}, "Графа 4 строка ", " >=  Сумме граф (8+9) строки "),
    /* 5 */ withinRow({1, 5}, 3, Op::Ge, {12, 13}, "Графа 3 строка ", " >=  Сумме граф (12+13) строки "),
    /* 6 */ withinRow({1, 5}, 3, Op::Ge, {14, 15, 16}, "Графа 3 строка ", " >=  Сумме граф (14+15+16) строки "),
    /* 7 */ withinRow({1, 5}, 5, Op::Le, {4}, "Графа 5 строка ", " <=  Графа 4 строка "),
    /* 8 */ withinRow({1, 5}, 17, Op::Le, {3}, "Графа 17 строка ", " <=  Графа 3 строка "),
    /* 9 */ withinRow({1, 5}, 18, Op::Le, {3}, "Графа 18 строка ", " <=  Графа 3 строка "),
}};

// Section 3.2 (ID_SECTION 17), form of study 0 only.
const SectionTable kSection17{17, kNoSplit, {
    /* 1 */ withinColumn({3, 16}, 1, Op::Ge, {2, 3, 4}, "Строка 01 графа ", " >= Сумме строк (02+03+04) графы "),
    /* 2 */ withinRow({1, 7}, 3, Op::Eq, {4, 5, 6, 7, 8, 9},
            "Графа 3 строка ", " =  Сумме граф (4+5+6+7+8+9) строки "),
    /* 3 */ withinRow({1, 7}, 10, Op::Eq, {11, 12, 13, 14, 15, 16},
            "Графа 10 строка ", " =  Сумме граф (11+12+13+14+15+16) строки "),
    /* 4 */ withinRow({1, 7}, 10, Op::Le, {3}, "Графа 10 строка ", " <=  Графа 3 строка "),
}};

// Section 3.3 (ID_SECTION 18), form of study 0 only.
const SectionTable kSection18{18, kNoSplit, {
    /* 1 */ withinColumn({3, 23}, 1, Op::Ge, {2, 4}, "Строка 01 графа ", " >= Сумме строк (02+04) графы "),
    /* 2 */ withinRow({1, 7}, 3, Op::Eq, {4, 6, 8, 10, 12, 14, 16, 18, 20, 22},
            "Графа 3 строка ", " =  Сумме граф (4+6+8+10+12+14+16+18+20+22) строки "),
    /* 3 */ withinRow({1, 7}, 5, Op::Le, {4}, "Графа 5 строка ", " <=  Графа 4 строка "),
    /* 4 */ withinRow({1, 7}, 7, Op::Le, {6}, "Графа 7 строка ", " <=  Графа 6 строка "),
    /* 5 */ withinRow({1, 7}, 9, Op::Le, {8}, "Графа 9 строка ", " <=  Графа 8 строка "),
    /* 6 */ withinRow({1, 7}, 11, Op::Le, {10}, "Графа 11 строка ", " <=  Графа 10 строка "),
    /* 7 */ withinRow({1, 7}, 13, Op::Le, {12}, "Графа 13 строка ", " <=  Графа 12 строка "),
    /* 8 */ withinRow({1, 7}, 15, Op::Le, {14}, "Графа 15 строка ", " <=  Графа 14 строка "),
    /* 9 */ withinRow({1, 7}, 17, Op::Le, {16}, "Графа 17 строка ", " <=  Графа 16 строка "),
    /* 10 */ withinRow({1, 7}, 19, Op::Le, {18}, "Графа 19 строка ", " <=  Графа 18 строка "),
    /* 11 */ withinRow({1, 7}, 21, Op::Le, {20}, "Графа 21 строка ", " <=  Графа 20 строка "),
    /* 12 */ withinRow({1, 7}, 23, Op::Le, {22}, "Графа 23 строка ", " <=  Графа 22 строка "),
}};

}  // namespace

const SectionTable* sectionTable3x(int section) {
    switch (section) {
    case 15: return &kSection15;
    case 16: return &kSection16;
    case 17: return &kSection17;
    case 18: return &kSection18;
    default: return nullptr;
    }
}

}  // namespace kmt3::checks
