// Small things a clerk reads: hints that wrap at words and placeholders
// shown whole in every window that has them, zoom buttons that say the zoom
// in use, F1 that opens the guide with the heading of what the user is doing
// at the top of its window.

#include "app/checks/protocol_panel.h"
#include "app/details/details_window.h"
#include "app/entry/classifier_window.h"
#include "app/entry/designed_page.h"
#include "app/entry/section_pages.h"
#include "app/help/help_window.h"
#include "app/reports/report_preview.h"
#include "app/reports/report_preview_window.h"
#include "app/reports/reports_window.h"
#include "app/widgets/form_grid.h"
#include "app_fixture.h"
#include "core/datagen/datagen.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QGraphicsView>
#include <QLabel>
#include <QScopeGuard>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>

#include <filesystem>
#include <functional>

using namespace kmt3;
using test::AppFixture;
using test::whenShown;

namespace {

// The lines a word-wrapped label draws its plain text in.
QStringList labelLines(const QLabel* label) {
    QTextLayout layout(label->text(), label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const int width = label->contentsRect().width() - 2 * label->margin();
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << label->text().mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

// The width a line editor gives its text: its contents less the buttons
// inside it and the editor's own margins.
int textRoom(const QLineEdit* edit) {
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    opt.rect = edit->rect();
    opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
    int room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit).width();
    for (const auto* side : edit->findChildren<QToolButton*>())
        if (side->isVisible()) room -= side->width();
    return room - 4;  // the editor's horizontal margin on each side
}

// A window that has hints or placeholders: how it is opened from the main
// window, and what is done in it before it is read.
struct HintWindow {
    QString name;
    std::function<void(app::MainWindow&)> open;
    const char* className;
    std::function<void(QWidget*)> prepare;
};

}  // namespace

class HintsAndHelpTest : public QObject {
    Q_OBJECT
private slots:
    void hintsWrapAtWordsAndPlaceholdersAreWhole() {
        const HintWindow windows[] = {
            {QStringLiteral("classifier"),
             [](app::MainWindow& w) {
                 auto* page = qobject_cast<app::DesignedPage*>(w.page(12));  // 2.8: its longest title
                 w.pages()->setCurrentWidget(page);
                 page->specialityGrid(0)->view()->setFocus();
                 QTest::keyClick(page->specialityGrid(0)->view(), Qt::Key_Insert);
             },
             "kmt3::app::ClassifierWindow",
             [](QWidget* window) {
                 QApplication::setActiveWindow(window);
                 QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);  // the find field
             }},
            {QStringLiteral("Реквизиты"), [](app::MainWindow& w) { test::clickCommand(w, QStringLiteral("Details")); },
             "kmt3::app::DetailsWindow", [](QWidget*) {}},
        };
        AppFixture f;
        auto w = f.openWindow();
        int labels = 0, placeholders = 0;
        for (const HintWindow& hw : windows) {
            bool seen = false;
            whenShown(hw.className, [&](QWidget* window) {
                seen = true;
                const auto closing = qScopeGuard([window] { window->close(); });
                hw.prepare(window);
                QApplication::processEvents();
                for (const QLabel* label : window->findChildren<QLabel*>()) {
                    if (!label->isVisible() || !label->wordWrap() || label->text().isEmpty()) continue;
                    const QStringList lines = labelLines(label);
                    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
                        QVERIFY2(lines[i].endsWith(QLatin1Char(' ')),
                                 qPrintable(hw.name + QStringLiteral(": «") + lines.join(QStringLiteral("|")) + QStringLiteral("»")));
                    ++labels;
                }
                for (const QLineEdit* edit : window->findChildren<QLineEdit*>()) {
                    if (!edit->isVisible() || edit->placeholderText().isEmpty()) continue;
                    QVERIFY2(edit->fontMetrics().horizontalAdvance(edit->placeholderText()) <= textRoom(edit),
                             qPrintable(hw.name + QStringLiteral(": «%1» in %2 px").arg(edit->placeholderText()).arg(textRoom(edit))));
                    ++placeholders;
                }
            });
            hw.open(*w);
            QTRY_VERIFY(seen);
        }
        QVERIFY(labels >= 1 && placeholders >= 2);

