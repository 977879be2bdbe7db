#include "core/exchange/output_document.h"

#include "core/exchange/digest.h"
#include "core/exchange/xml_writer.h"
#include "core/form/fields.h"
#include "core/platform/date_text.h"
#include "core/platform/failure.h"
#include "core/platform/number_text.h"

#include <libxml/chvalid.h>
#include <libxml/xmlstring.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <vector>

namespace kmt3::exchange {

namespace {

// The columns of an `Institution`, in the order of each file.
constexpr std::string_view kFederalInstitutionColumns =
    "ID, PARENT_ID, NAME, NAME_FULL, OKPO, TER, OKIN, POST, Leader_Fio, Leader_Tel, Responsible_Position, "
    "Responsible_Fio, Responsible_Tel, Data, TYPE_OU";
constexpr std::string_view kHeadInstitutionColumns =
    "ID, PARENT_ID, NAME, OKPO, TER, OKIN, POST, Leader_Fio, Leader_Tel, Data, Responsible_Position, "
    "Responsible_Fio, Responsible_Tel, TYPE_OU";

// An institution is written when one of its rows has a value: its sum of
// value columns, in the database's own arithmetic (a NULL leaves a row out),
// is greater than 0. The file for the head institution stops at GR27.
constexpr std::string_view kSumTo27 =
    "(d.GR3+d.GR4+d.GR5+d.GR6+d.GR7+d.GR8+d.GR9+d.GR10+d.GR11+d.GR12+d.GR13+d.GR14+d.GR15+d.GR16+d.GR17+d.GR18"
    "+d.GR19+d.GR20+d.GR21+d.GR22+d.GR23+d.GR24+d.GR25+d.GR26+d.GR27";

std::string institutionsWithDataSql(OutputKind kind) {
    return "SELECT i.ID FROM T_INSTITUTION i WHERE EXISTS (SELECT 1 FROM T_DATA d WHERE d.ID = i.ID AND "
           "d.ID_FORM = ?1 AND " +
           std::string(kSumTo27) + (kind == OutputKind::Federal ? "+d.GR28" : "") + ") > 0) ORDER BY i.ID";
}

std::string institutionSql(OutputKind kind) {
    return "SELECT " +
           std::string(kind == OutputKind::Federal ? kFederalInstitutionColumns : kHeadInstitutionColumns) +
           " FROM T_INSTITUTION WHERE ID = ?1";
}

std::string headDetailsSql() {
    return "SELECT " + std::string(kFederalInstitutionColumns) +
           " FROM T_INSTITUTION WHERE ID = PARENT_ID ORDER BY ID LIMIT 1";
}

constexpr const char* kSectionsSql = "SELECT ID_SECTION FROM T_SECTION WHERE ID_FORM = ?1 ORDER BY ID_SECTION";
constexpr const char* kColumnsSql =
    "SELECT ID_SECTION, ID_COLUMN_NUM, Field FROM T_Form_Col WHERE ID_FORM = ?1 AND ID_Type_Col = 2 "
    "ORDER BY ID_SECTION, ID_COLUMN_NUM";
constexpr const char* kRowsSql =
    "SELECT ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3, GR4, GR5, GR6, GR7, GR8, GR9, GR10, GR11, GR12, GR13, GR14, "
    "GR15, GR16, GR17, GR18, GR19, GR20, GR21, GR22, GR23, GR24, GR25, GR26, GR27, GR28 "
    "FROM T_DATA WHERE ID = ?1 AND ID_FORM = ?2 ORDER BY ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL";

// The four parts of the federal file's name, in order: the head's OKPO, the
// form's OKUD, the date, the form's year.
constexpr const char* kBaseNameSql =
    "SELECT 1 AS N, (SELECT OKPO FROM T_INSTITUTION WHERE ID = ?1) AS V "
    "UNION ALL SELECT 2, (SELECT OKUD FROM T_Forms WHERE ID = ?2) "
    "UNION ALL SELECT 3, ?3 "
    "UNION ALL SELECT 4, (SELECT YEAR FROM T_Forms WHERE ID = ?2) "
    "ORDER BY N";

constexpr const char* kHeadFileBaseName = "dbkmt3f";
// The stored value as it is: 1 marks a branch's database.
constexpr const char* kTypeDbSql = "SELECT TYPE_DB FROM T_TYPE_DB";

// Text for the document: characters XML cannot carry (controls, a broken
// UTF-8 sequence) become U+FFFD; the writer turns characters windows-1251
// has no place for into character references.
std::string xmlText(std::string_view text) {
    bool plain = true;
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80) plain = false;
    if (plain) return std::string(text);
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t left = text.size();
    while (left > 0) {
        int len = static_cast<int>(std::min<std::size_t>(left, 4));
        const int c = xmlGetUTF8Char(p, &len);
        if (c < 0 || !xmlIsCharQ(c)) {
            out += "\xEF\xBF\xBD";
            len = c < 0 ? 1 : len;
        } else {
            out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(len));
        }
        p += len;
        left -= static_cast<std::size_t>(len);
    }
    return out;
}

