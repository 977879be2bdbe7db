#include "core/checks/speciality_ratios.h"

// The ratios between the columns of one speciality row, one family per
// section: {No., GRa, op, {GRb, …}, piece, piece}. The rule text is piece +
// row + piece + row; both pieces end in "0", so rows 1 … 9 read 01 … 09.

namespace kmt3::checks {

namespace {

// Group 3: section 2.1.1, forms of study 1, 3, 5 and 7.
const SpecialityFamily kFamily3{3, form::kStudyForms, {
    {1, 5, Op::Eq, {8, 9, 10, 11}, "Графа 5 строка 0", " =  Сумме граф (8+9+10+11) строки 0"},
    {2, 5, Op::Eq, {6, 7}, "Графа 5 строка 0", " =  Сумме граф (6+7) строки 0"},
    {3, 5, Op::Le, {4}, "Графа 5 строка 0", " <=  Графа 4 строка 0"},
}};

// Group 4: section 2.1.2, forms of study 1, 3, 5 and 7.
const SpecialityFamily kFamily4{4, form::kStudyForms, {
    {4, 6, Op::Eq, {4, 5}, "Графа 6 строка 0", " =  Сумме граф (4+5) строки 0"},
    {5, 6, Op::Eq, {7, 8}, "Графа 6 строка 0", " =  Сумме граф (7+8) строки 0"},
    {6, 9, Op::Le, {6}, "Графа 9 строка 0", " <=  Графа 6 строка 0"},
    {7, 10, Op::Le, {6}, "Графа 10 строка 0", " <=  Графа 6 строка 0"},
    {8, 11, Op::Le, {6}, "Графа 11 строка 0", " <=  Графа 6 строка 0"},
}};

// Group 5: section 2.1.3, forms of study 1, 3, 5 and 7.
const SpecialityFamily kFamily5{5, form::kStudyForms, {
    {9, 8, Op::Eq, {4, 5, 6, 7}, "Графа 8 строка 0", " =  Сумме граф (4+5+6+7) строки 0"},
    {10, 8, Op::Eq, {9, 10}, "Графа 8 строка 0", " =  Сумме граф (9+10) строки 0"},
    {11, 11, Op::Le, {8}, "Графа 11 строка 0", " <=  Графа 8 строка 0"},
    {12, 12, Op::Le, {8}, "Графа 12 строка 0", " <=  Графа 8 строка 0"},
    {13, 13, Op::Le, {8}, "Графа 13 строка 0", " <=  Графа 8 строка 0"},
    {14, 17, Op::Eq, {15, 16}, "Графа 17 строка 0", " =  Сумме граф (15+16) строки 0"},
    {15, 18, Op::Le, {17}, "Графа 18 строка 0", " <=  Графа 17 строка 0"},
    {16, 19, Op::Le, {17}, "Графа 19 строка 0", " <=  Графа 17 строка 0"},
    {17, 20, Op::Eq, {21, 22, 23, 24}, "Графа 20 строка 0", " =  Сумме граф (21+22+23+24) строки 0"},
}};

// Group 12: section 2.8, form of study 1 only.
const SpecialityFamily kFamily12{12, kFullTimeOnly, {
    {18, 4, Op::Eq, {7, 9, 12, 14, 15}, "Графа 4 строка 0", " =  Сумме граф (7+9+12+14+15) строки 0"},
    {19, 5, Op::Le, {4}, "Графа 5 строка 0", " <=  Графа 4 строка 0"},
    {20, 6, Op::Le, {4}, "Графа 6 строка 0", " <=  Графа 4 строка 0"},
    {21, 8, Op::Le, {7}, "Графа 8 строка 0", " <=  Графа 7 строка 0"},
    {22, 10, Op::Le, {9}, "Графа 10 строка 0", " <=  Графа 9 строка 0"},
    {23, 11, Op::Le, {9}, "Графа 11 строка 0", " <=  Графа 9 строка 0"},
    {24, 13, Op::Le, {12}, "Графа 13 строка 0", " <=  Графа 12 строка 0"},
}};

// Group 13: section 2.9, forms of study 1, 3, 5 and 7.
const SpecialityFamily kFamily13{13, form::kStudyForms, {
    {25, 5, Op::Le, {4}, "Графа 5 строка 0", " <=  Графа 4 строка 0"},
    {26, 7, Op::Le, {6}, "Графа 7 строка 0", " <=  Графа 6 строка 0"},
    {27, 9, Op::Le, {8}, "Графа 9 строка 0", " <=  Графа 8 строка 0"},
}};

}  // namespace

const SpecialityFamily* specialityFamily(int section) {
    switch (section) {
    case 3: return &kFamily3;
    case 4: return &kFamily4;
    case 5: return &kFamily5;
    case 12: return &kFamily12;
    case 13: return &kFamily13;
    default: return nullptr;
    }
}

}  // namespace kmt3::checks
