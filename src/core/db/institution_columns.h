#pragma once

#include "core/platform/utf8_text.h"

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace kmt3::db {

// The columns of an institution's record (T_INSTITUTION), in the table's
// order, with what each holds: whatever fills the record from outside (the
// institution list, a branch's file, the details window) refuses a value its
// column would not take. The sizes are those of data/sql/00_schema.sql.
enum class ColumnKind { Integer, Text, Date };

struct InstitutionColumn {
    std::string_view name;
    ColumnKind kind;
    std::size_t maxChars;  // characters a text column holds; 0 for the others
};

// NAME_FULL is a memo (TEXT in the schema, with no bound of its own): it
// takes what a memo field filled in by hand takes, 65535 characters. Only
// the institution list fills it, so no file the program writes carries more.
inline constexpr std::array<InstitutionColumn, 15> kInstitutionColumns = {{
    {"ID", ColumnKind::Integer, 0},
    {"PARENT_ID", ColumnKind::Integer, 0},
    {"NAME", ColumnKind::Text, 255},
    {"NAME_FULL", ColumnKind::Text, 65535},
    {"OKPO", ColumnKind::Text, 8},
    {"TER", ColumnKind::Text, 5},
    {"OKIN", ColumnKind::Text, 2},
    {"POST", ColumnKind::Text, 255},
    {"Leader_Fio", ColumnKind::Text, 100},
    {"Leader_Tel", ColumnKind::Text, 100},
    {"Responsible_Position", ColumnKind::Text, 100},
    {"Responsible_Fio", ColumnKind::Text, 50},
    {"Responsible_Tel", ColumnKind::Text, 50},
    {"Data", ColumnKind::Date, 0},  // stored as "YYYY-MM-DD HH:MM:SS"
    {"TYPE_OU", ColumnKind::Integer, 0},
}};

// The column of that exact name; a name that is none does not compile where
// it is asked for in a constant expression.
constexpr const InstitutionColumn& institutionColumn(std::string_view name) {
    for (const auto& c : kInstitutionColumns)
        if (c.name == name) return c;
    throw std::out_of_range("no such column of T_INSTITUTION");
}

// The characters a text column holds.
constexpr std::size_t maxCharsOf(std::string_view name) { return institutionColumn(name).maxChars; }

// The column a name from outside names, in any case; none when it names none.
inline const InstitutionColumn* findInstitutionColumn(std::string_view name) {
    for (const auto& c : kInstitutionColumns)
        if (equalsNoCase(c.name, name)) return &c;
    return nullptr;
}

}  // namespace kmt3::db
