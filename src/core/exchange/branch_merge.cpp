/*
 * Reads a branch's archive and checks it in every way it can be refused, then adds or replaces
 * that branch in the head institution's database. readBranchFileAgainst reads the document entry
 * and rejects federal files, files made in a head's database, and institutions and data blocks
 * that do not belong together. checkRowsAgainst checks every figure as typed entry would. addOnce
 * and replaceOnce recheck the texts and rows, open one transaction, confirm the head and write
 * through importInstitution. logged wraps both so that each merge leaves its line in the event
 * log, whether it succeeds or throws.
 */
#include "core/exchange/branch_merge.h"

#include "core/db/institution_columns.h"
#include "core/db/institutions.h"
#include "core/db/transaction.h"
#include "core/entry/enter_value.h"
#include "core/exchange/archive.h"
#include "core/exchange/form_shape.h"
#include "core/form/codes.h"
#include "core/form/fields.h"
#include "core/platform/event_log.h"
#include "core/platform/failure.h"
#include "core/platform/number_text.h"
#include "core/platform/paths.h"
#include "core/platform/utf8_text.h"

#include <map>
#include <set>
#include <tuple>

namespace kmt3::exchange {

namespace {

// Builds a condition of the form "(A+B+…) > 0" over the names form::valueFieldList gives. In SQL a
// NULL in any column makes the sum NULL, so such a row fails the condition.
std::string positiveSum() { return "(" + form::valueFieldList({.separator = "+"}) + ") > 0"; }

// The document of a branch's archive: "dbkmt3f.xml", else the first entry.
std::string documentEntry(const std::filesystem::path& archive) {
    // The name match ignores case. When no entry has the document's name the first entry listed is
    // read, so an archive with a single entry works whatever that entry is called.
    const auto names = archiveEntryNames(archive);
    if (names.empty()) throw Failure(FailureKind::Exchange, "Архив " + quotedPath(archive) + " пуст.");
    for (const auto& n : names)
        if (equalsNoCase(n, kBranchDocumentName)) return n;
    return names.front();
}

// Every refusal of the document's kind shares this sentence, with `why` as the reason after the
// colon.
std::string notBranchFile(const std::filesystem::path& archive, const std::string& why) {
    return "Файл " + quotedPath(archive) + " не является файлом данных филиала для головного образовательного "
           "учреждения (" + kBranchArchiveName + "): " + why + ".";
}

const InstitutionFromXml& institutionAt(const OutputFileTables& file, std::size_t index) {
    // index counts from zero but the message counts from one: index 2 in a file of two
    // institutions reports institution number 3.
    if (index >= file.MemTable_OU_FROM_XML.size())
        throw Failure(FailureKind::Exchange, "В файле филиала нет учреждения номер " + std::to_string(index + 1) + ".");
    const auto& inst = file.MemTable_OU_FROM_XML[index];
    // The file's ID is what ties the institution to its rows in MemTable_DATA_FROM_XML, so without
    // it no rows could be taken with it.
    if (!inst.id) throw Failure(FailureKind::Exchange, "У учреждения файла филиала не указан код (ID).");
    return inst;
}

void requireHead(const db::Database& db, int headId) {
    // A head is its own parent. parentOf returning another id, or nothing at all, refuses the
    // merge.
    if (db::parentOf(db, headId) != headId)
        throw Failure(FailureKind::Exchange,
                      "Учреждение с кодом " + std::to_string(headId) +
                          " не является головным: данные филиала присоединяются к головному учреждению.");
}

// Text the file carries is checked against its column before anything is
// written, as typing it into the details would be.
void checkTexts(const InstitutionFromXml& inst) {
    // Pairs each column name with the file's field, so one loop applies both checks to all of
    // them. The pointers refer into `inst`, which outlives the loop.
    struct Text {
        std::string_view column;
        const std::optional<std::string>* value;
    };
    const Text texts[] = {
        {"NAME", &inst.name},
        {"OKPO", &inst.okpo},
        {"TER", &inst.ter},
        {"OKIN", &inst.okin},
        {"POST", &inst.post},
        {"Leader_Fio", &inst.leaderFio},
        {"Leader_Tel", &inst.leaderTel},
        {"Responsible_Position", &inst.responsiblePosition},
        {"Responsible_Fio", &inst.responsibleFio},
        {"Responsible_Tel", &inst.responsibleTel},
    };
    for (const auto& t : texts) {
        // An absent field is not checked; importInstitution later binds it as NULL.
        if (!*t.value) continue;
        const std::size_t maxChars = db::maxCharsOf(t.column);
        // The length is measured with characterCount rather than byte size, against the column's
        // limit from maxCharsOf.
        if (characterCount(**t.value) > maxChars)
            throw Failure(FailureKind::Exchange, "Поле " + std::string(t.column) +
                                                     " учреждения файла филиала длиннее " + std::to_string(maxChars) +
                                                     " символов.");
        // One line, as the details window takes it.
        if (const auto c = controlCharacter(**t.value))
            throw Failure(FailureKind::Exchange, "Поле " + std::string(t.column) +
                                                     " учреждения файла филиала содержит " + controlCharacterText(*c) +
                                                     ".");
    }
}

// The file's rows against the form before anything is written.
void checkRows(const db::Database& db, const OutputFileTables& file) {
    try {
        checkBranchRows(db, file);
    } catch (const Failure& e) {
        // Only Exchange failures get the "not accepted" prefix. A database error from loading the
        // form keeps its own kind and text and propagates unchanged.
        if (e.kind() != FailureKind::Exchange) throw;
        throw e.reworded("Файл филиала не принят: " + std::string(e.what()) + ".");
    }
}

// An empty optional binds SQL NULL rather than a default value, so a field the file omits stays
// NULL in the row.
template <typename T>
void bindOptional(db::Statement& st, int index, const std::optional<T>& value) {
    if (value)
        st.bind(index, *value);
    else
        st.bind(index, nullptr);
}

// The institution under `id` and `parentId`, then its
// rows of the file with empty values as 0. Runs inside the caller's
// transaction.
void importInstitution(db::Database& db, const OutputFileTables& file, const InstitutionFromXml& inst, int id,
                       int parentId) {
    // Parameters 3 to 14 follow the column list position by position. A new column has to be added
    // at the same place in both the list and the binds.
    db::Statement ins = db.prepare(
        "INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME, OKPO, TER, OKIN, POST, Responsible_Position, "
        "Responsible_Fio, Responsible_Tel, Leader_Fio, Leader_Tel, Data, TYPE_OU) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
    ins.bind(1, id).bind(2, parentId);
    bindOptional(ins, 3, inst.name);
    bindOptional(ins, 4, inst.okpo);
    bindOptional(ins, 5, inst.ter);
    bindOptional(ins, 6, inst.okin);
    bindOptional(ins, 7, inst.post);
    bindOptional(ins, 8, inst.responsiblePosition);
    bindOptional(ins, 9, inst.responsibleFio);
    bindOptional(ins, 10, inst.responsibleTel);
    bindOptional(ins, 11, inst.leaderFio);
    bindOptional(ins, 12, inst.leaderTel);
    bindOptional(ins, 13, inst.data);
    bindOptional(ins, 14, inst.typeOu);
    ins.exec();

    // The value columns' parameters are numbered on from 7, after the six key columns. With 26
    // value columns, for example, the last one would be ?32.
    std::string sql = "INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, " + form::valueFieldList() +
                      ") VALUES (?1, ?2, ?3, ?4, ?5, ?6";
    for (int c = 0; c < form::kValueColumnCount; ++c) sql += ", ?" + std::to_string(c + 7);
    sql += ")";
    db::Statement row = db.prepare(sql);
    // Only rows carrying the file's ID of this institution are written. They are stored under the
    // database id `id`, which may differ from that file ID.
    for (const auto& r : file.MemTable_DATA_FROM_XML) {
        if (r.id != *inst.id) continue;
        // reset lets the one prepared statement be rebound for each row instead of being prepared
        // again.
        row.reset();
        row.bind(1, id).bind(2, form::kFormId).bind(3, r.idVo).bind(4, r.idSection).bind(5, r.idRow).bind(6, r.dicVal);
        for (int c = 0; c < form::kValueColumnCount; ++c)
            row.bind(c + 7, r.values[static_cast<std::size_t>(c)].value_or(0.0));
        row.exec();
    }
}

}  // namespace

std::vector<BranchInDb> listBranchesInDb(const db::Database& db) {
    // CheckData is 1 for a branch with at least one row of form kFormId whose value columns sum
    // above zero, else 0. A head (PARENT_ID equal to ID) is left out of the list.
    db::Statement st = db.prepare(
        "SELECT T_INSTITUTION.ID, T_INSTITUTION.PARENT_ID, T_INSTITUTION.NAME, "
        "CASE WHEN T_INSTITUTION.ID IN (SELECT T_INSTITUTION.ID FROM T_INSTITUTION INNER JOIN T_DATA "
        "ON T_INSTITUTION.ID = T_DATA.ID WHERE T_DATA.ID_FORM = ?1 AND " + positiveSum() +
        " GROUP BY T_INSTITUTION.ID) THEN 1 ELSE 0 END AS CheckData "
        "FROM T_INSTITUTION WHERE T_INSTITUTION.PARENT_ID <> T_INSTITUTION.ID ORDER BY T_INSTITUTION.ID");
    st.bind(1, form::kFormId);
    std::vector<BranchInDb> list;
    while (st.step()) list.push_back(BranchInDb{st.getInt(0), st.getInt(1), st.getText(2), st.getInt(3)});
    return list;
}

namespace {

void checkRowsAgainst(const FormShape& shape, const OutputFileTables& file) {
    // Stops at the first offending row: refuse throws, prefixed with the row's description. A file
    // with several bad rows therefore reports only the earliest one in file order.
    for (const auto& r : file.MemTable_DATA_FROM_XML) {
        const auto refuse = [&](const std::string& problem) {
            throw Failure(FailureKind::Exchange, describedRow(r) + " не соответствует форме: " + problem);
        };
        if (const auto problem = shape.rowProblem(r)) refuse(*problem);
        // A figure the branch could not have typed: a sign, a number too
        // long for a cell, one the section's cells do not take.
        for (std::size_t i = 0; i < r.values.size(); ++i) {
            // Only figures the file itself carried (inFile) and that hold a value are checked.
            // Index i is column number i + kFirstValueColumn; index 0 is column 3 if the first
            // value column is 3.
            if (!r.inFile.test(i) || !r.values[i]) continue;
            const int number = static_cast<int>(i) + form::kFirstValueColumn;
            // The figure is rendered with formatValue and checked as that text against the
            // section's mask, so it is judged as if typed into the cell.
            const std::string text = formatValue(*r.values[i]);
            if (const auto entry = entry::checkEntry(text, shape.mask(r.idSection, number), r.idSection);
                !entry.accepted())
                refuse("графа " + form::valueFieldName(number) + ", значение «" + text +
                       "»: " + std::string(entry.message()));
        }
    }
}

OutputFileTables readBranchFileAgainst(const std::filesystem::path& archive, const std::string& password,
                                       const FormShape* shape) {
    // Runs before anything is read from the archive.
    requireArchivePassword(password);
    const std::string entry = documentEntry(archive);
    // The shape is null for the overload without a database. The document read is capped at
    // kMaxBranchDocumentBytes.
    OutputFileTables file = readOutputEntry(archive, entry, password, kMaxBranchDocumentBytes, ReadMode::AnyOutputFile,
                                            shape);
    if (file.federal) throw Failure(FailureKind::Exchange, notBranchFile(archive, "это выходной файл для Центрстат"));
    // A file made in a head institution's database: taken in, it would make
    // a head a branch of another.
    if (file.typeDb && *file.typeDb != 1)
        throw Failure(FailureKind::Exchange,
                      notBranchFile(archive, "он сформирован в базе данных головного учреждения (Type_DB " +
                                                 std::to_string(*file.typeDb) + "), а не филиала"));
    // Any institution in the file that is its own parent marks the file as made in a head's
    // database, even when Type_DB is absent.
    for (const auto& inst : file.MemTable_OU_FROM_XML)
        if (inst.id && inst.parentId && *inst.id == *inst.parentId)
            throw Failure(FailureKind::Exchange,
                          notBranchFile(archive, "учреждение «" + inst.name.value_or("") + "» (ID " +
                                                     std::to_string(*inst.id) +
                                                     ") в нём головное: его ID равен PARENT_ID"));
    // Fields that belong to the federal output file refuse the file as well, in addition to the
    // federal flag checked above.
    for (const auto& inst : file.MemTable_OU_FROM_XML)
        if (inst.nameFull || (inst.hash && !inst.hash->empty()))
            throw Failure(FailureKind::Exchange,
                          notBranchFile(archive, "у учреждения есть поля выходного файла для Центрстат"));
    // Checked after the loops above, which pass trivially on an empty list.
    if (file.MemTable_OU_FROM_XML.empty())
        throw Failure(FailureKind::Exchange, notBranchFile(archive, "в нём нет ни одного учреждения"));
    for (const auto& inst : file.MemTable_OU_FROM_XML) checkTexts(inst);
    // Each institution comes with its data block and each block belongs to
    // an institution of the file: rows of another would be left behind, and
    // the branch added without its figures.
    std::set<int> ids;
    // Institutions without an ID are left out, so any rows naming such an ID are refused below as
    // belonging to no institution.
    for (const auto& inst : file.MemTable_OU_FROM_XML)
        if (inst.id) ids.insert(*inst.id);
    std::set<int> withRows;
    for (const auto& r : file.MemTable_DATA_FROM_XML) {
        if (!ids.contains(r.id))
            throw Failure(FailureKind::Exchange,
                          notBranchFile(archive, "его данные (Sections INSTITUTION_ID=\"" + std::to_string(r.id) +
                                                     "\") относятся к учреждению, которого в файле нет"));
        withRows.insert(r.id);
    }
    for (const auto& inst : file.MemTable_OU_FROM_XML)
        if (inst.id && !withRows.contains(*inst.id))
            throw Failure(FailureKind::Exchange,
                          notBranchFile(archive, "у учреждения «" + inst.name.value_or("") + "» (ID " +
                                                     std::to_string(*inst.id) + ") в нём нет данных"));
    // The key is (ID, ID_VO, section, row, DIC_VAL). A second row with the same five values would
    // be inserted twice, so the first repeat refuses the file.
    std::set<std::tuple<int, int, int, int, int>> keys;
    for (const auto& r : file.MemTable_DATA_FROM_XML)
        if (!keys.emplace(r.id, r.idVo, r.idSection, r.idRow, r.dicVal).second)
            throw Failure(FailureKind::Exchange,
                          notBranchFile(archive, "строка " + std::to_string(r.idRow) + " раздела " +
                                                     std::to_string(r.idSection) + " (VO " + std::to_string(r.idVo) +
                                                     ", DIC_VAL " + std::to_string(r.dicVal) + ") учреждения " +
                                                     std::to_string(r.id) + " записана дважды"));
    return file;
}

}  // namespace

OutputFileTables readBranchFile(const std::filesystem::path& archive, const std::string& password) {
    // No form check here: the shape passed is null.
    return readBranchFileAgainst(archive, password, nullptr);
}

OutputFileTables readBranchFile(const db::Database& db, const std::filesystem::path& archive,
                                const std::string& password) {
    // A file refused is a merge that did not happen: it has its line too.
    try {
        const FormShape shape = FormShape::load(db);
        OutputFileTables file = readBranchFileAgainst(archive, password, &shape);
        try {
            checkRowsAgainst(shape, file);
        } catch (const Failure& e) {
            // Only form mismatches get the "not accepted" wording with the archive's name; other
            // failures pass through unchanged.
            if (e.kind() != FailureKind::Exchange) throw;
            throw e.reworded("Файл " + quotedPath(archive) + " не принят: " + e.what() + ".");
        }
        return file;
    } catch (const std::exception& e) {
        // Any exception, not only a Failure, is logged as a merge error and rethrown as it was. A
        // read that succeeds logs nothing here.
        eventlog::record(eventlog::Event::Merge, archive, std::string("ошибка: ") + e.what());
        throw;
    }
}

void checkBranchRows(const db::Database& db, const OutputFileTables& file) {
    checkRowsAgainst(FormShape::load(db), file);
}

bool hasData(const db::Database& db, int id) {
    // EXISTS stops at the first matching row. Through the join, rows whose ID names no institution
    // never count.
    return db.scalarInt("SELECT EXISTS (SELECT 1 FROM T_DATA INNER JOIN T_INSTITUTION ON T_DATA.ID = T_INSTITUTION.ID "
                        "WHERE T_INSTITUTION.ID = ?1 AND " + positiveSum() + ")",
                        0, id) != 0;
}

// With data, the question asks to replace the target by the file. Without data, it asks to replace
// the target's data by the file's.
std::string replaceQuestion(const std::string& targetName, const std::string& fileName, bool targetHasData) {
    if (targetHasData)
        return "В БД уже есть данные по: " + targetName + "\r\n" + "Заменить его данными: " + fileName + "?";
    return "Заменить в БД данные: " + targetName + "\r\n" + "на данные: " + fileName + "?";
}

std::string addedMessage(const std::string& fileName) { return fileName + " добавлен в БД."; }

std::string replacedMessage(const std::string& fileName) { return fileName + " заменен в БД"; }

namespace {

// The text and row checks run before the transaction opens, so a refused file never takes the
// write lock. The head check and the look-up run inside it.
BranchAdded addOnce(db::Database& db, const OutputFileTables& file, std::size_t index, int headId) {
    const auto& inst = institutionAt(file, index);
    checkTexts(inst);
    checkRows(db, file);
    db::Transaction tx(db);
    requireHead(db, headId);
    // Looked up under the write lock: a branch another copy added a moment
    // ago is found, not added a second time.
    if (auto listed = matchingBranch(db, file, index)) return {std::nullopt, std::move(listed)};
    // The new id is one above the largest id of all institutions, heads included. For example,
    // with ids 1, 2 and 5 the branch gets 6.
    const int id = static_cast<int>(db.scalarInt("SELECT MAX(T_INSTITUTION.ID) AS MAXID FROM T_INSTITUTION", 0)) + 1;
    importInstitution(db, file, inst, id, headId);
    // Only this path commits. The early return for a listed branch ends the transaction with
    // nothing written in it.
    tx.commit();
    return {id, std::nullopt};
}

void replaceOnce(db::Database& db, const OutputFileTables& file, std::size_t index, int targetId, int headId) {
    const auto& inst = institutionAt(file, index);
    checkTexts(inst);
    checkRows(db, file);
    db::Transaction tx(db);
    requireHead(db, headId);
    // targetId must name a branch. An unknown id, or the head itself (its own parent), is refused
    // before anything is deleted.
    const auto parent = db::parentOf(db, targetId);
    if (!parent || *parent == targetId)
        throw Failure(FailureKind::Exchange, "В БД нет филиала с кодом " + std::to_string(targetId) + ".");
    // The branch's rows go with it (cascade); the new ones take the same id.
    db.exec("DELETE FROM T_INSTITUTION WHERE ID = ?1", targetId);
    // Written under targetId rather than a new id, and under headId even if the old branch had
    // another parent.
    importInstitution(db, file, inst, targetId, headId);
    tx.commit();
}

// One line in the log for a merge, whatever its outcome; none when it
// found nothing to do (`done` gives no text).
template <typename Merge, typename Done>
auto logged(const OutputFileTables& file, Done done, Merge merge) {
    // done receives merge's result and returns the log text, where empty means no line. An
    // exception is logged with its text and rethrown, so the caller still sees it.
    try {
        auto result = merge();
        if (const std::string text = done(result); !text.empty())
            eventlog::record(eventlog::Event::Merge, file.source, text);
        return result;
    } catch (const std::exception& e) {
        eventlog::record(eventlog::Event::Merge, file.source, std::string("ошибка: ") + e.what());
        throw;
    }
}

}  // namespace

BranchAdded addBranchFromFile(db::Database& db, const OutputFileTables& file, std::size_t index, int headId) {
    // An add that found the branch already listed returns no id, so done gives empty text and
    // nothing is logged.
    return logged(
        file, [](const BranchAdded& added) { return added.id ? std::string("филиал добавлен") : std::string(); },
        [&] { return addOnce(db, file, index, headId); });
}

void replaceBranchFromFile(db::Database& db, const OutputFileTables& file, std::size_t index, int targetId,
                           int headId) {
    logged(
        file, [&](int) { return "данные филиала " + std::to_string(targetId) + " заменены"; },
        [&] {
            replaceOnce(db, file, index, targetId, headId);
            // replaceOnce returns nothing, so the lambda returns 0 to give logged a result to pass
            // to done, which ignores it.
            return 0;
        });
}

}  // namespace kmt3::exchange
