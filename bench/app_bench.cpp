// The main window: start-up until its first page is shown and until every
// page has been built, a page change on a
// speciality page with 300 rows, and the marks of violated ratios after a
// value stored there, each beside the bare read of the same rows.

#include "app/entry/data_rows_model.h"
#include "app/entry/designed_page.h"
#include "app/entry/live_check.h"
#include "app/entry/section_page.h"
#include "app/entry/section_pages.h"
#include "app/main/main_window.h"
#include "app/ui/user_dialogs.h"
#include "app/widgets/form_grid.h"
#include "bench_fixture.h"
#include "core/checks/live_check.h"
#include "core/db/db_builder.h"
#include "core/db/institutions.h"

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace kmt3;

namespace {

// A program folder whose head institution has 300 speciality rows in row 1
// of section 2.1.1 (form of study 1), besides full generated figures.
const std::filesystem::path& folder300() {
    static const std::filesystem::path dir = [] {
        const auto d = std::filesystem::temp_directory_path() / "kmt3-bench-app";
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        std::filesystem::copy_file(bench::generatedDatabase(0, 5), d / "DBKMT3.mdb");
        auto db = db::Database::open(d / "DBKMT3.mdb", bench::kPassword);
        db.exec("DELETE FROM T_DATA WHERE ID = 1 AND ID_SECTION = 3 AND ID_VO = 1 AND ID_ROW = 1 AND DIC_VAL <> 0");
        db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR4, GR5) "
                "SELECT 1, 22, 1, 3, 1, ID_DIC, 10, 5 FROM T_DICTIONARY WHERE DIC_TYPE = 1 LIMIT 300");
        db.exec("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR4, GR5) "
                "SELECT 1, 22, 1, 3, 1, ID_DIC, 10, 5 FROM T_DICTIONARY WHERE DIC_TYPE = 2 LIMIT 300 - "
                "(SELECT count(*) FROM T_DATA WHERE ID = 1 AND ID_SECTION = 3 AND ID_VO = 1 AND ID_ROW = 1 "
                "AND DIC_VAL <> 0)");
        return d;
    }();
    return dir;
}

// A program folder whose head institution has 49,999 branches.
const std::filesystem::path& folder50000() {
    static const std::filesystem::path dir = [] {
        const auto d = std::filesystem::temp_directory_path() / "kmt3-bench-app-50000";
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        db::createDatabase(d / "DBKMT3.mdb", bench::kPassword, KMT3_DATA_DIR, db::DatabaseType::Head);
        auto db = db::Database::open(d / "DBKMT3.mdb", bench::kPassword);
        db.execScript(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
            "INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) SELECT i, 1, "
            "CASE i WHEN 1 THEN 'Колледж' ELSE 'Филиал № ' || i END FROM n;");
        return d;
    }();
    return dir;
}

// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM").
long statusKb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    return 0;
}

const char* kSpecialityRows = "ID = 1 AND ID_SECTION = 3 AND ID_VO = 1 AND ID_ROW = 1 AND DIC_VAL <> 0";

void BM_BareRead_Institution(benchmark::State& state) {
    auto db = db::Database::open(folder300() / "DBKMT3.mdb", bench::kPassword);
    for (auto _ : state) benchmark::DoNotOptimize(bench::bareRead(db, "ID = 1"));
}
BENCHMARK(BM_BareRead_Institution)->Unit(benchmark::kMillisecond);

// Start-up until the window is shown with its first section page bound and
// painted: what the user waits for before the first key.
void BM_StartupToFirstPageShown(benchmark::State& state) {
    const ProgramFolder folder{folder300()};
    for (auto _ : state) {
        app::MainWindow window(folder, Settings{}, db::Database{});
        window.resize(1400, 900);
        window.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.currentInstitution());
        window.close();
    }
}
BENCHMARK(BM_StartupToFirstPageShown)->Unit(benchmark::kMillisecond);

