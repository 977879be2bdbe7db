/*
 * Describes the eleven editable institution fields and reads, validates and writes them in
 * T_INSTITUTION. kFields gives each Field, at its enum position, a column, caption, kind, length
 * limit and optional digit filter; info() indexes it directly, so kFields must stay in the order
 * of Field. checkValue turns input into the stored form or throws a Failure naming the field.
 * saveDetails checks every value before opening its transaction, then updates one column per
 * statement.
 */
#include "core/details/institution_details.h"

#include "core/db/institution_columns.h"
#include "core/db/transaction.h"
#include "core/platform/date_text.h"
#include "core/platform/failure.h"
#include "core/platform/utf8_text.h"

#include <algorithm>
#include <charconv>

namespace kmt3::details {

namespace {

// The telephone fields take these besides digits; OKPO takes only a blank.
constexpr std::string_view kTelephoneSigns = " ()-+";

// A field over its column of T_INSTITUTION, which says how long it may be.
constexpr FieldInfo field(Field f, std::string_view column, std::string_view caption, Kind kind,
                          std::optional<std::string_view> digitsAnd = std::nullopt) {
    // The limit comes from the column name inside a constexpr function, so kFields can stay a
    // constexpr table.
    return {f, column, caption, kind, db::maxCharsOf(column), digitsAnd};
}

constexpr std::array<FieldInfo, kFieldCount> kFields = {{
    field(Field::Name, "NAME", "Наименование образовательного учреждения", Kind::Text),
    field(Field::Post, "POST", "Почтовый адрес", Kind::Text),
    field(Field::Okpo, "OKPO", "Код отчитывающейся организации по ОКПО", Kind::Text, " "),
    field(Field::LeaderFio, "Leader_Fio", "Руководитель организации", Kind::Text),
    field(Field::LeaderTel, "Leader_Tel", "Номер контактного телефона руководителя  организации", Kind::Text,
          kTelephoneSigns),
    field(Field::Data, "Data", "Дата составления документа", Kind::Date),
    field(Field::Ter, "TER", "Субъект РФ", Kind::Region),
    field(Field::ResponsiblePosition, "Responsible_Position", "Должность", Kind::Text),
    field(Field::ResponsibleFio, "Responsible_Fio", "Ф.И.О.", Kind::Text),
    field(Field::ResponsibleTel, "Responsible_Tel", "Номер контактного телефона", Kind::Text, kTelephoneSigns),
    field(Field::TypeOu, "TYPE_OU", "Тип учреждения", Kind::InstitutionType),
}};

// The caption as a message names it: the two blanks some captions have
// inside are the window's, not the message's.
std::string named(const FieldInfo& f) {
    std::string caption(f.caption);
    // Each pass drops one blank of a double-blank run until none remain, so "руководителя
    // организации" ends single-spaced.
    for (std::size_t at; (at = caption.find("  ")) != std::string::npos;) caption.erase(at, 1);
    return "«" + caption + "»";
}

// Decodes UTF-8 one character at a time; invalid bytes come out as they are.
template <typename F>
void forEachCharacter(std::string_view s, F&& f) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Sequence length from the lead byte: 0xxxxxxx gives 1, 110xxxxx 2, 1110xxxx 3, 11110xxx
        // 4; a stray continuation or other byte counts as a character of its own.
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        // Continuation bytes are taken without checking their top bits; a sequence cut off at the
        // end stops there, and i then passes s.size(), ending the loop.
        for (std::size_t k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        f(cp);
        i += n;
    }
}

// True when the query returns at least one row for the value bound to ?1.
bool exists(const db::Database& db, std::string_view sql, const std::string& value) {
    db::Statement st = db.prepare(sql);
    st.bind(1, value);
    return st.step();
}

}  // namespace

const std::array<FieldInfo, kFieldCount>& fields() { return kFields; }

// Relies on each FieldInfo sitting at the index of its enum value.
const FieldInfo& info(Field field) { return kFields[static_cast<std::size_t>(field)]; }

std::optional<Field> fieldOfColumn(std::string_view column) {
    for (const auto& f : kFields)
        if (equalsNoCase(f.column, column)) return f.field;
    return std::nullopt;
}

bool keyAllowed(Field field, char32_t key) {
    const auto& allowed = info(field).digitsAnd;
    // A field without a filter takes every key.
    if (!allowed || key == U'\b') return true;
    if (key >= U'0' && key <= U'9') return true;
    // Only ASCII characters can be in the list, so any non-ASCII key is refused; for OKPO, '5' and
    // ' ' pass but '-' does not.
    return key < 0x80 && allowed->find(static_cast<char>(key)) != std::string_view::npos;
}

bool isBlank(std::string_view text) {
    // Every byte up to 0x20 counts as blank, tabs and line breaks included; UTF-8 bytes above 0x7F
    // do not.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c <= ' '; });
}

