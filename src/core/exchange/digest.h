#pragma once

#include "core/db/database.h"
#include "core/form/codes.h"
#include "core/form/fields.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kmt3::exchange {

// Whether a row counts for the digest (and as data in the output file): the
// sum GR3 + … + GR28 in the database's own arithmetic is greater than 0, so
// a row with an empty value has no sum and does not count.
bool rowSumPositive(const form::RowValues& values, int lastColumn = form::kLastValueColumn);

// Appends one row to a digest text: ID_VO, ID_SECTION, then GR3 … GR28, each
// as the form writes a value, an empty value as nothing, no separators.
void appendDigestRow(std::string& text, int vo, int section, const form::RowValues& values);
// The same for a row taken from elsewhere than the digest's own query (the
// output document's rows, a file's rows): only when it counts.
void appendCountedDigestRow(std::string& text, int vo, int section, const form::RowValues& values);

// The digest text of the institution's rows with a value
// (summary = false), or of the rows of a head institution and its branches
// summed row by row (summary = true; the head's id). Empty when no row counts.
std::string getHash(const db::Database& db, int institutionId, bool summary, int formId = form::kFormId);

// The MD5 of the text's bytes as 32 upper-case hexadecimal digits.
std::string md5(std::string_view text);

}  // namespace kmt3::exchange
