#pragma once

#include "core/db/database.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kmt3::details {

// The details of an institution edited in "Реквизиты", in the window's order.
enum class Field {
    Name,
    Post,
    Okpo,
    LeaderFio,
    LeaderTel,
    Data,
    Ter,
    ResponsiblePosition,
    ResponsibleFio,
    ResponsibleTel,
    TypeOu,
};
inline constexpr std::size_t kFieldCount = 11;

enum class Kind { Text, Date, Region, InstitutionType };

struct FieldInfo {
    Field field;
    std::string_view column;   // of T_INSTITUTION
    std::string_view caption;  // the editor's caption
    Kind kind;
    // Characters the column holds at most (text and region); 0 otherwise:
    // its column's in db::kInstitutionColumns.
    std::size_t maxLength;
    // The only characters the field takes besides digits, when it is one of
    // those that take digits only; nullopt: any.
    std::optional<std::string_view> digitsAnd;
};

// Every field, in the order of Field.
const std::array<FieldInfo, kFieldCount>& fields();
const FieldInfo& info(Field field);
// The field of a column name (any case); nullopt when none.
std::optional<Field> fieldOfColumn(std::string_view column);

// A typed character the editor of the field lets through (the key filter of
// the OKPO and the two telephones); Backspace is always let through.
bool keyAllowed(Field field, char32_t key);

inline constexpr const char* kNameEmptyMessage =
    "Наименование образовательного учреждения не введено.\r\nВведите наименование образовательного учреждения.";

// True when the text is empty or holds only blanks and control characters.
bool isBlank(std::string_view text);

// The details of one institution as stored: the values of the fields in the
// order of Field (the date in the stored form "YYYY-MM-DD HH:MM:SS", the
// type as its decimal id); nullopt for an empty (NULL) column.
struct InstitutionDetails {
    int id = 0;
    std::optional<int> parentId;
    std::array<std::optional<std::string>, kFieldCount> values;
    const std::optional<std::string>& operator[](Field f) const { return values[static_cast<std::size_t>(f)]; }
    std::optional<std::string>& operator[](Field f) { return values[static_cast<std::size_t>(f)]; }
};

// Throws a Failure when there is no institution with that id.
InstitutionDetails readDetails(const db::Database& db, int id);

// The value as it would be stored, or a Failure with a message that names
// the field: a name that is empty, a text longer than its column, a
// character the field does not take, a date that is not one, a region or a
// type the lists do not have. Empty text of the other fields stores NULL.
// The date is taken as "dd.MM.yyyy" or in the stored form.
std::optional<std::string> checkValue(const db::Database& db, Field field, const std::optional<std::string>& value);

// Checks, then writes the fields given (all or none, in one transaction).
void saveDetails(db::Database& db, int id, const std::vector<std::pair<Field, std::optional<std::string>>>& values);

}  // namespace kmt3::details
