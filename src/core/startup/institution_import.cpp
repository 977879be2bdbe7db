/*
 * Loads institutions from an XML list into T_INSTITUTION. readList parses the list through
 * parseUntrustedXml and treats each element child of the root as one institution and each of its
 * element children as a column value; every value is converted and checked by convert, and unknown
 * fields, missing IDs and IDs repeated in the list are refused. importInstitutionList inserts the
 * whole list in one transaction and refuses it if any ID is already stored.
 * replaceHeadDetailsFromList instead overwrites the stored head's details with those of the list's
 * single head (ID equal to PARENT_ID), but first checks that the list describes the same
 * institution when figures are stored. Each of the three entry points that write refuses a branch
 * database before reading anything.
 */
#include "core/startup/institution_import.h"

#include "core/db/database_type.h"
#include "core/db/institution_columns.h"
#include "core/db/institutions.h"
#include "core/db/transaction.h"
#include "core/platform/date_text.h"
#include "core/platform/failure.h"
#include "core/platform/paths.h"
#include "core/platform/utf8_text.h"
#include "core/platform/xml_input.h"

#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace kmt3::startup {

namespace fs = std::filesystem;

namespace {

using db::ColumnKind;
using Column = db::InstitutionColumn;
// Values are matched to columns by address throughout, so these references must be the same
// entries that findInstitutionColumn returns.
constexpr const Column& kIdColumn = db::institutionColumn("ID");
constexpr const Column& kNameFullColumn = db::institutionColumn("NAME_FULL");

std::string elementText(xmlNode* node) {
    // This is all the text inside the element, its descendants' included; a null result becomes
    // empty text, and readList then skips the field.
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// The column's conversion reads a number or a date with blanks around it.
std::string_view trimmed(std::string_view text) {
    // For example, "  42\r\n" becomes "42"; text made only of blanks becomes empty, and convert
    // then rejects it.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// One institution element: where it stands, for messages.
struct Place {
    // number is 1-based and counts only the element children of the root.
    int number = 0;
    std::string element;
    long line = 0;
    std::string text() const {
        return "Учреждение № " + std::to_string(number) + " списка (элемент <" + element + ">, строка " +
               std::to_string(line) + ")";
    }
};

struct Value {
    const Column* column;
    std::string text;
    // integer is filled for Integer columns and date (the stored form) for Date columns; text is
    // kept for every kind, for messages and for Text binding.
    std::int64_t integer = 0;
    std::string date;
};

// Checks and converts one value; throws a Failure naming the place, the field
// and the value.
void convert(Value& v, const Place& place) {
    const std::string field = std::string(v.column->name);
    const auto refuse = [&](const std::string& why) {
        throw Failure(FailureKind::Database, place.text() + ": " + why);
    };
    switch (v.column->kind) {
    case ColumnKind::Integer: {
        const std::string_view digits = trimmed(v.text);
        std::int64_t value = 0;
        const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // whole means the trimmed text was consumed to its end. For example, "3000000000" parses
        // whole but exceeds int32 and gets the range message; a 20-digit number overflows int64
        // (result_out_of_range) and gets the same message; "12a", "+5" and blank text get the "not
        // an integer" message.
        const bool whole = !digits.empty() && ptr == digits.data() + digits.size();
        if (ec == std::errc() && whole && value >= std::numeric_limits<std::int32_t>::min() &&
            value <= std::numeric_limits<std::int32_t>::max()) {
            v.integer = value;
            return;
        }
        if (whole || ec == std::errc::result_out_of_range)
            refuse("значение «" + v.text + "» поля " + field +
                   " вне допустимого диапазона целых чисел (от -2147483648 до 2147483647)");
        refuse("значение «" + v.text + "» поля " + field + " не является целым числом");
        return;
    }
    case ColumnKind::Date: {
        // Only the trimmed text is parsed, but the message quotes the value as the list wrote it.
        const auto stored = parseDateText(trimmed(v.text));
        if (!stored) refuse("значение «" + v.text + "» поля " + field + " не является датой (ДД.ММ.ГГГГ)");
        v.date = *stored;
        return;
    }
    case ColumnKind::Text:
        // The limit is counted in characters, not bytes, so Cyrillic text is not held to half the
        // length.
        if (const auto n = characterCount(v.text); n > v.column->maxChars)
            refuse("значение поля " + field + " длиннее допустимого: " + std::to_string(n) + " знаков, а поле " +
                   "вмещает не больше " + std::to_string(v.column->maxChars));
        // One line, as the details window keeps it; the full name is a memo
        // and may run over lines.
        if (const auto c = controlCharacter(v.text, v.column == &kNameFullColumn))
            refuse("значение поля " + field + " содержит " + controlCharacterText(*c) +
                   (v.column == &kNameFullColumn ? "" : "; поле принимает текст в одну строку"));
        return;
    }
}

void insertInstitution(db::Database& db, const std::vector<Value>& values, const Place& place) {
    std::string columns, markers;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            columns += ", ";
            markers += ", ";
        }
        columns += values[i].column->name;  // our own column names only
        markers += "?" + std::to_string(i + 1);
    }
    // For example, values for ID and NAME give "INSERT INTO T_INSTITUTION (ID, NAME) VALUES (?1,
    // ?2)"; columns the list does not carry take the table's defaults.
    db::Statement st = db.prepare("INSERT INTO T_INSTITUTION (" + columns + ") VALUES (" + markers + ")");
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int index = static_cast<int>(i + 1);
        const auto& v = values[i];
        switch (v.column->kind) {
        case ColumnKind::Integer: st.bind(index, v.integer); break;
        case ColumnKind::Text: st.bind(index, v.text); break;
        case ColumnKind::Date: st.bind(index, v.date); break;
        }
    }
    try {
        st.exec();
    } catch (const Failure& e) {
        // The database's message gets the institution's place in front, so the user can find the
        // element that failed.
        throw e.reworded(place.text() + ": " + e.what());
    }
}

