#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace kmt3::app {

// The designed pages of the sections with speciality rows (2.1.1, 2.1.2,
// 2.1.3, 2.8, 2.9): their headings, inner pages and caption columns. Their
// value columns are those of the form description (T_Form_Col).

struct FixedInnerPage {
    QString caption;
    int row;           // the row whose speciality rows the page shows; 0 for the totals page
    QString rowCaption;  // the first of the two lines above the grid
};

struct FixedPageDesign {
    int section;
    QString tabCaption;  // "Раздел 2.1.1"
    QString heading;
    QStringList studyForms;             // items of the radio group
    std::vector<FixedInnerPage> inner;  // speciality pages, then the totals page (row 0)
    QString dicColumnTitle;             // first column of the speciality grids
    int dicColumnWidth;
    bool freezeDicColumn;
    QString rowNameTitle;  // first column of the totals grid
};

// The five designed pages, by section id (3, 4, 5, 12, 13); nullptr for
// other sections.
const FixedPageDesign* fixedPageDesign(int section);
bool isFixedSection(int section);

inline const QString kOkeiLine = QStringLiteral("Код по ОКЕИ: человек-792");

}  // namespace kmt3::app