        // The classifier's hint is its own text, whatever keeps its keys together.
        bool hinted = false;
        whenShown<app::ClassifierWindow>([&](app::ClassifierWindow* c) {
            for (const QLabel* label : c->findChildren<QLabel*>()) {
                QString text = label->text();
                text.remove(QChar(0x2060));
                hinted = hinted || text == QStringLiteral("Для поиска записи в таблице нажмите [Ctrl]+[F] ");
            }
            c->close();
        });
        windows[0].open(*w);
        QVERIFY(hinted);
    }

    void everyZoomButtonShowsTheZoomInUse() {
        AppFixture f;
        {
            auto db = f.folder.open();
            datagen::GenOptions o;
            o.specialities = 1;
            datagen::generateData(db, o);
            // A violation, so that the protocol shows.
            db.exec("UPDATE T_DATA SET GR5 = GR4 + 1 WHERE ID = 1 AND ID_SECTION = 9 AND ID_ROW = 1 AND ID_VO = 1");
        }
        auto w = f.openWindow();
        // A preview with a zoom button: how it is reached, then `use` on it.
        struct Member {
            QString name;
            std::function<void(const std::function<void(QWidget* owner, app::ReportPreview*)>&)> open;
        };
        const Member members[] = {
            {QStringLiteral("protocol"),
             [&](const std::function<void(QWidget*, app::ReportPreview*)>& use) {
                 test::clickCommand(*w, QStringLiteral("Control"));
                 QVERIFY(w->protocol()->isVisible());
                 use(w->protocol(), w->protocol()->preview());
             }},
            {QStringLiteral("preview of the printed form"),
             [&](const std::function<void(QWidget*, app::ReportPreview*)>& use) {
                 whenShown<app::ReportsWindow>([&](app::ReportsWindow* reports) {
                     whenShown<app::ReportPreviewWindow>([&](app::ReportPreviewWindow* preview) {
                         use(preview, preview->preview());
                         preview->close();
                         QTimer::singleShot(0, reports, &QDialog::reject);
                     });
                     QTest::mouseClick(reports->showButton(), Qt::LeftButton);
                 });
                 test::clickCommand(*w, QStringLiteral("Report"));
             }},
        };
        for (const Member& m : members) {
            QStringList seen;
            bool used = false;
            m.open([&](QWidget* owner, app::ReportPreview* preview) {
                used = true;
                // A failed check returns from here; the preview window still closes.
                auto* zoom = owner->findChild<QAction*>(QStringLiteral("ZoomActual"));
                QVERIFY2(zoom != nullptr, qPrintable(m.name));
                auto* bar = qobject_cast<QToolBar*>(zoom->associatedObjects().value(0));
                QVERIFY2(bar != nullptr, qPrintable(m.name));
                auto percent = [&] { return QStringLiteral("%1 %").arg(qRound(preview->zoomFactor() * 100)); };
                auto click = [&](const char* action) {
                    QTest::mouseClick(bar->widgetForAction(owner->findChild<QAction*>(QLatin1String(action))), Qt::LeftButton);
                    QApplication::processEvents();
                };
                auto shown = [&] { return bar->widgetForAction(zoom)->property("text").toString(); };
                // A window fitted to its width tells its zoom once it has its size.
                QTRY_VERIFY2(shown() == percent(), qPrintable(m.name + QStringLiteral(": ") + shown()));
                seen << shown();
                click("ZoomIn");
                QVERIFY2(shown() == percent() && shown() != seen.front(), qPrintable(m.name + QStringLiteral(": ") + shown()));
                // Ctrl and the wheel over the pages.
                auto* pages = preview->findChild<QGraphicsView*>()->viewport();
                const QPointF at(pages->width() / 2.0, pages->height() / 2.0);
                QWheelEvent wheel(at, pages->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                                  Qt::NoScrollPhase, false);
                QApplication::sendEvent(pages, &wheel);
                QVERIFY2(shown() == percent(), qPrintable(m.name + QStringLiteral(": ") + shown()));
                // The page's width fitted to the window: the zoom it takes, also
                // after the window changes its size.
                click(owner->findChild<QAction*>(QStringLiteral("ZoomFitWidth")) ? "ZoomFitWidth" : "FitWidth");
                QTRY_VERIFY2(shown() == percent(), qPrintable(m.name + QStringLiteral(": ") + shown()));
                owner->window()->resize(owner->window()->width() - 200, owner->window()->height());
                QTRY_VERIFY2(shown() == percent(), qPrintable(m.name + QStringLiteral(": ") + shown() + QStringLiteral(" ≠ ") + percent()));
                // The button itself brings the actual size back.
                QTest::mouseClick(bar->widgetForAction(zoom), Qt::LeftButton);
                QTRY_COMPARE(shown(), QStringLiteral("100 %"));
                QCOMPARE(preview->zoomFactor(), 1.0);
            });
            QTRY_VERIFY2(used, qPrintable(m.name));
        }
    }

