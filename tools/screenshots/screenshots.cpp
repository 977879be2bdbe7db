// Saves pictures of the main window on several pages, for a reader to look
// at: kmt3_screenshots --dir PROGRAM_FOLDER --out DIR

#include "app/checks/protocol_panel.h"
#include "app/checks/protocol_controller.h"
#include "app/entry/section_page.h"
#include "app/entry/section_pages.h"
#include "app/main/main_window.h"
#include "app/widgets/form_grid.h"
#include "app/ui/user_dialogs.h"
#include "front/program_setup.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTabWidget>
#include <QTimer>

#include <iostream>

using namespace kmt3;

namespace {

// A message the windows would show is printed instead; questions are
// answered yes, file choices cancelled.
class PrintedDialogs : public app::UserDialogs {
public:
    // Prints only the text; parent, caption and icon are ignored.
    void message(QWidget*, const QString& text, const QString&, Icon) override {
        std::cout << "message: " << text.toStdString() << "\n";
    }
    // Prints the question like a message and answers yes whatever buttons are offered.
    bool ask(QWidget* parent, const QString& text, const QString& caption, Icon icon, Buttons) override {
        message(parent, text, caption, icon);
        return true;
    }
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    // Reports success without opening anything.
    bool openUrl(const QUrl&) override { return true; }
};

}  // namespace

// Builds the main window on the chosen program folder. For each Shot it selects a page, sets its
// study form and inner index, and saves a PNG of the window, printing each file path. Dialogs are
// replaced first, so no window waits for a click.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption dirOption(QStringLiteral("dir"), QStringLiteral("program folder"), QStringLiteral("PATH"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("output folder"), QStringLiteral("DIR"));
    // The window's size in points (a laptop at 150 %: QT_SCALE_FACTOR=1.5
    // with --size 910x512).
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("window size in points"), QStringLiteral("WxH"),
                                        QStringLiteral("1600x1000"));
    parser.addOption(dirOption);
    parser.addOption(outOption);
    parser.addOption(sizeOption);
    parser.process(app);
    // Output defaults to the current folder, and mkpath creates any missing parents.
    const QString out = parser.value(outOption).isEmpty() ? QStringLiteral(".") : parser.value(outOption);
    QDir().mkpath(out);

    app::setDialogs(std::make_unique<PrintedDialogs>());
    const auto folder = front::resolveProgramFolder(parser.value(dirOption), QCoreApplication::applicationDirPath());
    app::MainWindow window(folder, front::loadSettings(folder), db::Database{});
    // A size such as 1600x1000 splits into two numbers; a missing or non-numeric part becomes 0.
    const QStringList size = parser.value(sizeOption).split(QLatin1Char('x'));
    window.resize(size.value(0).toInt(), size.value(1).toInt());
    window.show();

    // section is the page index passed to window.page. An inner below 0 leaves the page's inner
    // index as it is, and a vo of 0 leaves its study form as it is. name is the PNG base name.
    struct Shot {
        int section;
        int inner;
        int vo;
        const char* name;
    };
    const Shot shots[] = {
        {1, -1, 0, "01-section-1.1"},        {3, 0, 1, "02-section-2.1.1-speciality"},
        {3, 2, 1, "03-section-2.1.1-totals"}, {5, 2, 3, "04-section-2.1.3-totals"},
        {5, 0, 1, "05-section-2.1.3-speciality"}, {6, -1, 1, "06-section-2.2-appendix"},
        {7, -1, 5, "07-section-2.3"},        {12, 2, 1, "08-section-2.8-totals"},
        {13, 1, 1, "09-section-2.9-row4"},   {14, -1, 7, "10-section-2.10"},
        {15, -1, 0, "11-section-3.1.1"},     {18, -1, 0, "12-section-3.3"},
    };
    for (const auto& s : shots) {
        auto* page = window.page(s.section);
        // Sections the window does not have are skipped.
        if (page == nullptr) continue;
        window.pages()->setCurrentWidget(page);
        if (s.vo > 0) page->setStudyForm(s.vo);
        if (s.inner >= 0) page->setInnerIndex(s.inner);
        window.pages()->pageChange();
        // Pending events are handled so the grab shows the new page state.
        QApplication::processEvents();
        const QString file = out + QLatin1Char('/') + QLatin1String(s.name) + QStringLiteral(".png");
        window.grab().save(file);
        std::cout << file.toStdString() << "\n";
    }
    // Where the keyboard is: on the bar's first button, on the page tabs, on
    // a cell of a grid.
    QApplication::setActiveWindow(&window);
    window.pages()->setCurrentIndex(5);
    window.pages()->pageChange();
    QApplication::processEvents();
    const auto panes = window.panes();
    // Names follow pane positions, and the nullptr entries leave panes 1 and 3 without a picture.
    // The loop stops at the shorter of the two lists.
    const char* names[] = {"14-focus-button", nullptr, "15-focus-tab", nullptr, "16-focus-cell"};
    for (std::size_t i = 0; i < panes.size() && i < std::size(names); ++i) {
        if (names[i] == nullptr) continue;
        // On a grid pane, the current cell is set to the one nextEditable finds starting from row
        // 2, column 0.
        if (auto* view = qobject_cast<app::FormGridView*>(panes[i]))
            view->setCurrentIndex(view->nextEditable(view->model()->index(2, 0), true));
        QApplication::setActiveWindow(&window);
        panes[i]->setFocus(Qt::TabFocusReason);
        // Runs several rounds of events before the grab so that focus changes are painted.
        for (int round = 0; round < 5; ++round) QApplication::processEvents();
        const QString file = out + QLatin1Char('/') + QLatin1String(names[i]) + QStringLiteral(".png");
        window.grab().save(file);
        std::cout << file.toStdString() << "\n";
    }
    // The control protocol of the head institution.
    window.pages()->setCurrentIndex(5);
    // The action named Control is triggered directly, and the window is grabbed after one round of
    // events.
    window.command(QStringLiteral("Control"))->trigger();
    QApplication::processEvents();
    window.grab().save(out + QStringLiteral("/13-control-protocol.png"));
    std::cout << (out + QStringLiteral("/13-control-protocol.png")).toStdString() << "\n";
    // The program ends without app.exec(), since every picture has been taken by then.
    return 0;
}