// One institution of a list, every value checked for its column.
struct Listed {
    Place place;
    std::vector<Value> values;
    const Value* find(const Column& column) const {
        const auto v = std::find_if(values.begin(), values.end(), [&](const Value& x) { return x.column == &column; });
        return v != values.end() ? &*v : nullptr;
    }
    // This needs an ID value; readList refuses every institution without one, so each Listed it
    // returns has it.
    std::int64_t id() const { return find(kIdColumn)->integer; }
    bool isHead() const {
        const Value* parent = find(db::institutionColumn("PARENT_ID"));
        // An institution without PARENT_ID is never the head.
        return parent != nullptr && parent->integer == id();
    }
    std::string text(std::string_view column) const {
        const Value* v = find(db::institutionColumn(column));
        // Empty both when the column is absent and when the list left it out.
        return v != nullptr ? v->text : std::string();
    }
};

// Every institution of the list, in document order, each with its ID and
// its values checked; throws a Failure naming the place.
std::vector<Listed> readList(const std::string& bytes, const std::string& name) {
    const XmlDocument doc = parseUntrustedXml(bytes, name);
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (root == nullptr) throw Failure(FailureKind::Database, "Файл «" + name + "» не содержит корневого элемента");
    std::vector<Listed> list;
    std::map<std::int64_t, Place> ids;
    int number = 0;
    // Only element children of the root count; text and comments between them are passed over, and
    // the root's own name is not checked.
    for (xmlNode* inst = root->children; inst != nullptr; inst = inst->next) {
        if (inst->type != XML_ELEMENT_NODE) continue;
        const Place place{++number, reinterpret_cast<const char*>(inst->name), xmlGetLineNo(inst)};
        std::vector<Value> values;
        for (xmlNode* field = inst->children; field != nullptr; field = field->next) {
            if (field->type != XML_ELEMENT_NODE) continue;
            const std::string_view fieldName = reinterpret_cast<const char*>(field->name);
            // okogu is skipped before any column lookup, so a list carrying it is not refused.
            if (fieldName == "okogu") continue;
            std::string text = elementText(field);
            // An empty field, such as <OKPO/>, counts as absent: a new row takes the column's
            // default, and the head keeps its stored value.
            if (text.empty()) continue;
            const Column* column = db::findInstitutionColumn(fieldName);
            if (column == nullptr)
                throw Failure(FailureKind::Database,
                              place.text() + ": в таблице T_INSTITUTION нет поля «" + std::string(fieldName) + "»");
            Value value{column, std::move(text), 0, {}};
            // A value is checked before it can replace an earlier one, so even a value that is
            // later overwritten must be valid.
            convert(value, place);
            // A column named twice takes its last value.
            auto same = std::find_if(values.begin(), values.end(), [&](const Value& v) { return v.column == column; });
            if (same != values.end())
                *same = std::move(value);
            else
                values.push_back(std::move(value));
        }
        const auto id = std::find_if(values.begin(), values.end(), [](const Value& v) { return v.column == &kIdColumn; });
        // Because of the empty-field rule above, an empty <ID/> is refused here as a missing ID.
        if (id == values.end())
            throw Failure(FailureKind::Database, place.text() + ": нет кода учреждения (элемента ID или он пуст)");
        // Both places are named, the earlier one kept in ids, so the user finds the two elements
        // sharing the ID.
        if (const auto taken = ids.find(id->integer); taken != ids.end())
            throw Failure(FailureKind::Database, place.text() + ": код ID " + std::to_string(id->integer) +
                                                     " уже указан: " + taken->second.text());
        ids.emplace(id->integer, place);
        list.push_back(Listed{place, std::move(values)});
    }
    return list;
}