// One `Institution` from the current row of an institution statement: one
// element per column, named as the column; the date in the Russian format.
void writeInstitution(XmlWriter& out, const db::Statement& st) {
    out.start("Institution");
    for (int c = 0; c < st.columnCount(); ++c) {
        const std::string name = st.columnName(c);
        if (st.isNull(c)) {
            out.element(name.c_str(), {});
        } else {
            const std::string value = st.getText(c);
            out.element(name.c_str(), name == "Data" ? formatDateRu(value) : xmlText(value));
        }
    }
}

struct DataRow {
    int vo = 0;
    int section = 0;
    int row = 0;
    int dicVal = 0;
    form::RowValues values;
};

struct SectionColumns {
    int section = 0;
    std::vector<std::pair<std::string, int>> columns;  // Field, value column number
};

std::vector<SectionColumns> loadSections(const db::Database& db, int formId) {
    std::vector<SectionColumns> sections;
    std::map<int, std::size_t> at;
    {
        auto st = db.prepare(kSectionsSql);
        st.bind(1, formId);
        while (st.step()) {
            at[st.getInt(0)] = sections.size();
            sections.push_back({st.getInt(0), {}});
        }
    }
    auto st = db.prepare(kColumnsSql);
    st.bind(1, formId);
    while (st.step()) {
        const auto it = at.find(st.getInt(0));
        if (it == at.end()) continue;
        const std::string field = st.getText(2);
        const int column = form::valueColumnNumber(field);
        if (column < 0)
            throw Failure(FailureKind::Exchange, "Графа «" + field + "» раздела " + std::to_string(st.getInt(0)) +
                                                     " в описании формы не является графой данных.");
        sections[it->second].columns.emplace_back(field, column);
    }
    return sections;
}

// An institution's rows in the order of its digest: form of study,
// section, row, DIC_VAL.
std::vector<DataRow> readRows(db::Statement& rows, int institutionId, int formId) {
    std::vector<DataRow> read;
    rows.reset();
    rows.bindAll(institutionId, formId);
    while (rows.step()) {
        DataRow r{rows.getInt(0), rows.getInt(1), rows.getInt(2), rows.getInt(3), {}};
        for (std::size_t i = 0; i < r.values.size(); ++i) r.values[i] = rows.getOptionalDouble(static_cast<int>(4 + i));
        read.push_back(r);
    }
    return read;
}

// The institution's digest, from the rows the file carries: what getHash
// reads from the database.
std::string digestOf(const std::vector<DataRow>& rows) {
    std::string text;
    for (const DataRow& r : rows)
        appendCountedDigestRow(text, r.vo, r.section, r.values);
    return md5(text);
}

void writeSections(XmlWriter& out, const std::vector<DataRow>& rows, const std::vector<SectionColumns>& sections,
                   int institutionId) {
    std::map<int, std::vector<const DataRow*>> bySection;  // in the order read: form of study, row, DIC_VAL
    for (const DataRow& r : rows) bySection[r.section].push_back(&r);
    out.start("Sections");
    out.attribute("INSTITUTION_ID", std::to_string(institutionId));
    for (const SectionColumns& s : sections) {
        out.start("Section");
        out.attribute("ID", std::to_string(s.section));
        if (const auto it = bySection.find(s.section); it != bySection.end()) {
            for (const DataRow* row : it->second) {
                const DataRow& r = *row;
                out.start("Row");
                out.attribute("ID", std::to_string(r.row));
                out.attribute("VO", std::to_string(r.vo));
                out.attribute("DIC_VAL", std::to_string(r.dicVal));
                for (const auto& [field, column] : s.columns) {
                    std::string value;
                    if (const auto& v = r.values[static_cast<std::size_t>(column - form::kFirstValueColumn)]) {
                        // A stored value that is no number never leaves as text.
                        if (!std::isfinite(*v))
                            throw Failure(FailureKind::Exchange,
                                          "В данных учреждения " + std::to_string(institutionId) + " (раздел " +
                                              std::to_string(s.section) + ", строка " + std::to_string(r.row) + ", " +
                                              field +
                                              ") хранится значение, которое не является числом. "
                                              "Исправьте его на странице раздела и сформируйте файл снова.");
                        value = formatValue(*v);
                    }
                    out.element("Column", "Field", field, value);
                }
                out.end();
            }
        }
        out.end();
    }
    out.end();
}

