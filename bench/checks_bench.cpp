// The control checks beside the bare read of the same rows, timed in turn in
// each iteration: the run for one institution with full figures (every
// section, four forms of study, about 300 speciality rows) and the final gate
// over a head institution with 50 branches. Counter "ratio" = checks / read.
// Where the run writes its protocol, what it cannot do without is timed
// beside it: the bare read plus the same protocol written in one synced
// commit ("limit_ratio" = run / that); after a large protocol, one synced
// commit of one page ("commit_ratio" = that commit / read), the least any
// change costs on the disk in use.

#include "bench_fixture.h"

#include "core/checks/check_run.h"
#include "core/checks/protocol_table.h"
#include "core/db/transaction.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

using namespace kmt3;

namespace {

// 8 speciality rows per row of the form and form of study: 38 × 8 ≈ 300.
constexpr int kSpecialities = 8;

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// A table of one row in a copy of a generated database, rewritten by the
// commit timed beside a run.
void addCommitTable(db::Database &db) {
  db.execScript(
      "CREATE TABLE IF NOT EXISTS bench_commit (k INTEGER PRIMARY KEY, v);");
}

double oneCommit(db::Database &db) {
  const auto t0 = Clock::now();
  db.execScript("BEGIN IMMEDIATE; INSERT OR REPLACE INTO bench_commit VALUES "
                "(1, random()); COMMIT;");
  return since(t0);
}

template <typename Op, typename Read>
void timeBeside(benchmark::State &state, Op op, Read read) {
  double opSeconds = 0, readSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(read());
    const auto t1 = Clock::now();
    op();
    const double seconds = since(t1);
    readSeconds += std::chrono::duration<double>(t1 - t0).count();
    opSeconds += seconds;
    state.SetIterationTime(seconds);
  }
  state.counters["read_ms"] = benchmark::Counter(
      readSeconds * 1e3 / static_cast<double>(state.iterations()));
  state.counters["ratio"] = opSeconds / readSeconds;
}

std::int64_t rows(const db::Database &db, const std::string &where) {
  return db.scalarInt("SELECT count(*) FROM T_DATA WHERE " + where, 0);
}

} // namespace