// For example, "12-345 67" gives "1234567"; an empty result means the OKPO carries no code.
std::string digitsOf(std::string_view text) {
    std::string digits;
    for (const char c : text)
        if (c >= '0' && c <= '9') digits += c;
    return digits;
}

// The head institution of a list (ID = PARENT_ID): there must be one only.
const Listed& headOf(const std::vector<Listed>& list, const std::string& name) {
    const Listed* head = nullptr;
    for (const auto& inst : list) {
        if (!inst.isHead()) continue;
        // If the list has two heads, both are named and the list is refused; if it has none, the
        // check after the loop refuses it.
        if (head != nullptr)
            throw Failure(FailureKind::Input, "В списке «" + name + "» не одно головное учреждение: " +
                                                  head->place.text() + " и " + inst.place.text() +
                                                  ". Нужен список своего учреждения.");
        head = &inst;
    }
    if (head == nullptr)
        throw Failure(FailureKind::Input, "В списке «" + name +
                                              "» нет головного учреждения (учреждения, у которого PARENT_ID равен ID).");
    return *head;
}

// How an institution is named in the message that refuses a list.
std::string described(const std::string& name, const std::string& okpo) {
    // For example, "Школа" with OKPO "123" gives «Школа» (ОКПО 123); an OKPO without digits adds
    // nothing.
    return "«" + name + "»" + (digitsOf(okpo).empty() ? std::string() : " (ОКПО " + okpo + ")");
}

}  // namespace

void importInstitutionList(db::Database& db, const std::string& bytes, const std::string& name) {
    if (db::databaseType(db) == db::DatabaseType::Branch)
        throw Failure(FailureKind::Database, kBranchTakesNoListMessage);
    // The whole list is read and checked before the transaction opens, so a bad value stops the
    // import before anything is written.
    const std::vector<Listed> list = readList(bytes, name);
    db::Transaction tx(db);
    for (const auto& inst : list) {
        // The ID was checked to fit int32 in convert, so the cast loses nothing; one stored ID
        // anywhere in the list refuses the whole list, since commit is reached only after every
        // insert.
        if (db::institutionExists(db, static_cast<int>(inst.id())))
            throw Failure(FailureKind::Database, inst.place.text() + ": учреждение с кодом ID " +
                                                     std::to_string(inst.id()) + " уже есть в базе данных");
        insertInstitution(db, inst.values, inst.place);
    }
    tx.commit();
}

std::optional<std::string> listHeadName(const fs::path& list) {
    try {
        std::error_code ec;
        // A missing or empty path, an existence check that fails, or any Failure while reading
        // gives nullopt; a head without NAME gives an empty string.
        if (list.empty() || !fs::exists(list, ec)) return std::nullopt;
        const std::string name = toUtf8(list.filename());
        return headOf(readList(readInputFile(list), name), name).text("NAME");
    } catch (const Failure&) {
        return std::nullopt;
    }
}

