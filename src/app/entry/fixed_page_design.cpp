/*
 * Holds the five fixed page designs in one table, built on first use, and looks them up by section
 * id. makeDesigns fills FixedPageDesign aggregates in field order: section, tab caption, heading,
 * study forms, inner pages, dictionary column title and width, freeze flag, and totals name title.
 * fixedPageDesign scans that table linearly and returns pointers into it. The pointers stay valid
 * for the program's life because the table is a function-local static that is never changed.
 * isFixedSection is the same lookup reduced to yes or no.
 */
#include "app/entry/fixed_page_design.h"

namespace kmt3::app {

namespace {

// Shared inner-page captions. Sections 3, 4, 5 and 12 all reuse them, so an edit here changes all
// four designs at once.
const QString kRow1 = QStringLiteral("Стр.01. Программы на базе основного общего образования");
const QString kRow2 = QStringLiteral("Стр.02. Программы на базе среднего (полного) общего образования ");
const QString kPage1 = QStringLiteral("Основное общее образование");
const QString kPage2 = QStringLiteral("Среднее (полное) общее образование");
const QString kTotals = QStringLiteral("Итоговые строки");
// Title of the totals grid's first column for sections 3, 4 and 5. The "|" separates header
// levels; sections 12 and 13 pass " |1" instead.
const QString kRowNames = QStringLiteral("Наименование показателей|1");

// Built on each call, so every design that uses it gets its own list of the four radio items.
QStringList fourForms() {
    return {QStringLiteral("Очная "), QStringLiteral("Очно-заочная (вечерняя)"), QStringLiteral("Заочная"),
            QStringLiteral("Экстернат")};
}

// Each design lists its speciality pages first and the totals page (row 0) last. The totals page's
// row caption repeats the tab caption.
std::vector<FixedPageDesign> makeDesigns() {
    std::vector<FixedPageDesign> d;
    d.push_back(FixedPageDesign{
        3, QStringLiteral("Раздел 2.1.1"), QStringLiteral("2.1.1. Распределение приема по специальностям"), fourForms(),
        {{kPage1, 1, kRow1}, {kPage2, 2, kRow2}, {kTotals, 0, QStringLiteral("Раздел 2.1.1")}},
        QStringLiteral("Код специальности по перечню специальностей СПО| "), 250, false, kRowNames});
    d.push_back(FixedPageDesign{
        4, QStringLiteral("Раздел 2.1.2"),
        QStringLiteral("2.1.2. Распределение численности студентов 1-2 курсов по специальностям"), fourForms(),
        {{kPage1, 1, kRow1}, {kPage2, 2, kRow2}, {kTotals, 0, QStringLiteral("Раздел 2.1.2")}},
        QStringLiteral("Код специальности по перечню специальностей СПО| "), 236, true, kRowNames});
    d.push_back(FixedPageDesign{
        5, QStringLiteral("Раздел 2.1.3"),
        QStringLiteral("2.1.3. Распределение численности студентов 3-6 курсов и выпуска по специальностям"), fourForms(),
        {{kPage1, 1, kRow1}, {kPage2, 2, kRow2}, {kTotals, 0, QStringLiteral("Раздел 2.1.3")}},
        QStringLiteral("Код специальности по ОКСО| "), 250, true, kRowNames});
    // Section 12 lists a single study form, and its totals name column uses " |1" rather than
    // kRowNames.
    d.push_back(FixedPageDesign{
        12, QStringLiteral("Раздел 2.8"),
        QStringLiteral("2.8. Направление на работу выпускников, обучавшихся по очной форме обучения за счет средств "
                       "бюджетов всех уровней"),
        {QStringLiteral("Очная")},
        {{kPage1, 1, kRow1}, {kPage2, 2, kRow2}, {kTotals, 0, QStringLiteral("Раздел 2.8")}},
        QStringLiteral("Код специальности по ОКСО| "), 242, true, QStringLiteral(" |1")});
    // Section 13's speciality pages follow rows 2, 4 and 5, so a page's position and its row
    // number differ. Its dictionary column holds a name, not a code.
    d.push_back(FixedPageDesign{
        13, QStringLiteral("Раздел 2.9"),
        QStringLiteral("2.9 Распределение численности студентов, приема и выпуска по гражданству"), fourForms(),
        {{QStringLiteral("На условиях общего приема"), 2,
          QStringLiteral("Стр.02. Студенты из стран СНГ, Балтии, Грузии, Абхазии и Южной Осетии, обучающиеся на "
                         "условиях общего приема ")},
         {QStringLiteral("По международным соглашениям (бывш. СНГ)"), 4,
          QStringLiteral("Стр.04. Иностранные граждане из стран СНГ, Балтии, Грузии, Абхазии и Южной Осетии, "
                         "обучающиеся по международным соглашениям")},
         {QStringLiteral("По международным соглашениям (др.иностр.гос.)"), 5,
          QStringLiteral("Стр.05. Граждане других иностранных государств (кроме СНГ, Балтии, Грузии, Абхазии и "
                         "Южной Осетии)")},
         {kTotals, 0, QStringLiteral("Раздел 2.9")}},
        QStringLiteral("Наименование государства|1"), 250, true, QStringLiteral(" |1")});
    return d;
}

}  // namespace

const FixedPageDesign* fixedPageDesign(int section) {
    // Initialised once on the first call; the language makes that initialisation thread-safe.
    // Every returned pointer points into this vector.
    static const std::vector<FixedPageDesign> designs = makeDesigns();
    for (const auto& d : designs)
        if (d.section == section) return &d;
    // Any section without a design, such as 6, gets nullptr.
    return nullptr;
}

bool isFixedSection(int section) { return fixedPageDesign(section) != nullptr; }

}  // namespace kmt3::app
