#pragma once

#include "core/db/database.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kmt3::entry {

// One entry of a dictionary query: ID_DIC is what T_DATA.DIC_VAL stores.
struct DictionaryEntry {
    int idDic = 0;
    std::string kod;
    std::string name;
    std::string kodName;  // code and name as one display text
};

// Runs a dictionary query (a stored query of the database, named by the form
// description: Q_DIC_FGOS, Q_DIC_OKSO, Q_Republic_Str_2 …) by name, in the
// query's order. A query without the fields ID_DIC, KOD, Name, KOD_NAME
// throws a Failure.
std::vector<DictionaryEntry> loadDictionary(const db::Database& db, std::string_view queryName);

// The code and name of a dictionary entry ("190631 Техническое обслуживание
// …"), whichever dictionary holds it; empty when none does.
std::string entryText(const db::Database& db, int idDic);

enum class DictionaryColumn { Kod, Name };

struct DictionaryOrder {
    DictionaryColumn column = DictionaryColumn::Kod;
    bool descending = false;
    bool operator==(const DictionaryOrder&) const = default;
};

// Sorts by code or by name, keeping the query's order among equal keys.
// Letters compare without regard to case, and "ё" sorts right after "е".
void sortDictionary(std::vector<DictionaryEntry>& entries, DictionaryOrder order);

// The sort markers of the classifier grid's two titles ("Код", the name).
// Both start "up"; a click on a title whose marker is "down" sets it "up" and
// sorts ascending, otherwise sets it "down" and sorts descending, so the
// first click sorts descending and later clicks alternate.
class ClassifierSort {
public:
    enum class Marker { Up, Down };

    // A click on the title of grid column 0 (KOD) or 1 (NAME): the order to
    // apply. Other columns do nothing (nullopt).
    std::optional<DictionaryOrder> sortByTitle(int column);
    Marker marker(int column) const;

private:
    std::array<Marker, 2> markers_{Marker::Up, Marker::Up};
};

}  // namespace kmt3::entry
