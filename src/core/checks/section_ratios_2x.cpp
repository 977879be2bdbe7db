/*
 * Defines one constant table per section of parts 1.2 and 2.x and hands it out by ID_SECTION. Each
 * table holds its section, which is also its check group, the forms of study it is evaluated for,
 * and its ratios in the order listed, built by the helpers of ratio_types.h. The header's
 * sectionTable tries sectionTable2x before sectionTable3x. The tables are const with static
 * storage, so the returned pointers stay valid for the whole program and are shared by every
 * caller.
 */
#include "core/checks/section_ratios.h"

// The ratios within sections 1.2 and 2.1.2 to 2.10 (check groups 2, 4 to 14).
// Sections 1.1 and 2.1.1 (groups 1 and 3) have none.
//
// withinRow({first row, last row}, GRa, op, {GRb, …}, piece, piece): the rule
// text is piece + NN + piece + NN with the row as two digits.
// withinColumn({first column, last column}, row a, op, {row b, …}, piece,
// piece): the rule text is piece + c + piece + c with the plain column number.
// fixedCell({section, row, column}, {section, row, column}, text): left <= right.
// crossCell(a, b, c, text): a + b = c.

namespace kmt3::checks {

namespace {

// Section 1.2 (ID_SECTION 2), form of study 0 only.
const SectionTable kSection2{2, kNoSplit, {
    /* 1 */ withinRow({1, 3}, 3, Op::Eq, {4, 5}, "Графа 3 строка ", " =  Сумме граф (4+5) строки "),
    /* 2 */ withinRow({1, 3}, 6, Op::Le, {5}, "Графа 6 строка ", " <=  Графа 5 строка "),
    /* 3 */ withinColumn({3, 6}, 2, Op::Le, {1}, "Строка 02 графа ", " <= Строка 01 графа "),
}};

// Section 2.1.2 (ID_SECTION 4), forms of study 1, 3, 5, 7.
const SectionTable kSection4{4, form::kStudyForms, {
    /* 1 */ withinColumn({4, 11}, 4, Op::Le, {3}, "Строка 04 графа ", " <= Строка 03 графа "),
    /* 2 */ withinRow({4, 4}, 6, Op::Eq, {4, 5}, "Графа 6 строка ", " =  Сумме граф (4+5) строки "),
}};

// Section 2.1.3 (ID_SECTION 5), forms of study 1, 3, 5, 7.
const SectionTable kSection5{5, form::kStudyForms, {
    /* 1 */ withinColumn({4, 24}, 4, Op::Le, {3}, "Строка 04 графа ", " <= Строка 03 графа "),
    /* 2 */ withinRow({4, 4}, 8, Op::Eq, {4, 5, 6, 7}, "Графа 8 строка ", " =  Сумме граф (4+5+6+7) строки "),
    // In "cтрока" of ratios 3 to 5 the first letter is the Latin "c"; the text of 3 ends in two blanks.
    /* 3 */ fixedCell({5, 6, 4}, {5, 3, 17}, "Строка 6 <= Графа 17 cтрока 03  "),
    /* 4 */ fixedCell({5, 7, 4}, {5, 3, 17}, "Строка 7 <= Графа 17 cтрока 03"),
    /* 5 */ fixedCell({5, 8, 4}, {5, 3, 17}, "Строка 8 <= Графа 17 cтрока 03"),
    /* 6 */ fixedCell({5, 5, 4}, {3, 3, 5}, "Строка 5 <= Раздел 2.1.1 графа 5 строка 03"),
    /* 7 */ crossCell({4, 4, 6}, {5, 4, 8}, {5, 4, 14},
                      "Раздел 2.1.2 Графа 6 строка 04 + Раздел 2.1.3 Графа 8 строка 04 = Раздел 2.1.3 Графа 14 строка 04"),
}};

// Section 2.2 (ID_SECTION 6), forms of study 1, 3, 5, 7.
const SectionTable kSection6{6, form::kStudyForms, {
    /* 1 */ withinRow({1, 16}, 3, Op::Eq, {4, 5}, "Графа 3 строка ", " =  Сумме граф (4+5) строки "),
    /* 2 */ withinColumn({3, 5}, 1, Op::Eq, {2, 3, 4, 5, 6},
            "Строка 01 графа ", " = Сумме строк (02+03+04+05+06) графы "),
    /* 3 */ withinColumn({3, 5}, 7, Op::Eq, {8, 9, 10, 11, 12, 15, 16},
            "Строка 07 графа ", " = Сумме строк (08+09+10+11+12+15+16) графы "),
    /* 4 */ withinColumn({3, 5}, 13, Op::Le, {12}, "Строка 13 графа ", " <= Строка 12 графа "),
    /* 5 */ withinColumn({3, 5}, 14, Op::Le, {13}, "Строка 14 графа ", " <= Строка 13 графа "),
}};

// Section 2.3 (ID_SECTION 7), forms of study 1, 3, 5, 7.
const SectionTable kSection7{7, form::kStudyForms, {
    /* 1 */ withinColumn({3, 8}, 1, Op::Eq, {2, 3, 4, 5},
            "Строка 01 графа ", " = Сумме строк (02+03+04+05) графы "),
    /* 2 */ withinColumn({3, 8}, 5, Op::Eq, {6, 7, 8}, "Строка 05 графа ", " = Сумме строк (06+07+08) графы "),
    /* 3 */ withinColumn({3, 8}, 9, Op::Le, {2, 3, 4}, "Строка 09 графа ", " <= Сумме строк (02+03+04) графы "),
    /* 4 */ withinColumn({3, 8}, 10, Op::Le, {9}, "Строка 10 графа ", " <= Строка 09 графа "),
    /* 5 */ withinColumn({3, 8}, 11, Op::Le, {10}, "Строка 11 графа ", " <= Строка 10 графа "),
    /* 6 */ withinColumn({3, 8}, 12, Op::Le, {1}, "Строка 12 графа ", " <= Строка 01 графа "),
    /* 7 */ withinColumn({3, 8}, 13, Op::Le, {1}, "Строка 13 графа ", " <= Строка 01 графа "),
    /* 8 */ withinColumn({3, 8}, 14, Op::Le, {13}, "Строка 14 графа ", " <= Строка 13 графа "),
}};

// Section 2.4 (ID_SECTION 8), form of study 1 only.
const SectionTable kSection8{8, kFullTimeOnly, {
    /* 1 */ withinRow({1, 3}, 3, Op::Eq, {4, 5}, "Графа 3 строка ", " =  Сумме граф (4+5) строки "),
    /* 2 */ withinColumn({3, 5}, 3, Op::Le, {2}, "Строка 03 графа ", " <= Строка 02 графа "),
}};

// Section 2.5 (ID_SECTION 9), form of study 1 only.
const SectionTable kSection9{9, kFullTimeOnly, {
    /* 1 */ withinRow({1, 3}, 5, Op::Le, {4}, "Графа 5 строка ", " <=  Графа 4 строка "),
}};

// Section 2.6 (ID_SECTION 10), forms of study 1, 3, 5, 7.
const SectionTable kSection10{10, form::kStudyForms, {
    /* 1 */ withinRow({1, 14}, 4, Op::Le, {3}, "Графа 4 строка ", " <=  Графа 3 строка "),
    /* 2 */ withinRow({1, 14}, 5, Op::Le, {4}, "Графа 5 строка ", " <=  Графа 4 строка "),
    /* 3 */ withinRow({1, 14}, 7, Op::Le, {6}, "Графа 7 строка ", " <=  Графа 6 строка "),
    /* 4 */ withinRow({1, 14}, 8, Op::Le, {7}, "Графа 8 строка ", " <=  Графа 7 строка "),
    /* 5 */ withinColumn({3, 8}, 1, Op::Eq, {2, 7, 9, 11, 13},
            "Строка 01 графа ", " = Сумме строк (02+07+09+11+13) графы "),
    /* 6 */ withinColumn({3, 8}, 3, Op::Eq, {4, 6}, "Строка 03 графа ", " = Сумме строк (04+06) графы "),
    /* 7 */ withinColumn({3, 8}, 3, Op::Le, {2}, "Строка 03 графа ", " <= Строка 02 графа "),
    /* 8 */ withinColumn({3, 8}, 4, Op::Le, {3}, "Строка 04 графа ", " <= Строка 03 графа "),
    /* 9 */ withinColumn({3, 8}, 5, Op::Le, {4}, "Строка 05 графа ", " <= Строка 04 графа "),
    /* 10 */ withinColumn({3, 8}, 8, Op::Le, {7}, "Строка 08 графа ", " <= Строка 07 графа "),
    /* 11 */ withinColumn({3, 8}, 10, Op::Le, {9}, "Строка 10 графа ", " <= Строка 09 графа "),
    /* 12 */ withinColumn({3, 8}, 12, Op::Le, {11}, "Строка 12 графа ", " <= Строка 11 графа "),
}};

// Section 2.7 (ID_SECTION 11), forms of study 1, 3, 5, 7.
const SectionTable kSection11{11, form::kStudyForms, {
    /* 1 */ withinRow({1, 18}, 4, Op::Le, {3}, "Графа 4 строка ", " <=  Графа 3 строка "),
    /* 2 */ withinRow({1, 18}, 5, Op::Le, {4}, "Графа 5 строка ", " <=  Графа 4 строка "),
    /* 3 */ withinRow({1, 18}, 7, Op::Le, {6}, "Графа 7 строка ", " <=  Графа 6 строка "),
    /* 4 */ withinRow({1, 18}, 8, Op::Le, {7}, "Графа 8 строка ", " <=  Графа 7 строка "),
    /* 5 */ withinColumn({3, 8}, 1, Op::Eq, {2, 17}, "Строка 01 графа ", " = Сумме строк (02+17) графы "),
    /* 6 */ withinColumn({3, 8}, 2, Op::Eq, {3, 4, 5, 6, 7},
            "Строка 02 графа ", " = Сумме строк (03+04+05+06+07) графы "),
    /* 7 */ withinColumn({3, 8}, 2, Op::Eq, {9, 10, 12, 13, 14, 15, 16},
            "Строка 02 графа ", " = Сумме строк (09+10+12+13+14+15+16) графы "),
    /* 8 */ withinColumn({3, 8}, 8, Op::Le, {7}, "Строка 08 графа ", " <= Строка 07 графа "),
    /* 9 */ withinColumn({3, 8}, 11, Op::Le, {10}, "Строка 11 графа ", " <= Строка 10 графа "),
    /* 10 */ withinColumn({3, 8}, 18, Op::Le, {17}, "Строка 18 графа ", " <= Строка 17 графа "),
}};

// Section 2.8 (ID_SECTION 12), form of study 1 only.
const SectionTable kSection12{12, kFullTimeOnly, {
    /* 1 */ withinRow({1, 6}, 4, Op::Eq, {7, 9, 12, 14, 15},
            "Графа 4 строка ", " =  Сумме граф (7+9+12+14+15) строки "),
    /* 2 */ withinRow({1, 6}, 5, Op::Le, {4}, "Графа 5 строка ", " <=  Графа 4 строка "),
    /* 3 */ withinRow({1, 6}, 6, Op::Le, {4}, "Графа 6 строка ", " <=  Графа 4 строка "),
    /* 4 */ withinRow({1, 6}, 8, Op::Le, {7}, "Графа 8 строка ", " <=  Графа 7 строка "),
    /* 5 */ withinRow({1, 6}, 10, Op::Le, {9}, "Графа 10 строка ", " <=  Графа 9 строка "),
    /* 6 */ withinRow({1, 6}, 11, Op::Le, {9}, "Графа 11 строка ", " <=  Графа 9 строка "),
    /* 7 */ withinRow({1, 6}, 13, Op::Le, {12}, "Графа 13 строка ", " <=  Графа 12 строка "),
    /* 8 */ withinColumn({4, 15}, 3, Op::Eq, {1, 2}, "Строка 03 графа ", " = Сумме строк (01+02) графы "),
    /* 9 */ withinColumn({4, 15}, 3, Op::Eq, {4, 5, 6}, "Строка 03 графа ", " = Сумме строк (04+05+06) графы "),
}};

// Section 2.9 (ID_SECTION 13), forms of study 1, 3, 5, 7.
const SectionTable kSection13{13, form::kStudyForms, {
    /* 1 */ withinRow({1, 6}, 5, Op::Le, {4}, "Графа 5 строка ", " <=  Графа 4 строка "),
    /* 2 */ withinRow({1, 6}, 7, Op::Le, {6}, "Графа 7 строка ", " <=  Графа 6 строка "),
    /* 3 */ withinRow({1, 6}, 9, Op::Le, {8}, "Графа 9 строка ", " <=  Графа 8 строка "),
    /* 4 */ withinColumn({4, 9}, 1, Op::Eq, {2, 3}, "Строка 01 графа ", " = Сумме строк (02+03) графы "),
}};

// Section 2.10 (ID_SECTION 14), forms of study 1, 3, 5, 7.
const SectionTable kSection14{14, form::kStudyForms, {
    /* 1 */ withinRow({1, 22}, 4, Op::Le, {3}, "Графа 4 строка ", " <=  Графа 3 строка "),
    /* 2 */ withinRow({1, 22}, 5, Op::Le, {3}, "Графа 5 строка ", " <=  Графа 3 строка "),
    /* 3 */ withinRow({1, 22}, 7, Op::Le, {6}, "Графа 7 строка ", " <=  Графа 6 строка "),
    /* 4 */ withinRow({1, 22}, 8, Op::Le, {6}, "Графа 8 строка ", " <=  Графа 6 строка "),
    /* 5 */ withinRow({1, 22}, 10, Op::Le, {9}, "Графа 10 строка ", " <=  Графа 9 строка "),
    /* 6 */ withinRow({1, 22}, 11, Op::Le, {9}, "Графа 11 строка ", " <=  Графа 9 строка "),
    /* 7 */ withinColumn({3, 11}, 1, Op::Eq,
                         {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22},
            "Строка 01 графа ", " = Сумме строк (02-22) графы "),
}};

}  // namespace

// Maps an ID_SECTION to its table with a plain switch, so there is nothing to build or initialise
// first. The pointer owns nothing and must not be freed.
const SectionTable* sectionTable2x(int section) {
    switch (section) {
    // Section 1.2 is the only table here on kNoSplit, so its records carry VO_ID 0. Ratio 1 for
    // row 2 reads "Графа 3 строка 02 =  Сумме граф (4+5) строки 02".
    case 2: return &kSection2;
    // In section 2.1.2, ratio 1 repeats over the eight columns 4 to 11, while ratio 2 covers row
    // 04 alone as a range of one row.
    case 4: return &kSection4;
    // Besides its own rows, section 2.1.3 reads section 5 row 3 column 17, section 3 row 3 column
    // 5 and section 4 row 4 column 6. A change in sections 3 or 4 can therefore change its
    // records.
    case 5: return &kSection5;
    // In section 2.2, rows 13 and 14 stay outside row 07's sum and are bounded instead by the
    // chain 14 <= 13 <= 12.
    case 6: return &kSection6;
    // All eight ratios of section 2.3 are within-column over columns 3 to 8. Rows 12 and 13 are
    // each bounded by row 01.
    case 7: return &kSection7;
    // Section 2.4 is evaluated for form of study 1 only. Its row ratio covers rows 1 to 3 and its
    // column ratio columns 3 to 5.
    case 8: return &kSection8;
    // Section 2.5 has a single ratio, column 5 <= column 4 on rows 01 to 03.
    case 9: return &kSection9;
    // In section 2.6, row 03 is checked twice in each of columns 3 to 8: as the sum of rows 04 and
    // 06, and against row 02. One wrong cell there can therefore yield two records.
    case 10: return &kSection10;
    // In section 2.7, ratios 6 and 7 both equate row 02 with a sum. Row 11 is left out of the
    // second sum and is bounded by row 10 instead.
    case 11: return &kSection11;
    // In section 2.8, row 03 must equal both rows 01+02 and rows 04+05+06 in each of columns 4 to
    // 15.
    case 12: return &kSection12;
    // Section 2.9 uses rows 01 to 06 for its column bounds and columns 4 to 9 for row 01 = rows
    // 02+03.
    case 13: return &kSection13;
    // In section 2.10, ratio 7 lists rows 02 to 22 one by one while its text abbreviates them as
    // (02-22), so the two must be kept in step.
    case 14: return &kSection14;
    // Every ID not listed gives nullptr here, including section 3, which section 2.1.3 reads, and
    // sectionTable then falls through to sectionTable3x.
    default: return nullptr;
    }
}

}  // namespace kmt3::checks
