#pragma once

#include "core/exchange/output_reader.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kmt3::exchange {

// The digests of the rows an output file carries, told as getHash tells
// them from the database, and an archive looked through for them.

// An output archive looked through without keeping its rows: its
// institutions, how many rows each has, and whether each one's `Hash` is
// the MD5 of its rows in the file (none when it has no `Hash` or an empty
// one). Read as a stream (readOutputStream); an institution whose rows the
// file gives twice is refused, as its digest could not be told. Of an
// institution only what is told of it is kept (a full name may be 64 K
// characters long), so the memory is that of the form's bounds whatever
// the file holds.
struct InstitutionSummary {
    std::optional<int> id;
    std::optional<int> parentId;
    std::optional<std::string> name;  // at most the 255 characters of its column
    std::size_t rows = 0;
    std::optional<bool> hashMatches;
};
struct OutputFileSummary {
    std::string entry;  // the document's entry name
    bool federal = false;
    std::vector<InstitutionSummary> institutions;
    std::size_t rows = 0;  // every row of the file
};
// Read against the form (readOutputStream).
OutputFileSummary summarizeOutputArchive(const std::filesystem::path& archive, const std::string& password,
                                         const FormShape& shape);

// The digest text of one institution's rows of a file, as getHash makes
// it from the database: the rows with a positive sum, in the order of form
// of study, section, row and DIC_VAL. Columns the file does not carry count
// as 0, the value the database gives a column nobody typed into.
std::string digestTextOfFile(const OutputFileTables& tables, int institutionId);

// Whether an institution's `Hash` is the MD5 of its rows in the file; none
// when it has no `Hash` or an empty one (the head's details).
std::optional<bool> hashMatchesFile(const OutputFileTables& tables, const InstitutionFromXml& institution);

}  // namespace kmt3::exchange
