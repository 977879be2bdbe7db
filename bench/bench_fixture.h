/*
 * Shared helpers for the benchmarks. generatedDatabase creates a head database filled by the data
 * generator and caches its path, so each shape is built once per process. bareRead is the
 * yardstick that heavier operations are compared with: it steps through the matching T_DATA rows
 * and reads their columns.
 */
#pragma once

#include "core/db/database.h"
#include "core/db/db_builder.h"
#include "core/datagen/datagen.h"

#include <filesystem>
#include <map>
#include <string>

namespace kmt3::bench {

inline constexpr const char* kPassword = "tovak";

// A generated database kept for the whole run, one per shape.
inline const std::filesystem::path& generatedDatabase(int branches, int specialities, bool consistent = false) {
    static std::map<std::string, std::filesystem::path> made;
    // The cache key is built from the arguments, so 50 branches and 5 specialities, not
    // consistent, give "50-5r" and the file gen-50-5r.mdb.
    const std::string key = std::to_string(branches) + "-" + std::to_string(specialities) + (consistent ? "c" : "r");
    auto it = made.find(key);
    if (it != made.end()) return it->second;
    const auto dir = std::filesystem::temp_directory_path() / "kmt3-bench";
    std::filesystem::create_directories(dir);
    const auto file = dir / ("gen-" + key + ".mdb");
    // A file left by an earlier process is deleted and rebuilt, because the cache lives only in
    // memory.
    std::filesystem::remove(file);
    db::createDatabase(file, kPassword, KMT3_DATA_DIR, db::DatabaseType::Head);
    {
        auto db = db::Database::open(file, kPassword);
        datagen::GenOptions o;
        o.branches = branches;
        o.specialities = specialities;
        o.consistent = consistent;
        datagen::generateData(db, o);
    }
    return made.emplace(key, file).first->second;
}

// The yardstick: read every column of the given rows of T_DATA.
inline std::int64_t bareRead(const db::Database& db, const std::string& where = "1") {
    auto st = db.prepare("SELECT * FROM T_DATA WHERE " + where +
                         " ORDER BY ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL");
    std::int64_t n = 0;
    double sum = 0;
    const int columns = st.columnCount();
    while (st.step()) {
        for (int c = 6; c < columns; ++c) sum += st.getDouble(c);
        ++n;
    }
    // Multiplying by zero keeps the column reads tied to the result, which stays the row count.
    return n + static_cast<std::int64_t>(sum * 0);
}

}  // namespace kmt3::bench
