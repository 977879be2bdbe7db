// What a commit costs, in the two journal modes of the engine: the rollback
// journal (DELETE) and the write-ahead log (WAL, what the program uses), both
// synced in full so that a committed value survives a power cut; and, for
// comparison only, the write-ahead log without a sync at each commit
// (WAL-NORMAL, which a power cut may undo: not what the program does), to
// tell the sync's share of a write. Each write is timed beside the bare read
// of the same rows in the same iteration:
//   - the check run for one institution with about a hundred violations
//     (the protocol emptied, written and committed);
//   - the totals recomputation (UpdateDataR) of the full-time form of study
//     with about 500 speciality rows after one of them changed;
//   - one typed value, one commit.
// Counters: read_ms (the bare read), write_ms, ratio = write / read.

#include "bench_fixture.h"

#include "core/checks/check_run.h"
#include "core/entry/data_rows.h"
#include "core/entry/totals_recomputation.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

using namespace kmt3;

namespace {

const char* modeName(std::int64_t mode) { return mode == 0 ? "DELETE" : mode == 1 ? "WAL" : "WAL-NORMAL"; }

// A copy of a generated database, opened in the journal mode asked for.
db::Database openCopy(const std::filesystem::path& source, const std::string& name, std::int64_t mode) {
    const auto file = source.parent_path() / (name + "-" + modeName(mode) + ".mdb");
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(file.string() + suffix);
    std::filesystem::copy_file(source, file);
    auto db = db::Database::open(file, bench::kPassword);
    db.execScript(std::string("PRAGMA journal_mode = ") + (mode == 0 ? "DELETE" : "WAL") +
                  "; PRAGMA synchronous = " + (mode == 2 ? "NORMAL" : "FULL") + ";");
    return db;
}

void timeBeside(benchmark::State& state, const std::function<void()>& prepare, const std::function<void()>& write,
                const std::function<std::int64_t()>& read) {
    using Clock = std::chrono::steady_clock;
    double writeSeconds = 0, readSeconds = 0;
    for (auto _ : state) {
        prepare();
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(read());
        const auto t1 = Clock::now();
        write();
        const auto t2 = Clock::now();
        readSeconds += std::chrono::duration<double>(t1 - t0).count();
        const double seconds = std::chrono::duration<double>(t2 - t1).count();
        writeSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["read_ms"] = readSeconds * 1e3 / n;
    state.counters["write_ms"] = writeSeconds * 1e3 / n;
    state.counters["ratio"] = writeSeconds / readSeconds;
    state.SetLabel(modeName(state.range(0)));
}

}  // namespace

static void BM_Commit_CheckRunWithViolations(benchmark::State& state) {
    auto db = openCopy(bench::generatedDatabase(0, 8, true), "commit-checks", state.range(0));
    db.execScript("UPDATE T_DATA SET GR3 = GR3 + 1, GR6 = GR6 + 1 WHERE ID = 1 AND ID_SECTION IN (7, 10, 11);");
    std::size_t violations = 0;
    timeBeside(
        state, [] {}, [&] { violations = checks::runChecksForInstitution(db, 1).records.size(); },
        [&] { return bench::bareRead(db, "ID = 1"); });
    state.counters["violations"] = static_cast<double>(violations);
}
BENCHMARK(BM_Commit_CheckRunWithViolations)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_Commit_UpdateDataR_500SpecialityRows(benchmark::State& state) {
    auto db = openCopy(bench::generatedDatabase(0, 45), "commit-totals", state.range(0));
    const std::string rows = "ID = 1 AND ID_VO = 1 AND ID_SECTION IN (3, 4, 5, 12, 13)";
    double value = 0;
    timeBeside(
        state,
        [&] {
            // One speciality value changed, as a typed one would be.
            db.exec("UPDATE T_DATA SET GR4 = ?1 WHERE ID = 1 AND ID_FORM = 22 AND ID_VO = 1 AND ID_SECTION = 3 AND "
                    "ID_ROW = 1 AND DIC_VAL = (SELECT min(DIC_VAL) FROM T_DATA WHERE ID = 1 AND ID_VO = 1 AND "
                    "ID_SECTION = 3 AND ID_ROW = 1 AND DIC_VAL <> 0)",
                    ++value);
        },
        [&] { entry::updateDataR(db, 1, 1); }, [&] { return bench::bareRead(db, rows); });
    state.counters["speciality_rows"] =
        static_cast<double>(db.scalarInt("SELECT count(*) FROM T_DATA WHERE " + rows + " AND DIC_VAL <> 0", 0));
}
BENCHMARK(BM_Commit_UpdateDataR_500SpecialityRows)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_Commit_OneValue(benchmark::State& state) {
    auto db = openCopy(bench::generatedDatabase(0, 5), "commit-value", state.range(0));
    const entry::RowKey key{1, 22, 1, 6, 1, 0};
    double value = 0;
    timeBeside(
        state, [] {}, [&] { entry::writeValue(db, key, 3, ++value); },
        [&] { return bench::bareRead(db, "ID = 1 AND ID_SECTION = 6 AND ID_VO = 1"); });
}
BENCHMARK(BM_Commit_OneValue)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);
