#pragma once

#include "core/db/database.h"
#include "core/exchange/output_reader.h"

#include <bitset>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace kmt3::exchange {

// What the form holds, as a document read against it must keep to: the keys
// of its rows (a section, a form of study the section takes, a row of the
// section and, for a row with speciality rows, an entry of that row's
// dictionary), the value columns of each section, and so the most rows one
// institution can have. A row the form lacks is refused before it is kept,
// and an institution with more rows than that is refused as it is read, so
// reading a document costs the memory of the form, not of what the
// document claims.
// A row of a document as messages name it: "строка файла (учреждение 9999,
// раздел 6, форма обучения 1, строка 3, DIC_VAL 0)".
std::string describedRow(const DataFromXml& row);

class FormShape {
public:
    static FormShape load(const db::Database& db);

    // Why the row is none of the form's (its section, form of study, row,
    // speciality or a value column it carries); none when it is one.
    std::optional<std::string> rowProblem(const DataFromXml& row) const;
    // The display mask of a value column of a section ("0.0", "0" or empty).
    std::string mask(int section, int valueColumn) const;
    // Every key of the form once: total rows, and a speciality row for
    // every dictionary entry of a row that has them, in every form of study.
    std::size_t maxRowsPerInstitution() const { return maxRows_; }

private:
    struct Section {
        std::string number;                        // "2.1.1"
        std::set<int> studyForms;                  // {0} when not split by form of study
        std::map<int, const std::set<int>*> rows;  // row → its dictionary's entries; nullptr: no speciality rows
        std::map<int, std::string> columns;        // value column number → display mask
        std::bitset<form::kValueColumnCount> has;  // the same columns, by index from GR3
    };
    std::map<int, Section> sections_;
    std::map<std::string, std::set<int>> dictionaries_;  // by stored query
    std::size_t maxRows_ = 0;
};

}  // namespace kmt3::exchange
