// `read` of a federal archive (what kmt3-cli read does: every institution,
// its rows counted and its digest checked), read as a stream, beside the
// document's size and the bare read of the same entry out of the archive
// (decrypting and inflating its bytes, nothing parsed). Counters: the
// document's size, the peak memory the reading adds, and "ratio" = read /
// bare read of the entry.

#include "bench_fixture.h"

#include "core/exchange/archive.h"
#include "core/exchange/file_changes.h"
#include "core/exchange/form_shape.h"
#include "core/exchange/output_files.h"
#include "core/exchange/file_digest.h"
#include "core/exchange/output_reader.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include <malloc.h>

using namespace kmt3;

namespace {

constexpr const char* kArchivePassword = "qmvtalro,sekgnuzpw586";

// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM").
long statusKb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    return 0;
}

// The federal archive of a head with this many branches and speciality
// rows per row and form of study, written once.
std::filesystem::path federalArchive(int branches, int specialities) {
    const auto dir = std::filesystem::temp_directory_path() / "kmt3-bench" /
                     ("read-" + std::to_string(branches) + "-" + std::to_string(specialities));
    std::filesystem::create_directories(dir);
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".zip") return e.path();
    const db::Database db = db::Database::open(bench::generatedDatabase(branches, specialities), bench::kPassword);
    return exchange::outputArchivePath(dir, exchange::createOutputXml(db, dir, 1, false, kArchivePassword));
}

}  // namespace

static void BM_ReadFederalArchive(benchmark::State& state) {
    const auto archive = federalArchive(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const std::string entry = exchange::outputEntryName(archive);
    // The form the document is read against, as kmt3-cli read loads it.
    const auto shape = exchange::FormShape::load(
        db::Database::open(bench::generatedDatabase(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))),
                           bench::kPassword));
    using Clock = std::chrono::steady_clock;
    double readSeconds = 0, bareSeconds = 0;
    long peakKb = 0;
    std::uintmax_t documentBytes = 0;
    std::size_t institutions = 0, rows = 0;
    std::vector<char> buffer(256 * 1024);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            exchange::ArchiveEntryReader reader(archive, entry, kArchivePassword, exchange::kMaxDocumentBytes);
            documentBytes = 0;
            while (const std::size_t n = reader.read(buffer.data(), buffer.size())) documentBytes += n;
        }
        const auto t1 = Clock::now();
        // What earlier work freed goes back to the system, so the peak is
        // what the reading itself takes.
#ifdef __GLIBC__
        ::malloc_trim(0);
#endif
        const long before = statusKb("VmRSS");
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
        const auto summary = exchange::summarizeOutputArchive(archive, kArchivePassword, shape);
        const auto t2 = Clock::now();
        peakKb = std::max(peakKb, statusKb("VmHWM") - before);
        institutions = summary.institutions.size();
        rows = summary.rows;
        bareSeconds += std::chrono::duration<double>(t1 - t0).count();
        readSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["document_MB"] = static_cast<double>(documentBytes) / 1e6;
    state.counters["archive_MB"] = static_cast<double>(std::filesystem::file_size(archive)) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024.0;
    state.counters["bare_ms"] = bareSeconds * 1e3 / n;
    state.counters["ratio"] = readSeconds / bareSeconds;
    state.counters["institutions"] = static_cast<double>(institutions);
    state.counters["rows"] = static_cast<double>(rows);
}
// 10 branches with 8 speciality rows, and 60 with 100 (a document of about
// 117 MB, past what a reading of the whole document could take).
BENCHMARK(BM_ReadFederalArchive)
    ->Args({10, 8})
    ->Args({60, 100})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// `diff` of the last branch against the same federal archive: the stream of
// the whole document, keeping that institution's rows, then its rows of the
// database compared cell by cell. "ratio" = diff / bare read of the entry.
static void BM_DiffWithFederalArchive(benchmark::State& state) {
    const int branches = static_cast<int>(state.range(0));
    const auto archive = federalArchive(branches, static_cast<int>(state.range(1)));
    const db::Database db = db::Database::open(bench::generatedDatabase(branches, static_cast<int>(state.range(1))),
                                               bench::kPassword);
    const std::string entry = exchange::outputEntryName(archive);
    using Clock = std::chrono::steady_clock;
    double diffSeconds = 0, bareSeconds = 0;
    long peakKb = 0;
    std::size_t changes = 0;
    std::vector<char> buffer(256 * 1024);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            exchange::ArchiveEntryReader reader(archive, entry, kArchivePassword, exchange::kMaxDocumentBytes);
            while (reader.read(buffer.data(), buffer.size()) != 0) {
            }
        }
        const auto t1 = Clock::now();
#ifdef __GLIBC__
        ::malloc_trim(0);
#endif
        const long before = statusKb("VmRSS");
        std::ofstream("/proc/self/clear_refs") << "5";
        const auto result = exchange::compareWithOutputArchive(db, 1 + branches, archive, kArchivePassword);
        const auto t2 = Clock::now();
        peakKb = std::max(peakKb, statusKb("VmHWM") - before);
        changes = result.changes.size();
        bareSeconds += std::chrono::duration<double>(t1 - t0).count();
        diffSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024.0;
    state.counters["bare_ms"] = bareSeconds * 1e3 / n;
    state.counters["ratio"] = diffSeconds / bareSeconds;
    state.counters["changes"] = static_cast<double>(changes);
}
BENCHMARK(BM_DiffWithFederalArchive)
    ->Args({10, 8})
    ->Args({60, 100})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