InstitutionDetails readDetails(const db::Database& db, int id) {
    std::string sql = "SELECT ID, PARENT_ID";
    for (const auto& f : kFields) sql += ", " + std::string(f.column);
    sql += " FROM T_INSTITUTION WHERE ID = ?1";
    db::Statement st = db.prepare(sql);
    st.bind(1, id);
    if (!st.step()) throw Failure(FailureKind::Details, "Нет учреждения с кодом " + std::to_string(id) + ".");
    InstitutionDetails d;
    d.id = st.getInt(0);
    if (!st.isNull(1)) d.parentId = st.getInt(1);
    // Field values start at column 2, after ID and PARENT_ID, in the order the loop above built
    // the select list.
    for (std::size_t i = 0; i < kFieldCount; ++i) d.values[i] = st.getOptionalText(static_cast<int>(i) + 2);
    return d;
}

std::optional<std::string> checkValue(const db::Database& db, Field field, const std::optional<std::string>& value) {
    const FieldInfo& f = info(field);
    // The name alone must be present: a missing or blank name throws, where any other field would
    // store NULL.
    if (field == Field::Name && (!value || isBlank(*value))) throw Failure(FailureKind::Details, kNameEmptyMessage);
    // Absent or empty text stores NULL; a text of blanks only is not empty and goes on to the
    // checks.
    if (!value || value->empty()) return std::nullopt;
    const std::string& text = *value;
    // A field of the details is one line, as the window's editor keeps it:
    // a line break or an escape sequence would change how every list,
    // printed form and terminal shows the institution.
    if (const auto c = controlCharacter(text))
        throw Failure(FailureKind::Details, "Поле " + named(f) + " содержит " + controlCharacterText(*c) +
                                                "; поле принимает текст в одну строку.");
    if (f.maxLength > 0) {
        // Counted in characters, not bytes, since each Cyrillic letter takes two bytes in UTF-8.
        const std::size_t length = characterCount(text);
        if (length > f.maxLength)
            throw Failure(FailureKind::Details, "Поле " + named(f) + " вмещает не более " +
                                                    std::to_string(f.maxLength) + " символов, а введено " +
                                                    std::to_string(length) + ".");
    }
    if (f.digitsAnd) {
        bool ok = true;
        // Backspace passes keyAllowed as a key but is refused inside stored text.
        forEachCharacter(text, [&](char32_t c) { ok = ok && c != U'\b' && keyAllowed(field, c); });
        if (!ok)
            throw Failure(FailureKind::Details,
                          "Поле " + named(f) + " принимает только " +
                              (field == Field::Okpo ? "цифры и пробел." : "цифры, пробел, «+», скобки и дефис."));
    }
    switch (f.kind) {
    case Kind::Text: return text;
    case Kind::Date: {
        auto stored = parseDateText(text);
        if (!stored)
            throw Failure(FailureKind::Details,
                          "Поле " + named(f) + ": «" + text + "» не дата (ожидается дд.мм.гггг).");
        // Hands back the stored form parseDateText produced, not the text as typed.
        return stored;
    }
    case Kind::Region:
        if (!exists(db, "SELECT 1 FROM T_REGION WHERE TER = ?1", text))
            throw Failure(FailureKind::Details,
                          "Поле " + named(f) + ": в справочнике нет субъекта РФ с кодом «" + text + "».");
        return text;
    case Kind::InstitutionType: {
        int id = 0;
        // The whole text must parse: "12a" or " 12" fails, while "007" parses to 7 and is stored
        // as "7".
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
        if (ec != std::errc() || end != text.data() + text.size() ||
            !exists(db, "SELECT 1 FROM T_TITUL_TYPE WHERE ID = CAST(?1 AS INTEGER)", text))
            throw Failure(FailureKind::Details,
                          "Поле " + named(f) + ": в справочнике нет типа учреждения с кодом «" + text + "».");
        return std::to_string(id);
    }
    }
    return text;
}

void saveDetails(db::Database& db, int id, const std::vector<std::pair<Field, std::optional<std::string>>>& values) {
    std::vector<std::pair<Field, std::optional<std::string>>> checked;
    // Every value is checked before the transaction opens, so one bad value throws with nothing
    // written.
    for (const auto& [field, value] : values) checked.emplace_back(field, checkValue(db, field, value));
    db::Transaction tx(db);
    if (db.scalarInt("SELECT count(*) FROM T_INSTITUTION WHERE ID = ?1", 0, id) == 0)
        throw Failure(FailureKind::Details, "Нет учреждения с кодом " + std::to_string(id) + ".");
    for (const auto& [field, value] : checked) {
        const FieldInfo& f = info(field);
        // The column name comes from kFields, never from caller text.
        const std::string sql = "UPDATE T_INSTITUTION SET " + std::string(f.column) + " = " +
                                (f.kind == Kind::InstitutionType ? "CAST(?1 AS INTEGER)" : "?1") + " WHERE ID = ?2";
        db::Statement st = db.prepare(sql);
        if (value)
            st.bind(1, *value);
        else
            st.bind(1, nullptr);
        st.bind(2, id);
        st.exec();
    }
    tx.commit();
}

}  // namespace kmt3::details