HeadFromList replaceHeadDetailsFromList(db::Database& db, const fs::path& file, const fs::path& sample) {
    if (db::databaseType(db) == db::DatabaseType::Branch)
        throw Failure(FailureKind::Database, kBranchTakesNoListMessage);
    const std::string name = toUtf8(file.filename());
    const std::vector<Listed> list = readList(readInputFile(file), name);
    const Listed& listed = headOf(list, name);
    const auto headId = db::headInstitution(db);
    // The stored head is required before the transaction opens, so nothing is started for a
    // database without one.
    if (!headId) throw Failure(FailureKind::Database, "В базе данных нет головного учреждения.");

    db::Transaction tx(db);
    std::string oldName, oldOkpo;
    {
        auto st = db.prepare("SELECT NAME, OKPO FROM T_INSTITUTION WHERE ID = ?1");
        st.bind(1, *headId);
        if (st.step()) {
            // NULL fields and a missing row both leave the old name and code empty.
            oldName = st.isNull(0) ? std::string() : st.getText(0);
            oldOkpo = st.isNull(1) ? std::string() : st.getText(1);
        }
    }
    // The figures kept belong to the institution they were typed for: a
    // list of another institution would put its name over them. The code
    // tells institutions apart where both have one, else the name; the
    // sample's name is no institution's.
    const std::string newName = listed.text("NAME"), newOkpo = listed.text("OKPO");
    const bool hasFigures = db.scalarInt("SELECT EXISTS (SELECT 1 FROM T_DATA)", 0) != 0;
    const bool bothCoded = !digitsOf(oldOkpo).empty() && !digitsOf(newOkpo).empty();
    // For example, stored OKPO "12345678" and list OKPO "12345678" count as the same institution
    // whatever the names; "87654321" counts as another one even with an equal name. Without both
    // codes, the names decide, or a stored name equal to the sample list's head name when the
    // stored OKPO has no code. An unreadable sample gives nullopt, which matches no name.
    const bool same = bothCoded ? digitsOf(oldOkpo) == digitsOf(newOkpo)
                                : oldName == newName || (digitsOf(oldOkpo).empty() &&
                                                         listHeadName(sample) == std::optional<std::string>(oldName));
    // With no stored figures, any list's head is accepted.
    if (hasFigures && !same)
        throw Failure(FailureKind::Input,
                      "Список «" + name + "» описывает другое учреждение: " + described(newName, newOkpo) +
                          ", а в базе данных хранятся цифры учреждения " + described(oldName, oldOkpo) +
                          ". Список не загружен: загрузите список своего учреждения." +
                          (bothCoded ? " Если код ОКПО в реквизитах введён с ошибкой, исправьте его в окне "
                                       "«Реквизиты» и загрузите список снова."
                                     : ""));

    // The head keeps its ID (its figures and branches hang on it); every
    // detail the list carries replaces the stored one, the others stay.
    std::string assignments;
    std::vector<const Value*> values;
    for (const auto& v : listed.values) {
        if (v.column == &kIdColumn || v.column->name == "PARENT_ID") continue;
        if (!values.empty()) assignments += ", ";
        values.push_back(&v);
        // For example, NAME and OKPO give "NAME = ?1, OKPO = ?2" and then "WHERE ID = ?3".
        assignments += std::string(v.column->name) + " = ?" + std::to_string(values.size());  // our own names only
    }
    // A head carrying only ID and PARENT_ID updates nothing, yet the call still commits and
    // reports success.
    if (!values.empty()) {
        db::Statement st = db.prepare("UPDATE T_INSTITUTION SET " + assignments + " WHERE ID = ?" +
                                      std::to_string(values.size() + 1));
        for (std::size_t i = 0; i < values.size(); ++i) {
            const int index = static_cast<int>(i + 1);
            switch (values[i]->column->kind) {
            case ColumnKind::Integer: st.bind(index, values[i]->integer); break;
            case ColumnKind::Text: st.bind(index, values[i]->text); break;
            case ColumnKind::Date: st.bind(index, values[i]->date); break;
            }
        }
        // The head's ID takes the last marker, after every assignment.
        st.bind(static_cast<int>(values.size() + 1), *headId);
        try {
            st.exec();
        } catch (const Failure& e) {
            throw e.reworded(listed.place.text() + ": " + e.what());
        }
    }
    tx.commit();
    // A list without NAME leaves the stored name in place, so the old name is reported as the new
    // one.
    return HeadFromList{*headId, oldName, newName.empty() ? oldName : newName};
}

std::string headFromListMessage(const HeadFromList& done, const fs::path& file) {
    // Lines break with \r\n, and the old name is shown only when it changed.
    return "Реквизиты головного учреждения загружены из списка " + quotedPath(file) + ".\r\nНаименование: «" +
           done.newName + "»" + (done.oldName != done.newName ? " (было «" + done.oldName + "»)" : std::string()) +
           ".\r\nВсе введённые цифры сохранены.";
}

bool importInstitutionFromXml(db::Database& db, const fs::path& file) {
    if (db::databaseType(db) == db::DatabaseType::Branch)
        throw Failure(FailureKind::Database, kBranchTakesNoListMessage);
    // A branch is refused even when the file is missing; a missing file, or a failing existence
    // check, returns false and imports nothing.
    std::error_code ec;
    if (!fs::exists(file, ec)) return false;
    importInstitutionList(db, readInputFile(file), toUtf8(file.filename()));
    return true;
}

}  // namespace kmt3::startup
