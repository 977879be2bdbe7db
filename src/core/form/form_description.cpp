/*
 * Reads the form's description from its database tables into one FormDescription and answers
 * lookups on it by section. load runs one query per table: the form's OKUD and year, the
 * study-form labels and the sections first, then the per-section extras attached to sections
 * already read, then rows, both column tables and locked cells keyed by section id. A section with
 * nothing stored gets shared empty vectors or nullptr rather than a failure.
 */
#include "core/form/form_description.h"

#include "core/form/fields.h"

#include <algorithm>

namespace kmt3::form {

namespace {

// Codes "1" to "3" give left, centre and right; any other text, the empty one included, keeps the
// grid's default.
Align parseAlignment(const std::string& text) {
    if (text == "1") return Align::Left;
    if (text == "2") return Align::Center;
    if (text == "3") return Align::Right;
    return Align::Default;
}

// Serves T_Form_Col and T_Form_Col_Appendix alike, which share their columns; the table name is
// joined into the SQL text because a name cannot be bound. Columns come grouped by section in
// column-number order.
std::map<int, std::vector<FormColumn>> loadColumns(const db::Database& db, const char* table, int formId) {
    std::map<int, std::vector<FormColumn>> result;
    db::Statement st = db.prepare(std::string("SELECT ID_SECTION, ID_COLUMN_NUM, ID_Type_Col, NAME, Width, Field, "
                                              "Alignment, FieldDisplayFormat, FieldEditFormat FROM ") +
                                  table + " WHERE ID_FORM = ?1 ORDER BY ID_SECTION, ID_COLUMN_NUM");
    st.bind(1, formId);
    while (st.step()) {
        FormColumn c;
        c.num = st.getInt(1);
        c.type = st.getInt(2) == 1 ? ColumnType::Caption : ColumnType::Value;
        c.name = st.getText(3);
        c.width = st.getInt(4);
        c.field = st.getText(5);
        c.alignment = parseAlignment(st.getText(6));
        c.displayFormat = st.getText(7);
        c.editFormat = st.getText(8);
        result[st.getInt(0)].push_back(std::move(c));
    }
    return result;
}

// Handed back by reference for a section with nothing stored, so the lookups return references
// that outlive the call.
const std::vector<FormRow> kNoRows;
const std::vector<FormColumn> kNoColumns;
const std::vector<CellRef> kNoCells;

// The map's entry for the key, or the fallback when the key is absent; the fallback must outlive
// the returned reference, which is why only the file-level empty vectors are passed.
template <typename Map>
const auto& lookup(const Map& map, int key, const typename Map::mapped_type& fallback) {
    const auto it = map.find(key);
    return it == map.end() ? fallback : it->second;
}

// Only ID_TYPE 2 is a built section; every other value, 1 included, counts as designed.
SectionType sectionType(int idType) { return idType == 2 ? SectionType::Built : SectionType::Designed; }

}  // namespace

FormDescription FormDescription::load(const db::Database& db, int formId) {
    FormDescription d;
    {
        db::Statement st = db.prepare("SELECT OKUD, YEAR FROM T_Forms WHERE ID = ?1");
        st.bind(1, formId);
        // A form id missing from T_Forms leaves the OKUD empty and the year 0, and the rest still
        // loads.
        if (st.step()) {
            d.okud_ = st.getText(0);
            d.year_ = st.getInt(1);
        }
    }
    {
        db::Statement st = db.prepare("SELECT VO, LABEL FROM T_VO");
        while (st.step()) d.voLabels_[st.getInt(0)] = st.getText(1);
    }
    {
        db::Statement st = db.prepare(
            "SELECT ID_SECTION, ID_TYPE, NAME, NAME_SHORT, CAPTION FROM T_SECTION WHERE ID_FORM = ?1 "
            "ORDER BY ID_SECTION");
        st.bind(1, formId);
        while (st.step()) {
            SectionInfo s;
            s.id = st.getInt(0);
            s.type = sectionType(st.getInt(1));
            s.name = st.getText(2);
            s.nameShort = st.getText(3);
            s.caption = st.getText(4);
            d.sections_.push_back(std::move(s));
        }
    }
    // Pointers into sections_ stay valid because no section is added after this point; a row of
    // the queries below naming a section that T_SECTION lacks is skipped.
    auto sectionOf = [&d](int id) -> SectionInfo* {
        for (auto& s : d.sections_)
            if (s.id == id) return &s;
        return nullptr;
    };
    {
        db::Statement st = db.prepare(
            "SELECT ID_SECTION, ID_TYPE, CAPTION, OKEI FROM T_SECTION_Appendix WHERE ID_FORM = ?1");
        st.bind(1, formId);
        // With several rows for one section, the last one read replaces the ones before it.
        while (st.step())
            if (auto* s = sectionOf(st.getInt(0)))
                s->appendix = AppendixInfo{sectionType(st.getInt(1)), st.getText(2), st.getText(3)};
    }
    {
        db::Statement st = db.prepare(
            "SELECT ID_SECTION, ID_VO, ITEM FROM T_SECTION_VO WHERE ID_FORM = ?1 ORDER BY ID_SECTION, POS");
        st.bind(1, formId);
        while (st.step())
            if (auto* s = sectionOf(st.getInt(0))) s->studyForms.push_back(StudyForm{st.getInt(1), st.getText(2)});
    }
    {
        db::Statement st = db.prepare(
            "SELECT ID_SECTION, PAGE_NUM, CAPTION, ID_ROW, ROW_CAPTION, DIC_QUERY, DIC_CAPTION, DIC_NAME_TITLE "
            "FROM T_SECTION_PAGE WHERE ID_FORM = ?1 ORDER BY ID_SECTION, PAGE_NUM");
        st.bind(1, formId);
        while (st.step()) {
            auto* s = sectionOf(st.getInt(0));
            if (s == nullptr) continue;
            InnerPage p;
            // The index is the page's place among its section's pages, counted from 0 in PAGE_NUM
            // order, not PAGE_NUM itself: pages 1, 2 and 5 get indices 0, 1 and 2.
            p.index = static_cast<int>(s->innerPages.size());
            p.caption = st.getText(2);
            p.row = st.getInt(3);
            // A NULL ROW_CAPTION falls back to the section's tab caption; an empty one that is not
            // NULL stays empty.
            p.rowCaption = st.isNull(4) ? s->name : st.getText(4);
            p.dictionary = st.getText(5);
            p.classifierCaption = st.getText(6);
            p.classifierNameTitle = st.getText(7);
            s->innerPages.push_back(std::move(p));
        }
    }
    {
        db::Statement st = db.prepare("SELECT ID_SECTION, NAME, Width, FROZEN FROM T_SECTION_DIC_COL WHERE ID_FORM = ?1");
        st.bind(1, formId);
        while (st.step())
            if (auto* s = sectionOf(st.getInt(0)))
                s->specialityColumn = SpecialityColumn{st.getText(1), st.getInt(2), st.getInt(3) != 0};
    }
    {
        db::Statement st = db.prepare(
            "SELECT ID_SECTION, ID_ROW_NUM, ID_ROW_NUM_Display, NAME_ROW, NAME_TAB_ROW, ID_TYPE_ROW, SECTION_TYPE "
            "FROM T_Form_Row WHERE ID_FORM = ?1 ORDER BY ID_SECTION, ID_ROW_NUM");
        st.bind(1, formId);
        while (st.step()) {
            FormRow r;
            r.rowNum = st.getInt(1);
            r.display = st.getText(2);
            r.name = st.getText(3);
            r.tabName = st.getText(4);
            r.typeRow = st.getInt(5);
            // SECTION_TYPE 2 puts the row in the appendix part; any other value counts as the main
            // table.
            r.part = st.getInt(6) == 2 ? RowPart::Appendix : RowPart::Main;
            d.rows_[st.getInt(0)].push_back(std::move(r));
        }
    }
    d.columns_ = loadColumns(db, "T_Form_Col", formId);
    d.appendixColumns_ = loadColumns(db, "T_Form_Col_Appendix", formId);
    {
        // A section's cells with DIC_ROWS 0, those of total rows, come before its speciality-row
        // cells, each group then by row and column.
        db::Statement st = db.prepare(
            "SELECT ID_Section, ID_Row, ID_Col, SHOW_VALUE, DIC_ROWS FROM T_Cell_ReadOnly WHERE ID_Form = ?1 "
            "ORDER BY ID_Section, DIC_ROWS, ID_Row, ID_Col");
        st.bind(1, formId);
        while (st.step())
            d.readOnly_[st.getInt(0)].push_back(
                CellRef{st.getInt(1), st.getInt(2), st.getInt(3) != 0, st.getInt(4) != 0});
    }
    return d;
}

// A section with no study forms listed takes only code 0; one with a list takes exactly the codes
// on it, so 0 is refused unless it is listed.
bool SectionInfo::takesStudyForm(int vo) const {
    if (studyForms.empty()) return vo == 0;
    return std::any_of(studyForms.begin(), studyForms.end(), [vo](const StudyForm& f) { return f.vo == vo; });
}

const InnerPage* SectionInfo::pageOfRow(int row) const {
    if (row == 0) return nullptr;
    for (const auto& p : innerPages)
        if (p.row == row) return &p;
    return nullptr;
}

const InnerPage* SectionInfo::totalsPage() const {
    for (const auto& p : innerPages)
        if (p.isTotals()) return &p;
    return nullptr;
}

const InnerPage* SectionInfo::innerPage(int index) const {
    return index >= 0 && index < static_cast<int>(innerPages.size()) ? &innerPages[static_cast<std::size_t>(index)]
                                                                       : nullptr;
}

const SectionInfo* FormDescription::section(int id) const {
    const auto it = std::find_if(sections_.begin(), sections_.end(), [id](const SectionInfo& s) { return s.id == id; });
    return it == sections_.end() ? nullptr : &*it;
}

const std::vector<FormRow>& FormDescription::rows(int section) const { return lookup(rows_, section, kNoRows); }

const std::vector<FormColumn>& FormDescription::columns(int section) const {
    return lookup(columns_, section, kNoColumns);
}

const std::vector<FormColumn>& FormDescription::appendixColumns(int section) const {
    return lookup(appendixColumns_, section, kNoColumns);
}

const std::vector<CellRef>& FormDescription::readOnlyCells(int section) const {
    return lookup(readOnly_, section, kNoCells);
}

// A linear scan where the kind of row must match too: a lock on a total row does not lock the
// speciality rows of that row, nor the reverse.
const CellRef* FormDescription::lockedCell(int section, int row, int col, bool specialityRow) const {
    for (const auto& c : readOnlyCells(section))
        if (c.row == row && c.col == col && c.specialityRows == specialityRow) return &c;
    return nullptr;
}

std::string FormDescription::sectionNumber(int id) const {
    const auto* s = section(id);
    return s != nullptr ? s->nameShort : std::string();
}

std::string FormDescription::voLabel(int vo) const {
    const auto it = voLabels_.find(vo);
    // The label gets ". " in front so it can follow a page caption directly: "Очная форма
    // обучения" becomes ". Очная форма обучения".
    return it != voLabels_.end() ? ". " + it->second : std::string();
}

int FormDescription::maxMainRow(int section) const {
    int result = 0;
    for (const auto& r : rows(section))
        if (r.part == RowPart::Main) result = std::max(result, r.rowNum);
    return result;
}

int FormDescription::minAppendixRow(int section) const {
    // 0 stands for none, so an appendix row numbered 0 leaves the result unset: rows 0, 30 and 25
    // give 25.
    int result = 0;
    for (const auto& r : rows(section))
        if (r.part == RowPart::Appendix && (result == 0 || r.rowNum < result)) result = r.rowNum;
    return result;
}

const FormRow* FormDescription::row(int section, int rowNum) const {
    for (const auto& r : rows(section))
        if (r.rowNum == rowNum) return &r;
    return nullptr;
}

std::vector<std::string> FormDescription::problems() const {
    std::vector<std::string> result;
    // A column passes when its field names a value column GR3…GR28 in any case or one of the three
    // caption fields; a section that T_SECTION lacks shows an empty number in the message, since
    // sectionNumber gives an empty string for it.
    auto check = [&](const std::map<int, std::vector<FormColumn>>& map, const char* part) {
        for (const auto& [sectionId, cols] : map)
            for (const auto& c : cols)
                if (valueColumnNumber(c.field) < 0 && captionField(c.field) == CaptionField::None)
                    result.push_back("Раздел " + sectionNumber(sectionId) + part + ", столбец " +
                                     std::to_string(c.num) + ": неизвестное поле «" + c.field + "»");
    };
    check(columns_, "");
    check(appendixColumns_, " (дополнительная часть)");
    return result;
}

}  // namespace kmt3::form
