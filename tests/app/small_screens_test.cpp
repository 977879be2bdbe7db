// A laptop's screen at 125 and 150 %, the clerks' usual ones: the program
// on a screen of 1024 × 576 points (1536 × 864 pixels at 150 %) and of
// 1280 × 720 points (1600 × 900 at 125 %). Every page shows several rows of
// its main grid, and every window fits on the screen with its title bar in
// reach. The screen is the offscreen platform's, set before the program
// starts (KMT3_TEST_SCREEN: "1536x864@144", pixels and logical dots per inch).

#include "app/details/details_window.h"
#include "app/entry/classifier_window.h"
#include "app/entry/designed_page.h"
#include "app/entry/section_page.h"
#include "app/entry/section_pages.h"
#include "app/exchange/folder_window.h"
#include "app/exchange/merge_window.h"
#include "app/help/help_window.h"
#include "app/main/first_start_dialog.h"
#include "app/reports/about_box.h"
#include "app/reports/report_preview_window.h"
#include "app/reports/reports_window.h"
#include "app/widgets/branch_name_dialog.h"
#include "app/widgets/form_grid.h"
#include "app_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

using namespace kmt3;

namespace {

// The rows a page's main grid shows at least (all, when it has fewer).
constexpr int kLeastRows = 4;
// The room a window manager's title bar takes above a window.
constexpr int kTitleBar = 32;

// The main window as the program opens it, maximized: the whole screen but
// the window manager's title bar.
std::unique_ptr<app::MainWindow> openMaximized(test::AppFixture& f) {
    auto w = std::make_unique<app::MainWindow>(f.folder.folder, Settings{}, db::Database{});
    // The margins keep the frame inside the room that outside() allows, which is the available
    // area less kTitleBar at the top; on a 1024 × 576 screen the window gets x 2, y 34 and a size
    // of 1020 × 540.
    w->setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(2, kTitleBar + 2, -2, -2));
    w->show();
    QApplication::setActiveWindow(w.get());
    // The layout and sizes must settle first, or the grids' rows would be measured before they
    // have their final heights.
    test::settle();
    return w;
}

// Rows of a grid seen whole.
int rowsSeen(app::FormGrid* grid) {
    auto* view = grid->view();
    int seen = 0;
    // A row counts only if its whole height lies in the viewport; rows scrolled above it have a
    // negative position. For example, with a viewport 100 high and rows 30 high, the rows at 0, 30
    // and 60 count, and the row at 90 (ending at 120) does not, so the result is 3.
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        const int y = view->rowViewportPosition(r);
        if (y >= 0 && y + view->rowHeight(r) <= view->viewport()->height()) ++seen;
    }
    return seen;
}

// Where a window is not on the screen, or nothing when it is.
QString outside(QWidget* window) {
    const QRect screen = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    // The top kTitleBar points are excluded so that a window flush with the screen's top edge,
    // whose title bar would be out of reach, fails the check. For example, a frame at y 10 lies
    // outside a room that starts at 32.
    const QRect room = screen.adjusted(0, kTitleBar, 0, 0);
    if (room.contains(frame)) return {};
    return QStringLiteral("%1 «%2» at %3,%4 %5×%6 on a screen of %7×%8")
        .arg(QString::fromLatin1(window->metaObject()->className()), window->windowTitle())
        .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
        .arg(screen.width()).arg(screen.height());
}

