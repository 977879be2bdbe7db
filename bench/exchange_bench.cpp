// The final file for the federal body of a head institution with 50
// branches (consistent figures, 8 speciality rows per row and form of
// study), timed in turn with its yardstick in each iteration: the bare read
// of the same rows plus writing the same document bytes into an archive
// (deflate, encryption, the file). Counter "ratio" = output file / yardstick.
// The document alone is measured beside the bare read too.

#include "bench_fixture.h"

#include "core/exchange/archive.h"
#include "core/exchange/output_document.h"
#include "core/exchange/output_files.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

using namespace kmt3;

namespace {

constexpr const char* kArchivePassword = "qmvtalro,sekgnuzpw586";

}  // namespace

static void BM_FederalArchive_Head50Branches(benchmark::State& state) {
    const auto& file = bench::generatedDatabase(50, 8, true);
    const db::Database db = db::Database::open(file, bench::kPassword);
    const auto dir = std::filesystem::temp_directory_path() / "kmt3-bench" / "Outputdata";
    std::filesystem::create_directories(dir);
    const auto yardstickArchive = dir / "yardstick.zip";

    exchange::DocumentOptions options;
    options.headInstitutionId = 1;
    const auto document = exchange::buildOutputDocument(db, options);

    using Clock = std::chrono::steady_clock;
    double opSeconds = 0, yardstickSeconds = 0, readSeconds = 0;
    std::string base;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(bench::bareRead(db));
        const auto t1 = Clock::now();
        exchange::writeArchiveEntry(yardstickArchive, document.baseName + ".xml", document.bytes, kArchivePassword);
        const auto t2 = Clock::now();
        base = exchange::createOutputXml(db, dir, 1, false, kArchivePassword);
        const auto t3 = Clock::now();
        const double seconds = std::chrono::duration<double>(t3 - t2).count();
        readSeconds += std::chrono::duration<double>(t1 - t0).count();
        yardstickSeconds += std::chrono::duration<double>(t2 - t0).count();
        opSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["read_ms"] = readSeconds * 1e3 / n;
    state.counters["yardstick_ms"] = yardstickSeconds * 1e3 / n;
    state.counters["ratio"] = opSeconds / yardstickSeconds;
    state.counters["rows"] = static_cast<double>(db.scalarInt("SELECT count(*) FROM T_DATA", 0));
    state.counters["xml_MB"] = static_cast<double>(document.bytes.size()) / 1e6;
    state.counters["zip_MB"] =
        static_cast<double>(std::filesystem::file_size(exchange::outputArchivePath(dir, base))) / 1e6;
}
BENCHMARK(BM_FederalArchive_Head50Branches)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The document alone (queries, digests, XML in windows-1251) beside the bare
// read of the same rows.
static void BM_FederalDocument_Head50Branches(benchmark::State& state) {
    const auto& file = bench::generatedDatabase(50, 8, true);
    const db::Database db = db::Database::open(file, bench::kPassword);
    exchange::DocumentOptions options;
    options.headInstitutionId = 1;
    using Clock = std::chrono::steady_clock;
    double opSeconds = 0, readSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(bench::bareRead(db));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(exchange::buildOutputDocument(db, options));
        const auto t2 = Clock::now();
        readSeconds += std::chrono::duration<double>(t1 - t0).count();
        opSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    state.counters["read_ms"] = readSeconds * 1e3 / static_cast<double>(state.iterations());
    state.counters["ratio"] = opSeconds / readSeconds;
}
BENCHMARK(BM_FederalDocument_Head50Branches)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