    void f1ShowsTheHeadingOfWhatTheUserDoesAtTheTopOfTheGuide() {
        AppFixture f;
        test::copyHelp(f.folder.dir.path());
        auto w = f.openWindow();
        QApplication::setActiveWindow(w.get());
        // The heading of an anchor ("section-5") in the browser's document,
        // and how far it lies below the top of the browser's view.
        auto offset = [](app::HelpWindow* help, const QString& anchor) {
            auto* doc = help->browser()->document();
            for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
                for (auto it = b.begin(); !it.atEnd(); ++it)
                    if (it.fragment().charFormat().anchorNames().contains(anchor)) {
                        const int top = qRound(doc->documentLayout()->blockBoundingRect(b).top());
                        return top - help->browser()->verticalScrollBar()->value();
                    }
            }
            return -10000;
        };
        // The guide is dropped once the window system has told what it had
        // queued for it: an activation of a window already gone reads as the
        // program losing the focus, which closes the next menu as it opens.
        auto closeGuide = [&] {
            test::settle();
            delete w->findChild<app::HelpWindow*>();
        };
        // Every section page, from its grid: the guide opened anew, and the
        // guide already open at another page's heading.
        for (const bool fresh : {true, false}) {
            for (const auto& section : w->description().sections()) {
                if (fresh) closeGuide();
                // The main window is the one the user works in (the offscreen
                // platform has no window manager to activate it).
                QApplication::setActiveWindow(w.get());
                auto* page = w->page(section.id);
                auto* bar = w->pages()->tabBar();
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(w->pages()->indexOf(page)).center());
                page->grids().front()->view()->setFocus();
                QTest::keyClick(page->grids().front()->view(), Qt::Key_F1);
                auto* help = w->findChild<app::HelpWindow*>();
                const QString anchor = QStringLiteral("section-%1").arg(section.id);
                QVERIFY2(help != nullptr && help->isVisible(), qPrintable(anchor));
                QCOMPARE(help->topic(), QStringLiteral("sections.html#") + anchor);
                // Under the pages: where the user's data is.
                QVERIFY(help->findChild<QLabel*>(QStringLiteral("DataFolder"))->text().endsWith(
                    QString::fromStdString(f.folder.dir.path().string())));
                QTRY_VERIFY2(std::abs(offset(help, anchor)) <= 2,
                             qPrintable(QStringLiteral("%1%2: %3 px below the top")
                                            .arg(anchor, fresh ? QStringLiteral(", a new window") : QString())
                                            .arg(offset(help, anchor))));
            }
        }
        // The preview of the printed form: its heading in the page on printing.
        closeGuide();
        int previewOffset = -10000;
        whenShown<app::ReportsWindow>([&](app::ReportsWindow* reports) {
            whenShown<app::ReportPreviewWindow>([&](app::ReportPreviewWindow* preview) {
                QApplication::setActiveWindow(preview);
                QTest::keyClick(preview, Qt::Key_F1);
                if (auto* help = preview->findChild<app::HelpWindow*>()) {
                    test::settle();
                    previewOffset = offset(help, QStringLiteral("preview"));
                }
                preview->close();
                QTimer::singleShot(0, reports, &QDialog::reject);
            });
            QTest::mouseClick(reports->showButton(), Qt::LeftButton);
        });
        test::clickCommand(*w, QStringLiteral("Report"));
        QTRY_VERIFY2(std::abs(previewOffset) <= 2, qPrintable(QString::number(previewOffset)));
    }
};

QTEST_MAIN(HintsAndHelpTest)
#include "hints_and_help_test.moc"
