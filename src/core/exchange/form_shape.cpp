/*
 * Loads the form's description into per-section sets of forms of study, rows, dictionary entries
 * and value columns, then tells for a document row whether the form has its key and its columns,
 * and gives a column's display mask. load builds everything once; rowProblem and mask only read
 * it. Each dictionary is loaded once into dictionaries_, and every row whose page uses it points
 * into that shared set.
 */
#include "core/exchange/form_shape.h"

#include "core/entry/dictionary.h"
#include "core/form/codes.h"
#include "core/form/fields.h"
#include "core/form/form_description.h"

namespace kmt3::exchange {

std::string describedRow(const DataFromXml& r) {
    return "строка файла (учреждение " + std::to_string(r.id) + ", раздел " + std::to_string(r.idSection) +
           ", форма обучения " + std::to_string(r.idVo) + ", строка " + std::to_string(r.idRow) + ", DIC_VAL " +
           std::to_string(r.dicVal) + ")";
}

FormShape FormShape::load(const db::Database& db) {
    // The description is always that of form::kFormId.
    const auto description = form::FormDescription::load(db, form::kFormId);
    FormShape shape;
    for (const auto& info : description.sections()) {
        Section& s = shape.sections_[info.id];
        s.number = info.nameShort;
        // A section with no forms of study takes only kVoNone.
        if (info.studyForms.empty()) s.studyForms.insert(form::kVoNone);
        for (const auto& f : info.studyForms) s.studyForms.insert(f.vo);
        std::size_t perStudyForm = 0;
        for (const auto& row : description.rows(info.id)) {
            const std::set<int>* entries = nullptr;
            if (const auto* page = info.pageOfRow(row.rowNum)) {
                // Dictionaries are keyed by their stored query; a later emplace into the map
                // leaves earlier sets where they are, so the pointers kept in rows remain valid.
                auto it = shape.dictionaries_.find(page->dictionary);
                if (it == shape.dictionaries_.end()) {
                    std::set<int> ids;
                    for (const auto& e : entry::loadDictionary(db, page->dictionary)) ids.insert(e.idDic);
                    it = shape.dictionaries_.emplace(page->dictionary, std::move(ids)).first;
                }
                entries = &it->second;
            }
            s.rows[row.rowNum] = entries;
            // Example: a row whose dictionary has 5 entries adds 6, its total row and 5 speciality
            // rows; a row without one adds 1.
            perStudyForm += 1 + (entries != nullptr ? entries->size() : 0);
        }
        // Both the main and the appendix columns count, and of them only value columns.
        for (const auto* list : {&description.columns(info.id), &description.appendixColumns(info.id)})
            for (const auto& c : *list)
                if (c.type == form::ColumnType::Value) {
                    const int number = form::valueColumnNumber(c.field);
                    s.columns.emplace(number, c.displayFormat);
                    s.has.set(static_cast<std::size_t>(number - form::kFirstValueColumn));
                }
        // Example: rows adding 1, 1 and 6 give 8 per form of study; with two forms of study the
        // section adds 16.
        shape.maxRows_ += perStudyForm * s.studyForms.size();
    }
    return shape;
}

std::optional<std::string> FormShape::rowProblem(const DataFromXml& r) const {
    const auto section = sections_.find(r.idSection);
    // The checks run from section to form of study, row, DIC_VAL and columns, and the first that
    // fails is the one reported.
    if (section == sections_.end()) return "такого раздела в форме нет";
    const Section& s = section->second;
    if (!s.studyForms.contains(r.idVo))
        return s.studyForms.contains(form::kVoNone)
                   ? "Раздел " + s.number + " не делится по формам обучения (форма обучения 0)"
                   : "в разделе " + s.number + " нет формы обучения " + std::to_string(r.idVo);
    const auto row = s.rows.find(r.idRow);
    if (row == s.rows.end()) return "в разделе " + s.number + " нет строки " + std::to_string(r.idRow);
    // DIC_VAL 0 is the total row, which any known row has.
    if (r.dicVal != 0) {
        if (row->second == nullptr)
            return "у строки " + std::to_string(r.idRow) + " раздела " + s.number +
                   " нет строк специальностей, DIC_VAL должен быть 0";
        if (!row->second->contains(r.dicVal))
            return "в справочнике строки " + std::to_string(r.idRow) + " раздела " + s.number + " нет записи " +
                   std::to_string(r.dicVal);
    }
    // Fast path: no carried column lies outside the section's columns.
    if ((r.inFile & ~s.has).none()) return std::nullopt;
    // Reports the lowest-numbered column the section lacks.
    for (std::size_t i = 0; i < r.inFile.size(); ++i)
        if (r.inFile.test(i) && !s.has.test(i))
            return "в разделе " + s.number + " нет графы " +
                   form::valueFieldName(static_cast<int>(i) + form::kFirstValueColumn);
    return std::nullopt;
}

std::string FormShape::mask(int section, int valueColumn) const {
    const auto s = sections_.find(section);
    // An unknown section or column gives an empty mask.
    if (s == sections_.end()) return {};
    const auto c = s->second.columns.find(valueColumn);
    return c == s->second.columns.end() ? std::string() : c->second;
}

}  // namespace kmt3::exchange