// Start-up, then every section page shown once, as by Ctrl+PgDown through
// the tabs: every page built, bound and painted.
void BM_StartupToEveryPageBuilt(benchmark::State& state) {
    const ProgramFolder folder{folder300()};
    int pages = 0;
    for (auto _ : state) {
        app::MainWindow window(folder, Settings{}, db::Database{});
        window.resize(1400, 900);
        window.show();
        QApplication::processEvents();
        pages = window.pages()->count();
        for (int i = 1; i < pages; ++i) {
            window.pages()->setCurrentIndex(i);
            QApplication::processEvents();
        }
        benchmark::DoNotOptimize(window.activePage());
        window.close();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_StartupToEveryPageBuilt)->Unit(benchmark::kMillisecond);

// The institution list as the selector reads it, and the window opening on
// it; the memory the window takes at its peak above what was held before.
void BM_BareRead_50000Institutions(benchmark::State& state) {
    auto db = db::Database::open(folder50000() / "DBKMT3.mdb", bench::kPassword);
    for (auto _ : state) benchmark::DoNotOptimize(db::listInstitutions(db).size());
}
BENCHMARK(BM_BareRead_50000Institutions)->Unit(benchmark::kMillisecond);

void BM_StartupToMainWindowShown_50000Institutions(benchmark::State& state) {
    const ProgramFolder folder{folder50000()};
    long peakKb = 0;
    for (auto _ : state) {
        const long before = statusKb("VmRSS");
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
        {
            app::MainWindow window(folder, Settings{}, db::Database{});
            window.resize(1400, 900);
            window.show();
            QApplication::processEvents();
            benchmark::DoNotOptimize(window.currentInstitution());
            window.close();
        }
        peakKb = std::max(peakKb, statusKb("VmHWM") - before);
    }
    state.counters["peak_mb"] = static_cast<double>(peakKb) / 1024.0;
}
BENCHMARK(BM_StartupToMainWindowShown_50000Institutions)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_BareRead_300SpecialityRows(benchmark::State& state) {
    auto db = db::Database::open(folder300() / "DBKMT3.mdb", bench::kPassword);
    std::int64_t rows = 0;
    for (auto _ : state) benchmark::DoNotOptimize(rows = bench::bareRead(db, kSpecialityRows));
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_BareRead_300SpecialityRows)->Unit(benchmark::kMillisecond);

void BM_PageChange_300SpecialityRows(benchmark::State& state) {
    app::MainWindow window(ProgramFolder{folder300()}, Settings{}, db::Database{});
    window.resize(1400, 900);
    window.show();
    QApplication::processEvents();
    auto* page = window.page(3);
    auto* other = window.page(6);
    for (auto _ : state) {
        // Away and back: the second change binds the 300 rows.
        state.PauseTiming();
        window.pages()->setCurrentWidget(other);
        QApplication::processEvents();
        state.ResumeTiming();
        window.pages()->setCurrentWidget(page);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_PageChange_300SpecialityRows)->Unit(benchmark::kMillisecond);

// The window on the 300 speciality rows of 2.1.1, row 01, form of study 1.
struct SpecialityPage {
    app::MainWindow window{ProgramFolder{folder300()}, Settings{}, db::Database{}};
    app::DesignedPage* page = nullptr;
    app::DataRowsModel* model = nullptr;
    QModelIndex cell;  // GR5 of the first row
    int value = 0;

    SpecialityPage() {
        window.resize(1400, 900);
        window.show();
        QApplication::processEvents();
        window.pages()->setCurrentWidget(window.page(3));
        QApplication::processEvents();
        page = qobject_cast<app::DesignedPage*>(window.page(3));
        model = page->specialityModel(0);
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->columns()[static_cast<std::size_t>(c)].valueColumn == 5) cell = model->index(0, c);
        QApplication::processEvents();
    }

    // A value typed into the cell and posted: its row written, the totals
    // rebuilt, the step kept. Every other value breaks a ratio.
    void store() {
        model->setData(cell, QString::number(++value % 2 == 0 ? 5 : 7 + value % 5), Qt::EditRole);
    }

    // The checks of the institution in memory, the marks set on every page,
    // and what they changed painted, as the event loop paints it.
    void marksRepainted() {
        window.liveCheck()->run(window.currentInstitution());
        QApplication::processEvents();
    }
};

// From a value stored to the marks repainted (the store itself not timed).
void BM_MarksAfterStoredValue_300SpecialityRows(benchmark::State& state) {
    SpecialityPage p;
    std::int64_t marks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        p.store();
        state.ResumeTiming();
        p.marksRepainted();
        marks = p.window.liveCheck()->marks()->count();
    }
    state.counters["violations"] = static_cast<double>(marks);
    state.counters["rows"] = p.model->rowCount();
}
BENCHMARK(BM_MarksAfterStoredValue_300SpecialityRows)->Unit(benchmark::kMillisecond);

// The checks of the institution in memory alone, beside the bare read.
void BM_CheckInMemory_Institution(benchmark::State& state) {
    auto db = db::Database::open(folder300() / "DBKMT3.mdb", bench::kPassword);
    std::size_t violations = 0;
    for (auto _ : state) benchmark::DoNotOptimize(violations = checks::checkInMemory(db, 1).size());
    state.counters["violations"] = static_cast<double>(violations);
}
BENCHMARK(BM_CheckInMemory_Institution)->Unit(benchmark::kMillisecond);

// The same with the store: the write, the totals and the step, then the marks.
void BM_StoreThenMarks_300SpecialityRows(benchmark::State& state) {
    SpecialityPage p;
    for (auto _ : state) {
        p.store();
        p.marksRepainted();
    }
}
BENCHMARK(BM_StoreThenMarks_300SpecialityRows)->Unit(benchmark::kMillisecond);

// No window of the measures asks or tells anything that needs an answer.
class QuietDialogs : public app::UserDialogs {
public:
    void message(QWidget*, const QString&, const QString&, Icon) override {}
    bool ask(QWidget*, const QString&, const QString&, Icon, Buttons) override { return true; }
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    bool openUrl(const QUrl&) override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform warns about every top-level window.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication app(argc, argv);
    app::setDialogs(std::make_unique<QuietDialogs>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
