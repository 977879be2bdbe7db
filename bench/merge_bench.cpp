// Merging a branch's file of some 5,000 data rows into a head institution's
// database, timed in turn with its yardstick in each iteration: the bare
// read of the same rows from the same archive (decryption, inflation, the
// document into the two tables). The merge is that read and the add in one
// transaction. Counter "ratio" = merge / yardstick; "db_read_ms" is the bare
// read of the rows once they are in the database.

#include "bench_fixture.h"

#include "core/exchange/branch_merge.h"
#include "core/exchange/output_files.h"
#include "core/exchange/output_reader.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

using namespace kmt3;

namespace {

constexpr const char* kArchivePassword = "qmvtalro,sekgnuzpw586";

// A branch's file: its own record and generated figures, 150 speciality
// rows per row and form of study (about 5,100 rows).
const std::filesystem::path& branchArchive() {
    static const std::filesystem::path archive = [] {
        const auto dir = std::filesystem::temp_directory_path() / "kmt3-bench" / "branch";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const auto file = dir / "DBKMT3.mdb";
        db::createDatabase(file, bench::kPassword, KMT3_DATA_DIR, db::DatabaseType::Branch);
        auto db = db::Database::open(file, bench::kPassword);
        db.exec("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (9999, 0, 'Филиал')");
        datagen::GenOptions o;
        o.specialities = 150;
        datagen::generateData(db, o);
        exchange::createOutputXmlForFil(db, dir, kArchivePassword);
        return dir / "dbkmt3f.zip";
    }();
    return archive;
}

}  // namespace

static void BM_MergeBranchFile_5000Rows(benchmark::State& state) {
    const auto& archive = branchArchive();
    const auto head = std::filesystem::temp_directory_path() / "kmt3-bench" / "merge-head.mdb";
    std::filesystem::remove(head);
    std::filesystem::copy_file(bench::generatedDatabase(3, 2), head);
    db::Database db = db::Database::open(head, bench::kPassword);

    using Clock = std::chrono::steady_clock;
    double opSeconds = 0, yardstickSeconds = 0, dbReadSeconds = 0;
    std::size_t rows = 0;
    bool yardstickFirst = true;
    for (auto _ : state) {
        // Whichever runs first warms the caches for the other: they take turns.
        const auto yardstick = [&] {
            const auto t0 = Clock::now();
            const auto bare = exchange::readOutputArchive(archive, kArchivePassword);
            benchmark::DoNotOptimize(bare.MemTable_DATA_FROM_XML.data());
            yardstickSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        };
        if (yardstickFirst) yardstick();
        const auto t1 = Clock::now();
        const auto file = exchange::readBranchFile(archive, kArchivePassword);
        const int id = *exchange::addBranchFromFile(db, file, 0, 1).id;
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(bench::bareRead(db, "ID = " + std::to_string(id)));
        const auto t3 = Clock::now();
        if (!yardstickFirst) yardstick();
        yardstickFirst = !yardstickFirst;
        rows = file.MemTable_DATA_FROM_XML.size();
        db.exec("DELETE FROM T_INSTITUTION WHERE ID = ?1", id);
        opSeconds += std::chrono::duration<double>(t2 - t1).count();
        dbReadSeconds += std::chrono::duration<double>(t3 - t2).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["yardstick_ms"] = yardstickSeconds * 1e3 / n;
    state.counters["db_read_ms"] = dbReadSeconds * 1e3 / n;
    state.counters["ratio"] = opSeconds / yardstickSeconds;
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_MergeBranchFile_5000Rows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
