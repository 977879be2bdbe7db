// The printed form of an institution with 300 speciality rows (in row 1 of
// section 2.1.1, full-time study, besides full generated figures): its data
// (stored queries, cell variables, digest) and the whole document laid out
// (every page of full-time study and the title page), and as a PDF, an RTF,
// a text file and an Excel workbook, each beside the bare read of the rows
// the form prints. And the control protocol of random figures as an Excel
// workbook beside the bare read of the institution's rows.

#include "bench_fixture.h"
#include "core/form/form_description.h"
#include "core/checks/check_run.h"
#include "front/printed_form_report.h"
#include "front/protocol_workbook.h"
#include "reports/workbook.h"

#include <QBuffer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

using namespace kmt3;

namespace {

const ProgramFolder& folder300() {
    static const ProgramFolder folder = [] {
        const auto d = std::filesystem::temp_directory_path() / "kmt3-bench-print";
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        std::filesystem::copy_file(bench::generatedDatabase(0, 5), d / "DBKMT3.mdb");
        for (const char* t : {"Report.fr3", "Report_empty.fr3"})
            std::filesystem::copy_file(std::filesystem::path(KMT3_DATA_DIR) / "templates" / t, d / t);
        auto db = db::Database::open(d / "DBKMT3.mdb", bench::kPassword);
        db.exec("DELETE FROM T_DATA WHERE ID = 1 AND ID_SECTION = 3 AND ID_VO = 1 AND ID_ROW = 1 AND DIC_VAL <> 0");
        db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR4, GR5, GR6, GR8) "
                "SELECT 1, 22, 1, 3, 1, ID_DIC, 10, 5, 5, 5 FROM T_DICTIONARY WHERE DIC_TYPE = 1 LIMIT 300");
        db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR4, GR5, GR6, GR8) "
                "SELECT 1, 22, 1, 3, 1, ID_DIC, 10, 5, 5, 5 FROM T_DICTIONARY WHERE DIC_TYPE = 2 LIMIT 300 - "
                "(SELECT count(*) FROM T_DATA WHERE ID = 1 AND ID_SECTION = 3 AND ID_VO = 1 AND ID_ROW = 1 "
                "AND DIC_VAL <> 0)");
        return ProgramFolder{d};
    }();
    return folder;
}

const print::PrintRequest kRequest{print::DocumentType::Report, 1, 1, 1, true};

// What the form of full-time study prints: the institution's rows of that
// form of study, totals and specialities.
void BM_BareRead_FullTimeRows(benchmark::State& state) {
    auto db = db::Database::open(folder300().database(), bench::kPassword);
    std::int64_t rows = 0;
    for (auto _ : state) benchmark::DoNotOptimize(rows = bench::bareRead(db, "ID = 1 AND ID_VO = 1"));
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_BareRead_FullTimeRows)->Unit(benchmark::kMillisecond);

void BM_PrintedFormData_300SpecialityRows(benchmark::State& state) {
    auto db = db::Database::open(folder300().database(), bench::kPassword);
    const auto description = form::FormDescription::load(db, form::kFormId);
    for (auto _ : state) benchmark::DoNotOptimize(print::preparePrintedForm(db, description, kRequest));
}
BENCHMARK(BM_PrintedFormData_300SpecialityRows)->Unit(benchmark::kMillisecond);

void BM_PrintedFormPages_300SpecialityRows(benchmark::State& state) {
    auto db = db::Database::open(folder300().database(), bench::kPassword);
    const auto description = form::FormDescription::load(db, form::kFormId);
    std::size_t pages = 0;
    for (auto _ : state) {
        const auto report = front::renderPrintedForm(folder300(), db, description, kRequest);
        pages = report.pages.size();
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_PrintedFormPages_300SpecialityRows)->Unit(benchmark::kMillisecond);

void BM_PrintedFormPdf_300SpecialityRows(benchmark::State& state) {
    auto db = db::Database::open(folder300().database(), bench::kPassword);
    const auto description = form::FormDescription::load(db, form::kFormId);
    for (auto _ : state) {
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        front::renderPrintedForm(folder300(), db, description, kRequest).writePdf(pdf);
        benchmark::DoNotOptimize(pdf.size());
    }
}
BENCHMARK(BM_PrintedFormPdf_300SpecialityRows)->Unit(benchmark::kMillisecond);

// The same document as the bytes of an RTF, a text file and a workbook.
void BM_PrintedFormFile_300SpecialityRows(benchmark::State& state, reports::FileFormat format) {
    auto db = db::Database::open(folder300().database(), bench::kPassword);
    const auto description = form::FormDescription::load(db, form::kFormId);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            reports::fileBytes(front::renderPrintedForm(folder300(), db, description, kRequest), format).size());
}
BENCHMARK_CAPTURE(BM_PrintedFormFile_300SpecialityRows, Rtf, reports::FileFormat::Rtf)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PrintedFormFile_300SpecialityRows, Text, reports::FileFormat::Text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PrintedFormFile_300SpecialityRows, Xlsx, reports::FileFormat::Xlsx)->Unit(benchmark::kMillisecond);

// The protocol of the head's random figures (every ratio they break) as a
// workbook: the names of its rooms, then the XLSX bytes. "ratio": beside
// the bare read of the institution's rows.
void BM_ProtocolWorkbook_RandomFigures(benchmark::State& state) {
    auto db = db::Database::open(folder300().database(), bench::kPassword);
    const auto description = form::FormDescription::load(db, form::kFormId);
    const auto records = checks::runChecksForInstitution(db, 1).records;
    using Clock = std::chrono::steady_clock;
    double bare = 0, made = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(bench::bareRead(db, "ID = 1"));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(reports::xlsxBytes(front::protocolWorkbook(db, description, records)).size());
        const auto t2 = Clock::now();
        bare += std::chrono::duration<double>(t1 - t0).count();
        made += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    state.counters["records"] = static_cast<double>(records.size());
    state.counters["bare_ms"] = bare * 1e3 / static_cast<double>(state.iterations());
    state.counters["ratio"] = made / bare;
}
BENCHMARK(BM_ProtocolWorkbook_RandomFigures)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
