/*
 * Compares an institution's figures in an output archive with those now in the database, and finds
 * the output archive written last in the default folders. compareWithOutputArchive streams the
 * archive's document through a handler that keeps only that institution's rows, read against the
 * form's shape, in a map keyed by form of study, section, row and DIC_VAL. It then fills the other
 * side of the same map from T_DATA and compares each value column as formatted text.
 * lastOutputArchive reads each ".zip" file's document date, passes over archives that fail with an
 * exchange failure, and picks the newest one or reports a tie. The message functions build what
 * the caller shows for each outcome.
 */
#include "core/exchange/file_changes.h"

#include "core/exchange/archive.h"
#include "core/exchange/form_shape.h"
#include "core/exchange/output_reader.h"
#include "core/form/fields.h"
#include "core/platform/date_text.h"
#include "core/platform/failure.h"
#include "core/platform/number_text.h"
#include "core/platform/paths.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <tuple>

namespace kmt3::exchange {

namespace {

using RowKey = std::tuple<int, int, int, int>;  // ID_VO, ID_SECTION, ID_ROW, DIC_VAL

// One row key's two sides; a side left empty means that side has no such row at all.
struct BothSides {
    std::optional<form::RowValues> inFile;
    std::optional<form::RowValues> now;
};

// A value as the form writes it; what a side does not have is 0.
std::string written(const std::optional<form::RowValues>& row, std::size_t column) {
    // Comparing formatted text rather than doubles means two figures that print alike are equal,
    // and a missing row or value prints as a stored 0 does.
    return formatValue(row && (*row)[column] ? *(*row)[column] : 0.0);
}

std::optional<double> valueOf(const std::optional<form::RowValues>& row, std::size_t column) {
    // Unlike written, this keeps the absence, so a CellChange can tell "no value" from 0.
    return row ? (*row)[column] : std::nullopt;
}

}  // namespace

FileChanges compareWithOutputArchive(const db::Database& db, int institutionId, const std::filesystem::path& archive,
                                     const std::string& password, int formId) {
    requireArchivePassword(password);
    FileChanges out;
    // The tuple key keeps the map ordered by form of study, section, row and DIC_VAL, so the
    // changes come out in the order FileChanges promises.
    std::map<RowKey, BothSides> rows;

    const std::string entry = outputEntryName(archive);
    OutputDocumentHandler handler;
    // Only the institution's presence is recorded; its details are not compared.
    handler.institution = [&](InstitutionFromXml&& i) {
        if (i.id == institutionId) out.institutionInFile = true;
    };
    handler.sections = [&](int id, std::vector<DataFromXml>&& block, const std::string& where) {
        // Blocks of other institutions are dropped without being stored, so memory holds one
        // institution's rows.
        if (id != institutionId) return;
        for (auto& r : block) {
            // operator[] creates the key's entry when the file names it first.
            auto& side = rows[{r.idVo, r.idSection, r.idRow, r.dicVal}].inFile;
            // The file would say two things of one cell.
            if (side)
                throw Failure(FailureKind::Exchange, "В файле " + entry + " строка " + std::to_string(r.idRow) +
                                                         " раздела " + std::to_string(r.idSection) + " учреждения " +
                                                         std::to_string(id) + " записана дважды (" + where + ").");
            side = r.values;
        }
    };
    // Read against the form: what the file holds of the institution is at
    // most what the form has room for.
    const FormShape shape = FormShape::load(db);
    readOutputStream(archiveEntryBytes(archive, entry, password, kMaxDocumentBytes), ReadMode::AnyOutputFile, entry,
                     handler, &shape);

    // The value columns follow the four key columns, hence getOptionalDouble(4 + c) below.
    db::Statement st = db.prepare("SELECT ID_VO, ID_SECTION, ID_ROW, DIC_VAL, " + form::valueFieldList() +
                                  " FROM T_DATA WHERE ID = ?1 AND ID_FORM = ?2");
    st.bindAll(institutionId, formId);
    while (st.step()) {
        form::RowValues values;
        for (std::size_t c = 0; c < values.size(); ++c) values[c] = st.getOptionalDouble(4 + static_cast<int>(c));
        // A database row the file lacks gets only its now side; its inFile stays empty.
        rows[{st.getInt(0), st.getInt(1), st.getInt(2), st.getInt(3)}].now = values;
    }

    // Example: the file holds 5 where the database has NULL, so "5" differs from the "0" written
    // for the database, and a change with inFile 5 and now none is kept; an empty file value
    // against a stored 0 gives no change.
    for (const auto& [key, sides] : rows) {
        for (std::size_t c = 0; c < static_cast<std::size_t>(form::kValueColumnCount); ++c) {
            if (written(sides.inFile, c) == written(sides.now, c)) continue;
            const auto& [vo, section, row, dicVal] = key;
            // The index c becomes the column's number by adding kFirstValueColumn.
            out.changes.push_back({vo, section, row, dicVal, form::kFirstValueColumn + static_cast<int>(c),
                                   valueOf(sides.inFile, c), valueOf(sides.now, c)});
        }
    }
    return out;
}

LastOutputArchive lastOutputArchive(const ProgramFolder& folder, const std::string& password) {
    struct Found {
        std::string time;  // stored form: its order is the order of time
        std::string written;
        std::filesystem::path archive;
    };
    std::vector<Found> found;
    for (const auto& dir : {folder.outputDataFolder(), folder.submitDataFolder(), folder.sendDataFolder()}) {
        std::error_code ec;
        // The error_code overloads mean a missing or unreadable folder ends its own loop instead
        // of throwing, and the other folders are still searched.
        for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code fileEc;
            if (!it->is_regular_file(fileEc) || fileEc) continue;
            std::string extension = toUtf8(it->path().extension());
            // Lower-casing lets ".ZIP" match as well.
            for (char& ch : extension) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if (extension != ".zip") continue;
            try {
                const auto info = readOutputInfo(it->path(), password);
                // An archive whose document has no date, or a date that does not parse, is passed
                // over.
                const auto time = info.date ? parseDateText(*info.date) : std::nullopt;
                if (time) found.push_back({*time, *info.date, it->path()});
            } catch (const Failure& e) {
                // Not an output archive, or not one of this password.
                if (e.kind() != FailureKind::Exchange) throw;
            }
        }
    }
    LastOutputArchive last;
    // With nothing found, archive stays empty and written and sameTime stay empty.
    if (found.empty()) return last;
    // Compares the stored time text, whose order is the order of time.
    const auto newest = std::max_element(found.begin(), found.end(),
                                         [](const Found& a, const Found& b) { return a.time < b.time; });
    // written is set even for a tie, so the message can name the shared time.
    last.written = newest->written;
    for (const auto& f : found)
        if (f.time == newest->time) last.sameTime.push_back(f.archive);
    // Example: of three archives, two share the newest time, so archive stays empty and sameTime
    // keeps both; a single match is taken and sameTime is emptied, so it only ever holds two or
    // more.
    if (last.sameTime.size() == 1) {
        last.archive = newest->archive;
        last.sameTime.clear();
    }
    std::sort(last.sameTime.begin(), last.sameTime.end());
    return last;
}

Message unchangedMessage(const std::filesystem::path& archive) {
    return {"Данные выбранного образовательного учреждения не изменились после формирования файла\r\n" +
                toUtf8(archive) + ".",
            "Сообщение", MessageIcon::Information};
}

Message notInFileMessage(const std::filesystem::path& archive) {
    return {"В файле " + quotedPath(archive) + "\r\nнет данных выбранного образовательного учреждения.", "Сообщение",
            MessageIcon::Warning};
}

Message sameTimeArchivesMessage(const LastOutputArchive& found) {
    std::string names;
    for (const auto& a : found.sameTime) names += "\r\n" + toUtf8(a);
    return {"Выходные файлы сформированы в одно время (" + found.written + "):" + names +
                "\r\nУкажите файл для сравнения.",
            "Сообщение", MessageIcon::Information};
}

Message noOutputArchiveMessage() {
    return {"В папках Outputdata, SubmitData и SendData нет выходных файлов.\r\nУкажите файл для сравнения.",
            "Сообщение", MessageIcon::Information};
}

}  // namespace kmt3::exchange
