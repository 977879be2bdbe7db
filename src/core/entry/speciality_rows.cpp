/*
 * Adds and deletes speciality rows of T_DATA, which carry a nonzero dictionary entry under a
 * section row. addSpeciality checks that the row belongs to an inner page and that the section
 * takes the form of study, then inserts the key. When the unique key refuses the insert, it
 * reports a DuplicateEntry failure that names the entry from the page's dictionary.
 * deleteSpeciality removes one non-total row by its full six-column key.
 */
#include "core/entry/speciality_rows.h"

#include "core/entry/dictionary.h"
#include "core/form/codes.h"
#include "core/platform/failure.h"

namespace kmt3::entry {

namespace {

// KOD_NAME of an entry as the page's dictionary shows it; empty when the
// dictionary does not have it.
std::string entryKodName(const db::Database& db, const form::InnerPage& page, int idDic) {
    // Loads the whole dictionary on every call; it runs only while building the duplicate message.
    for (const auto& e : loadDictionary(db, page.dictionary))
        if (e.idDic == idDic) return e.kodName;
    return {};
}

Failure duplicate(const std::string& kodName, int idDic) {
    // Names the entry by its KOD_NAME in guillemets, or by its dictionary code when the dictionary
    // lacks it.
    const std::string what = kodName.empty() ? "с кодом справочника " + std::to_string(idDic) : "«" + kodName + "»";
    return Failure(FailureKind::DuplicateEntry, Message{"Запись " + what + " уже есть в списке.",
                                                        std::string(kMessageCaption), MessageIcon::Warning});
}

}  // namespace

RowKey addSpeciality(db::Database& db, const form::FormDescription& description, int institution, int vo,
                     int section, int row, int idDic) {
    const form::SectionInfo* info = description.section(section);
    const form::InnerPage* page = info != nullptr ? info->pageOfRow(row) : nullptr;
    if (page == nullptr)
        throw std::invalid_argument("row " + std::to_string(row) + " of section " + std::to_string(section) +
                                    " has no speciality rows");
    if (vo == form::kVoNone || !info->takesStudyForm(vo))
        throw std::invalid_argument("section " + std::to_string(section) + " is not filled in for form of study " +
                                    std::to_string(vo));
    // Zero is refused because DIC_VAL = 0 is what marks a total row.
    if (idDic == 0) throw std::invalid_argument("a speciality row needs a dictionary entry");
    const RowKey key{institution, form::kFormId, vo, section, row, idDic};
    // A database failure alone does not tell a duplicate from other refusals. The row is therefore
    // looked up by the same key after the insert fails.
    try {
        db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                key.id, key.formId, key.vo, key.section, key.row, key.dicVal);
    } catch (const Failure& e) {
        // The unique key of T_DATA refuses a second row with the same entry;
        // any other refusal (an unknown institution) goes up as it is.
        if (e.kind() == FailureKind::Database && loadRow(db, key))
            throw duplicate(entryKodName(db, *page, idDic), idDic);
        // Rethrows the caught failure itself, so its kind and message reach the caller.
        throw;
    }
    return key;
}

bool deleteSpeciality(db::Database& db, const RowKey& key) {
    if (key.dicVal == 0) throw std::invalid_argument("a total row is not a speciality row");
    db.exec("DELETE FROM T_DATA WHERE ID = ?1 AND ID_FORM = ?2 AND ID_VO = ?3 AND ID_SECTION = ?4 AND ID_ROW = ?5 "
            "AND DIC_VAL = ?6",
            key.id, key.formId, key.vo, key.section, key.row, key.dicVal);
    // 0 when no row matched the key, in which case nothing was deleted.
    return db.changes() > 0;
}

}  // namespace kmt3::entry
