// Opening the database and reading all of T_DATA for a head with 50
// branches: the bare read that every heavier operation is measured against.

#include "bench_fixture.h"

#include <benchmark/benchmark.h>

using namespace kmt3;

static void BM_OpenAndReadAllData_Head50Branches(benchmark::State& state) {
    const auto& file = bench::generatedDatabase(50, 5);
    std::int64_t rows = 0;
    for (auto _ : state) {
        auto db = db::Database::open(file, bench::kPassword);
        rows = bench::bareRead(db);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_OpenAndReadAllData_Head50Branches)->Unit(benchmark::kMillisecond);

static void BM_ReadAllData_Head50Branches(benchmark::State& state) {
    const auto& file = bench::generatedDatabase(50, 5);
    auto db = db::Database::open(file, bench::kPassword);
    for (auto _ : state) benchmark::DoNotOptimize(bench::bareRead(db));
}
BENCHMARK(BM_ReadAllData_Head50Branches)->Unit(benchmark::kMillisecond);
