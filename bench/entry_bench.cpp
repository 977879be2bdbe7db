// Totals recomputation (UpdateDataR) for an institution whose full-time form
// of study has 500 speciality rows, beside the bare read of the same rows.

#include "bench_fixture.h"
#include "core/entry/totals_recomputation.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <utility>

using namespace kmt3;

namespace {

constexpr int kInstitution = 1;
constexpr int kVo = 1;
constexpr int kSpecialityRows = 500;
// These are the same five sections the top-up fills, so the bare read and the recomputation cover
// the same rows.
const std::string kSameRows = "ID = 1 AND ID_VO = 1 AND ID_SECTION IN (3, 4, 5, 12, 13)";

// The generated head database (45 specialities per row and form of study),
// copied and topped up to 500 full-time speciality rows when the
// dictionaries are too short to give them.
const std::filesystem::path& entryDatabase() {
    static const std::filesystem::path file = [] {
        const auto& generated = bench::generatedDatabase(0, 45);
        auto copy = generated.parent_path() / "entry-500.mdb";
        // The copy overwrites one left by an earlier run, and the static lambda builds it only
        // once per process.
        std::filesystem::copy_file(generated, copy, std::filesystem::copy_options::overwrite_existing);
        auto db = db::Database::open(copy, bench::kPassword);
        // The inserts cycle through these pairs of section and row, so k = 11 starts again at
        // section 3, row 1.
        const std::array<std::pair<int, int>, 11> rows = {
            {{3, 1}, {3, 2}, {4, 1}, {4, 2}, {5, 1}, {5, 2}, {12, 1}, {12, 2}, {13, 2}, {13, 4}, {13, 5}}};
        // The count covers every speciality row of the institution and form of study, in all
        // sections. If it is already 500 or more, nothing is inserted.
        auto count = db.scalarInt("SELECT count(*) FROM T_DATA WHERE ID = ?1 AND ID_VO = ?2 AND DIC_VAL <> 0", 0,
                                  kInstitution, kVo);
        auto insert = db.prepare(
            "INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR4, GR5, GR6, GR8, GR14, GR27) "
            "VALUES (?1, 22, ?2, ?3, ?4, ?5, ?6, ?6 + 1, ?6 + 2, ?6 * 2, 0, ?6 / 4.0)");
        // The inserts go into a single transaction, so they are written in one commit.
        db.execScript("BEGIN;");
        for (int k = 0; count < kSpecialityRows; ++k, ++count) {
            const auto& [section, row] = rows[static_cast<std::size_t>(k) % rows.size()];
            insert.reset();
            insert.bindAll(kInstitution, kVo, section, row, 5000000 + k, k % 60);
            insert.exec();
        }
        db.execScript("COMMIT;");
        // The totals are rebuilt over the added rows, so every timed run starts from the same
        // state.
        entry::updateDataR(db, kInstitution, kVo);
        return copy;
    }();
    return file;
}

double bareReadSeconds(const db::Database& db) {
    constexpr int kRuns = 200;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRuns; ++i) benchmark::DoNotOptimize(bench::bareRead(db, kSameRows));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRuns;
}

void BM_UpdateDataR_500SpecialityRows(benchmark::State& state) {
    auto db = db::Database::open(entryDatabase(), bench::kPassword);
    std::int64_t runs = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(entry::updateDataR(db, kInstitution, kVo));
        ++runs;
    }
    // Using max with 1 avoids a division by zero when the loop runs no iterations.
    const double perRun = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                          static_cast<double>(std::max<std::int64_t>(runs, 1));
    // The baseline is the average of 200 reads, measured after the timed loop on the same
    // connection.
    const double bare = bareReadSeconds(db);
    state.counters["speciality_rows"] = static_cast<double>(
        db.scalarInt("SELECT count(*) FROM T_DATA WHERE ID = ?1 AND ID_VO = ?2 AND DIC_VAL <> 0", 0, kInstitution, kVo));
    state.counters["bare_read_ms"] = bare * 1e3;
    // For example, 12 ms per recomputation against a 3 ms read gives a ratio of 4.
    state.counters["ratio_to_bare_read"] = perRun / bare;
}
BENCHMARK(BM_UpdateDataR_500SpecialityRows)->Unit(benchmark::kMillisecond);

// The yardstick: reading every column of the rows the recomputation reads
// and writes.
void BM_BareRead_500SpecialityRows(benchmark::State& state) {
    auto db = db::Database::open(entryDatabase(), bench::kPassword);
    std::int64_t rows = 0;
    for (auto _ : state) benchmark::DoNotOptimize(rows = bench::bareRead(db, kSameRows));
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_BareRead_500SpecialityRows)->Unit(benchmark::kMillisecond);

}  // namespace