static void BM_CheckRun_OneInstitution(benchmark::State &state) {
  const auto &file = bench::generatedDatabase(0, kSpecialities, true);
  auto db = db::Database::open(file, bench::kPassword);
  checks::CheckRunResult result;
  timeBeside(
      state, [&] { result = checks::runChecksForInstitution(db, 1); },
      [&] { return bench::bareRead(db, "ID = 1"); });
  state.counters["rows"] = static_cast<double>(rows(db, "ID = 1"));
  state.counters["speciality_rows"] =
      static_cast<double>(rows(db, "ID = 1 AND DIC_VAL <> 0"));
  state.counters["violations"] = static_cast<double>(result.records.size());
}
BENCHMARK(BM_CheckRun_OneInstitution)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same with columns 3 and 6 of sections 2.3, 2.6 and 2.7 off by one: a
// protocol of about a hundred records, emptied, written and committed each
// time. Its yardstick, timed beside it in each iteration, is what the run
// cannot do without: the bare read of the rows, then the same protocol
// emptied and written in one synced commit (the same pages written).
// "limit_ratio" = run / yardstick.
static void BM_CheckRun_OneInstitutionWithViolations(benchmark::State &state) {
  const auto file = std::filesystem::temp_directory_path() / "kmt3-bench" /
                    "gen-violations.mdb";
  for (const char *suffix : {"", "-wal", "-shm"})
    std::filesystem::remove(file.string() + suffix);
  std::filesystem::copy_file(bench::generatedDatabase(0, kSpecialities, true),
                             file);
  auto db = db::Database::open(file, bench::kPassword);
  db.execScript("UPDATE T_DATA SET GR3 = GR3 + 1, GR6 = GR6 + 1 WHERE ID = 1 "
                "AND ID_SECTION IN (7, 10, 11);");
  checks::CheckRunResult result = checks::runChecksForInstitution(db, 1);
  const checks::Protocol records = result.records;
  double runSeconds = 0, readSeconds = 0, yardstickSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    result = checks::runChecksForInstitution(db, 1);
    const double seconds = since(t0);
    runSeconds += seconds;
    state.SetIterationTime(seconds);
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(bench::bareRead(db, "ID = 1"));
    readSeconds += since(t1);
    {
      db::Transaction tx(db);
      checks::ProtocolTable protocol(db);
      protocol.emptyForRun();
      protocol.append(records);
      tx.commit();
    }
    yardstickSeconds += since(t1);
  }
  state.counters["read_ms"] = benchmark::Counter(
      readSeconds * 1e3 / static_cast<double>(state.iterations()));
  state.counters["ratio"] = runSeconds / readSeconds;
  state.counters["violations"] = static_cast<double>(result.records.size());
  state.counters["limit_ratio"] = runSeconds / yardstickSeconds;
}
BENCHMARK(BM_CheckRun_OneInstitutionWithViolations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

static void BM_FinalGate_Head50Branches(benchmark::State &state) {
  const auto &file = bench::generatedDatabase(50, kSpecialities, true);
  auto db = db::Database::open(file, bench::kPassword);
  checks::GateResult result;
  timeBeside(
      state, [&] { result = checks::checkOutputXml(db, 1); },
      [&] { return bench::bareRead(db); });
  state.counters["rows"] = static_cast<double>(rows(db, "1"));
  state.counters["institutions"] =
      static_cast<double>(result.checkedInstitutions.size());
  state.counters["violations"] = static_cast<double>(result.records.size());
}
BENCHMARK(BM_FinalGate_Head50Branches)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The run for one institution right after a gate left a protocol of 200,000
// records (about 50 MB): emptying it is part of the run. Counters as above,
// and the pages of the file before and after the run. Argument 1 runs the
// same without a sync at each commit (synchronous = NORMAL, which a power cut
// may undo: not what the program does), to tell the syncs' share.
static void BM_CheckRun_AfterAProtocolOf200000Records(benchmark::State &state) {
  const auto file = std::filesystem::temp_directory_path() / "kmt3-bench" /
                    "gen-large-protocol.mdb";
  for (const char *suffix : {"", "-wal", "-shm"})
    std::filesystem::remove(file.string() + suffix);
  std::filesystem::copy_file(bench::generatedDatabase(0, kSpecialities, true),
                             file);
  auto db = db::Database::open(file, bench::kPassword);
  if (state.range(0) == 1)
    db.execScript("PRAGMA synchronous = NORMAL;");
  state.SetLabel(state.range(0) == 1 ? "WAL-NORMAL" : "WAL");
  addCommitTable(db);
  std::int64_t pagesBefore = 0, pagesAfter = 0;
  double opSeconds = 0, readSeconds = 0, commitSeconds = 0;
  for (auto _ : state) {
    {
      // Written as a gate writes its protocol.
      db::Transaction tx(db);
      checks::ProtocolTable protocol(db);
      protocol.emptyForGate();
      db.execScript("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                    "FROM n WHERE i < 200000) "
                    "INSERT INTO T_ERROR SELECT 1, 22, 1, 7, 0, 0, "
                    "printf('%.200c', 'x'), '12 = 10' FROM n;");
      protocol.giveBackAfterGate();
      tx.commit();
      db.emptyLargeLog();
    }
    pagesBefore = db.scalarInt("PRAGMA page_count", 0);
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(bench::bareRead(db, "ID = 1"));
    const auto t1 = Clock::now();
    checks::runChecksForInstitution(db, 1);
    const auto t2 = Clock::now();
    pagesAfter = db.scalarInt("PRAGMA page_count", 0);
    readSeconds += std::chrono::duration<double>(t1 - t0).count();
    const double seconds = std::chrono::duration<double>(t2 - t1).count();
    opSeconds += seconds;
    state.SetIterationTime(seconds);
    commitSeconds += oneCommit(db);
  }
  state.counters["read_ms"] =
      readSeconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["ratio"] = opSeconds / readSeconds;
  state.counters["commit_ratio"] = commitSeconds / readSeconds;
  state.counters["pages_before"] = static_cast<double>(pagesBefore);
  state.counters["pages_after"] = static_cast<double>(pagesAfter);
}
BENCHMARK(BM_CheckRun_AfterAProtocolOf200000Records)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
