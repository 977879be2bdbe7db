#pragma once

#include "core/form/fields.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <vector>

namespace kmt3::datagen {

using Values = form::ValueColumns<double>;

// Receives one T_DATA row: form of study, section, row, dictionary value
// (0 for a total row) and its values.
using RowSink = std::function<void(int vo, int section, int row, int dic, const Values& values)>;

// The dictionary entries the speciality rows may use, by stored query.
using Dictionaries = std::map<std::string, std::vector<int>, std::less<>>;

// Figures of one institution that satisfy every control ratio of the form:
// each section's cells count the same people, so totals, parts and the ties
// between sections agree by construction. Speciality rows come with the
// total rows the totals recomputation would build from them. `specialities`
// is the number of speciality rows per row of the form and form of study.
void generateConsistentFigures(const Dictionaries& dictionaries, int specialities, std::mt19937& rng,
                               const RowSink& write);

}  // namespace kmt3::datagen