// Every window shown while it lives, looked at once it is laid out and placed.
class WindowWatch : public QObject {
public:
    // Installed on the application, so every object's events pass through eventFilter; the
    // destructor removes it so the filter does not outlive the watch.
    WindowWatch() { qApp->installEventFilter(this); }
    ~WindowWatch() override { qApp->removeEventFilter(this); }
    // seen holds the class names of the windows looked at; misplaced holds outside()'s description
    // of each one found off the screen.
    QStringList seen, misplaced;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Show || w == nullptr || !w->isWindow()) return false;
        // Popups and tooltips, such as drop-down lists, are left out; they are not windows with a
        // title bar.
        if (w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) return false;
        // The check is put off to the event loop because at Show the window is not yet laid out or
        // placed. The QPointer and the isVisible test skip a window deleted or closed before then.
        // The filter always returns false, so the Show event goes on as usual.
        QTimer::singleShot(0, this, [this, w = QPointer<QWidget>(w)] {
            if (!w || !w->isVisible()) return;
            seen << QString::fromLatin1(w->metaObject()->className());
            if (const QString where = outside(w); !where.isEmpty()) misplaced << where;
        });
        return false;
    }
};

void clickButton(QWidget* window, const char* name) {
    auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(name));
    // The button is found by its object name. If it is missing, QVERIFY2 marks the test failed and
    // returns from this helper only.
    QVERIFY2(button != nullptr, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace

class SmallScreensTest : public QObject {
    Q_OBJECT
private slots:
    void theScreenIsALaptops() {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // These lines check the screen that main configured: with the default of 864 pixels at 144
        // dpi against a base of 96, the logical height is 576, which is within 720.
        QVERIFY2(screen->availableGeometry().height() <= 720, qPrintable(QString::number(screen->availableGeometry().height())));
        QVERIFY(screen->devicePixelRatio() > 1.0 || screen->logicalDotsPerInch() > 96);
    }

    void everyPageShowsRowsOfItsMainGrid() {
        test::AppFixture f(1);
        test::generateFigures(f.folder, 3, 8);
        auto w = openMaximized(f);
        QCOMPARE(outside(w.get()), QString());
        QStringList few;
        test::visitEveryPage(*w, [&](const form::SectionInfo& section, int i) {
            app::FormGrid* grid = w->activePage()->grids().front();
            const int rows = grid->model()->rowCount();
            const int seen = rowsSeen(grid);
            // The bar is the smaller of kLeastRows and the grid's size: a grid of 2 rows must show
            // both, and one of 20 must show 4.
            if (seen < std::min(kLeastRows, rows))
                few << QStringLiteral("%1 (inner page %2): %3 of %4 rows seen")
                           .arg(QString::fromStdString(section.name)).arg(i).arg(seen).arg(rows);
        });
        QVERIFY2(few.isEmpty(), qPrintable(few.join(QLatin1Char('\n'))));
    }

    void everyWindowFitsTheScreen() {
        test::AppFixture f(1);
        test::generateFigures(f.folder, 3, 8);
        test::MessageBoxWatch boxes;
        WindowWatch windows;
        auto w = openMaximized(f);

        // Each whenShown handler is registered before the command that opens its window, and it
        // closes that window so the next command can run. The WindowWatch has already recorded the
        // window at its Show.
        test::whenShown<app::DetailsWindow>([](app::DetailsWindow* d) {
            // AddFIL opens the branch-name dialog, which is cancelled, before the details window
            // itself is closed.
            test::whenShown<app::BranchNameDialog>([](app::BranchNameDialog* b) { clickButton(b, "Cancel"); });
            test::clickCommand(d->commandBar(), QStringLiteral("AddFIL"));
            test::clickCommand(d->commandBar(), QStringLiteral("Close"));
        });
        test::clickCommand(*w, QStringLiteral("Details"));

        test::whenShown<app::ReportsWindow>([](app::ReportsWindow* r) {
            test::whenShown<app::ReportPreviewWindow>([](app::ReportPreviewWindow* p) { p->close(); });
            QTest::mouseClick(r->showButton(), Qt::LeftButton, {}, QPoint(8, r->showButton()->height() / 2));
            clickButton(r, "btnClose");
        });
        test::clickCommand(*w, QStringLiteral("Report"));

        test::showPage(*w, 3, 1, 0);
        auto* page = qobject_cast<app::DesignedPage*>(w->activePage());
        test::whenShown<app::ClassifierWindow>([](app::ClassifierWindow* c) { clickButton(c, "btnClose"); });
        page->specialityGrid(0)->view()->setFocus();
        // Insert on the speciality grid opens the classifier window, which its handler closes.
        QTest::keyClick(page->specialityGrid(0)->view(), Qt::Key_Insert);

        test::whenShown<app::AboutBox>([](app::AboutBox* box) { box->close(); });
        test::clickCommand(*w, QStringLiteral("About"));

        test::whenShown<app::FolderWindow>([](app::FolderWindow* window) { clickButton(window, "btnClose"); });
        test::clickCommand(*w, QStringLiteral("MakeBackup"));

        test::whenShown<app::MergeWindow>([](app::MergeWindow* m) {
            test::clickCommand(m->findChild<QToolBar*>(QStringLiteral("MergeCommandBar")), QStringLiteral("Close"));
        });
        test::clickCommand(*w, QStringLiteral("LoadDataFil"));

        // The control protocol under the pages, and a file dialog of its export.
        test::clickCommand(*w, QStringLiteral("Control"));
        // Real dialogs are used so that saveFile shows a genuine QFileDialog, which the handler
        // rejects at once.
        app::setDialogs(app::realDialogs());
        test::whenShown<QFileDialog>([](QFileDialog* d) { d->reject(); });
        app::dialogs().saveFile(w.get(), QStringLiteral("Экспорт"), QDir::homePath(), QStringLiteral("Текст (*.txt)"));

        {
            // Each of these windows is scoped so it is destroyed after being shown and settled;
            // its deferred check runs within that settle.
            app::FirstStartDialog first(f.folder.folder, w.get());
            first.show();
            test::settle();
        }
        {
            app::HelpWindow help(QStringLiteral(KMT3_DATA_DIR "/help"), QDir::tempPath(), w.get());
            help.show();
            test::settle();
        }
        // This last settle runs any checks still queued before the results are read.
        test::settle();
        for (const char* kind : {"DetailsWindow", "BranchNameDialog", "ReportsWindow", "ReportPreviewWindow",
                                 "ClassifierWindow", "AboutBox", "FolderWindow", "MergeWindow", "QFileDialog",
                                 "FirstStartDialog", "HelpWindow"})
            QVERIFY2(windows.seen.contains(QStringLiteral("kmt3::app::") + QLatin1String(kind)) ||
                         windows.seen.contains(QLatin1String(kind)),
                     kind);
        QVERIFY2(windows.misplaced.isEmpty(), qPrintable(windows.misplaced.join(QLatin1Char('\n'))));
    }
};

int main(int argc, char** argv) {
    // The offscreen platform's one screen, as the test asks for it.
    const QByteArray asked = qgetenv("KMT3_TEST_SCREEN").isEmpty() ? QByteArray("1536x864@144") : qgetenv("KMT3_TEST_SCREEN");
    const QList<QByteArray> parts = asked.split('@');
    const QList<QByteArray> size = parts.value(0).split('x');
    // The temporary directory lives until main returns, so the configuration file stays in place
    // for the whole run.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    // If the configuration file cannot be written, the test exits with 2 before any test runs.
    if (!file.open(QIODevice::WriteOnly)) return 2;
    file.write(QStringLiteral(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": %1, "height": %2,
        "logicalDpi": %3, "logicalBaseDpi": 96, "dpr": 1.0}]})")
                   .arg(QString::fromLatin1(size.value(0)), QString::fromLatin1(size.value(1)), QString::fromLatin1(parts.value(1)))
                   .toUtf8());
    file.close();
    // The platform must be set before the QApplication is created, because the platform is chosen
    // at that point; a logicalDpi of 144 against a base of 96 gives a scale of 1.5.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toUtf8());
    QApplication app(argc, argv);
    SmallScreensTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "small_screens_test.moc"