// Characters no file name may hold, on any system the file travels to.
void checkFileName(const std::string& name) {
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
            throw Failure(FailureKind::Exchange,
                          "Имя выходного файла «" + name +
                              "» содержит недопустимые символы: проверьте код ОКПО головного учреждения.");
    if (name == "." || name == "..")
        throw Failure(FailureKind::Exchange, "Недопустимое имя выходного файла «" + name + "».");
}

}  // namespace

std::string outputBaseName(const db::Database& db, const DocumentOptions& options) {
    if (options.kind == OutputKind::Head) return kHeadFileBaseName;
    const std::string now = options.now.empty() ? localDateTimeNow() : options.now;
    const std::string date = now.substr(0, 4) + now.substr(5, 2) + now.substr(8, 2);
    auto st = db.prepare(kBaseNameSql);
    st.bindAll(options.headInstitutionId, options.formId, date);
    std::string name;
    while (st.step()) name += "_" + (st.isNull(1) ? std::string() : st.getText(1));
    name.erase(0, 1);
    checkFileName(name);
    return name;
}

namespace {

std::size_t limitOf(const DocumentOptions& options) {
    if (options.maxBytes != 0) return options.maxBytes;
    return options.kind == OutputKind::Head ? kMaxBranchDocumentBytes : kMaxDocumentBytes;
}

std::string tooLargeMessage(const DocumentOptions& options) {
    const std::string limit = std::to_string(limitOf(options) / (1024 * 1024)) + " МБ";
    return options.kind == OutputKind::Head
               ? "Файл для головного учреждения получается больше " + limit +
                     ": головное учреждение не сможет его принять. Файл не сформирован."
               : "Выходной файл получается больше " + limit + ": такой файл не прочитать. Файл не сформирован.";
}

}  // namespace

OutputDocument buildOutputDocument(const db::Database& db, const DocumentOptions& input) {
    DocumentOptions options = input;
    if (options.now.empty()) options.now = localDateTimeNow();
    const bool federal = options.kind == OutputKind::Federal;

    OutputDocument document;
    document.baseName = outputBaseName(db, options);

    std::vector<int> institutions;
    {
        auto st = db.prepare(institutionsWithDataSql(options.kind));
        st.bind(1, options.formId);
        while (st.step()) institutions.push_back(st.getInt(0));
    }

    // Each institution's rows are read once: its Data is written aside while
    // its digest, which the Institutions before it carry, is taken.
    const std::size_t limit = limitOf(options);
    XmlWriter data = XmlWriter::fragment(limit, tooLargeMessage(options), 2);
    std::map<int, std::string> digests;
    {
        const auto sections = loadSections(db, options.formId);
        auto rows = db.prepare(kRowsSql);
        for (const int id : institutions) {
            const std::vector<DataRow> read = readRows(rows, id, options.formId);
            if (federal) digests[id] = digestOf(read);
            writeSections(data, read, sections, id);
            // Institutions are alike: room for all of them, by the first, and
            // for the part before them; never more than the document's limit.
            if (id == institutions.front()) data.reserve(2 * data.size() * (institutions.size() + 1));
        }
    }
    std::string dataBytes = data.finish();

    XmlWriter out(limit, tooLargeMessage(options));
    out.start("Report");
    out.start("Service");
    out.element("ReportName", document.baseName);
    out.element("CodeTemplate", std::string(kCodeTemplate));
    out.element("VersionTemplate", "1.0");
    out.element("Type_DB", std::to_string(db.scalarInt(kTypeDbSql, 0)));
    out.element("Date", formatDateRu(options.now));
    out.end();

    out.start("Institutions");
    if (federal && options.headWithoutData) {
        auto st = db.prepare(headDetailsSql());
        if (st.step()) {
            writeInstitution(out, st);
            out.element("Hash", {});
            out.end();
        }
    }
    {
        auto st = db.prepare(institutionSql(options.kind));
        for (const int id : institutions) {
            st.reset();
            st.bind(1, id);
            if (!st.step()) continue;  // cannot happen: the list comes from T_INSTITUTION
            writeInstitution(out, st);
            if (federal) out.element("Hash", digests.at(id));
            out.end();
        }
    }
    out.end();

    if (federal) out.element("List_Filials", {});

    out.start("Data");
    document.bytes = out.finishWith(std::move(dataBytes));
    return document;
}

}  // namespace kmt3::exchange
