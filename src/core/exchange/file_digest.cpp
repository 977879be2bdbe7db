/*
 * Builds, from the rows of an output file, the same digest text getHash builds from the database,
 * and checks each institution's Hash against its MD5. summarizeOutputArchive streams the document:
 * each institution is recorded in order with its Hash held aside, each Sections block is digested
 * as it arrives and kept only as a row count and MD5 keyed by institution id, and once reading
 * ends the two are matched up. digestTextOfFile and hashMatchesFile do the same for tables already
 * loaded in memory.
 */
#include "core/exchange/file_digest.h"

#include "core/exchange/archive.h"
#include "core/exchange/digest.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace kmt3::exchange {

namespace {

// The digest text of rows of one institution: the rows with a positive sum,
// in the order of form of study, section, row and DIC_VAL.
std::string digestText(std::vector<const DataFromXml*> rows) {
    // The file's row order need not be the digest's order, so the rows are sorted; stable_sort
    // keeps equal keys in file order.
    std::stable_sort(rows.begin(), rows.end(), [](const DataFromXml* a, const DataFromXml* b) {
        return std::tie(a->idVo, a->idSection, a->idRow, a->dicVal) < std::tie(b->idVo, b->idSection, b->idRow, b->dicVal);
    });
    std::string text;
    for (const DataFromXml* r : rows) {
        form::RowValues values = r->values;
        for (std::size_t i = 0; i < values.size(); ++i)
            if (!r->inFile.test(i)) values[i] = 0.0;
        appendCountedDigestRow(text, r->idVo, r->idSection, values);
    }
    return text;
}

}  // namespace

OutputFileSummary summarizeOutputArchive(const std::filesystem::path& archive, const std::string& password,
                                         const FormShape& shape) {
    requireArchivePassword(password);
    OutputFileSummary summary;
    summary.entry = outputEntryName(archive);
    struct Block {
        std::size_t rows = 0;
        std::string digest;  // MD5 of the block's digest text
    };
    std::map<int, Block> blocks;
    // Parallel by index to summary.institutions.
    std::vector<std::optional<std::string>> hashes;  // of the institutions, until their rows are read
    OutputDocumentHandler h;
    h.institution = [&](InstitutionFromXml&& i) {
        summary.institutions.push_back({i.id, i.parentId, std::move(i.name), 0, std::nullopt});
        hashes.push_back(std::move(i.hash));
    };
    h.sections = [&](int id, std::vector<DataFromXml>&& rows, const std::string& where) {
        summary.rows += rows.size();
        std::vector<const DataFromXml*> list;
        list.reserve(rows.size());
        for (const auto& r : rows) list.push_back(&r);
        // The digest is over all of an institution's rows in order: they
        // come in one block.
        if (!blocks.emplace(id, Block{rows.size(), md5(digestText(std::move(list)))}).second)
            throw elementError(where, "данные учреждения " + std::to_string(id) + " записаны в файле второй раз");
    };
    const auto info = readOutputStream(archiveEntryBytes(archive, summary.entry, password, kMaxDocumentBytes),
                                       ReadMode::AnyOutputFile, summary.entry, h, &shape);
    summary.federal = info.federal;
    for (std::size_t n = 0; n < summary.institutions.size(); ++n) {
        auto& s = summary.institutions[n];
        const auto& hash = hashes[n];
        // An institution without an id matches no block.
        const auto block = s.id ? blocks.find(*s.id) : blocks.end();
        if (block != blocks.end()) s.rows = block->second.rows;
        // An institution with a Hash but no rows in the file is compared with the MD5 of empty
        // text, as getHash gives empty text when no row counts.
        if (hash && !hash->empty() && s.id)
            s.hashMatches = (block != blocks.end() ? block->second.digest : md5("")) == *hash;
    }
    return summary;
}

std::string digestTextOfFile(const OutputFileTables& tables, int institutionId) {
    std::vector<const DataFromXml*> rows;
    for (const auto& r : tables.MemTable_DATA_FROM_XML)
        if (r.id == institutionId) rows.push_back(&r);
    return digestText(std::move(rows));
}

std::optional<bool> hashMatchesFile(const OutputFileTables& tables, const InstitutionFromXml& institution) {
    // None when there is no Hash, it is empty, or the institution has no id.
    if (!institution.hash || institution.hash->empty() || !institution.id) return std::nullopt;
    return md5(digestTextOfFile(tables, *institution.id)) == *institution.hash;
}

}  // namespace kmt3::exchange
