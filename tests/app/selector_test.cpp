// The institution selector: what the closed selector shows is what the pages
// show; and the window while the database is held by another copy.

#include "app/entry/built_page.h"
#include "app/entry/data_rows_model.h"

#include <QAbstractItemModel>
#include "app/widgets/institution_selector.h"
#include "app/main/lock_wait_indicator.h"
#include "app_fixture.h"
#include "core/db/engine_error.h"
#include "core/db/lock_file.h"
#include "core/startup/startup.h"

#include <QApplication>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace kmt3;
using test::AppFixture;
using test::columnOf;
using test::showPage;

namespace {

void turnWheel(QWidget* widget, int delta) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

void typeLetter(QWidget* widget, const QString& letter) {
    QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, letter);
    QApplication::sendEvent(widget, &event);
}

// What the page of section 1.1 shows in GR3 of its first row.
QString shownValue(app::MainWindow& w) {
    const auto* model = qobject_cast<app::BuiltPage*>(w.page(1))->model();
    const QAbstractItemModel* items = model;
    return items->data(items->index(0, columnOf(*model, 3))).toString();
}

}  // namespace

class SelectorTest : public QObject {
    Q_OBJECT
private slots:
    void aWheelTurnOnTheClosedSelectorMovesTheSelectionAndThePages() {
        AppFixture f(2);
        f.folder.open().exec(
            "INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3) VALUES (2, 22, 0, 1, 1, 0, 1)");
        auto w = f.openWindow();
        showPage(*w, 1);
        auto* selector = w->selector();
        QSignalSpy closedUp(selector, &app::InstitutionSelector::closedUp);
        QCOMPARE(w->currentInstitution(), 1);
        QCOMPARE(shownValue(*w), QStringLiteral("0"));

        struct Step {
            int delta;
            int id;
            const char* text;
            int said;
        };
        // Down the tree: the head, then its branches; no further at the end.
        for (const Step s : {Step{-120, 2, "Филиал 1", 1}, Step{120, 1, "Колледж", 2}, Step{-120, 2, "Филиал 1", 3},
                             Step{-120, 3, "Филиал 2", 4}, Step{-120, 3, "Филиал 2", 4}}) {
            turnWheel(selector, s.delta);
            QCOMPARE(w->currentInstitution(), s.id);
            QCOMPARE(selector->currentText(), QString::fromUtf8(s.text));
            QCOMPARE(closedUp.count(), s.said);
        }
        turnWheel(selector, 120);
        QCOMPARE(w->currentInstitution(), 2);
        QCOMPARE(shownValue(*w), QStringLiteral("1"));  // the pages went along
    }

    void keysOnTheClosedSelectorMoveTheSelection() {
        AppFixture f(2);
        auto w = f.openWindow();
        auto* selector = w->selector();
        QSignalSpy closedUp(selector, &app::InstitutionSelector::closedUp);
        struct Step {
            Qt::Key key;
            int id;
        };
        for (const Step s : {Step{Qt::Key_Down, 2}, Step{Qt::Key_End, 3}, Step{Qt::Key_Up, 2}, Step{Qt::Key_Home, 1},
                             Step{Qt::Key_PageDown, 2}}) {
            QTest::keyClick(selector, s.key);
            QCOMPARE(w->currentInstitution(), s.id);
            QCOMPARE(selector->currentText(), QString::fromStdString(selector->current()->name));
        }
        QCOMPARE(closedUp.count(), 5);
        // A letter: the next institution whose name begins with it.
        typeLetter(selector, QStringLiteral("К"));
        QCOMPARE(w->currentInstitution(), 1);
        typeLetter(selector, QStringLiteral("ф"));
        QCOMPARE(w->currentInstitution(), 2);
        QCOMPARE(selector->currentText(), QStringLiteral("Филиал 1"));
        QCOMPARE(closedUp.count(), 7);
    }

    void theWindowShowsThatItWaitsForTheLockThenSaysWhy() {
        AppFixture f(0);
        db::setLockWait(db::LockWait{std::chrono::milliseconds(600), {}});
        app::installLockWaitIndicator();
        const int fd = ::open(db::LockFile::pathFor(f.folder.folder.database()).c_str(), O_RDWR | O_CREAT, 0644);
        QCOMPARE(::flock(fd, LOCK_EX), 0);
        bool seen = false;
        QTimer::singleShot(200, [&] {
            auto* dialog = qApp->findChild<QProgressDialog*>(QStringLiteral("LockWaitDialog"));
            if (dialog == nullptr)
                for (auto* top : QApplication::topLevelWidgets())
                    if (top->objectName() == QLatin1String("LockWaitDialog")) dialog = qobject_cast<QProgressDialog*>(top);
            seen = dialog != nullptr && dialog->isVisible() && dialog->labelText() == QString::fromUtf8(app::kLockWaitText) &&
                   QApplication::overrideCursor() != nullptr &&
                   QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        });
        db::Database db;
        const auto outcome = startup::runStartup(f.folder.folder, Settings{}, db);
        ::close(fd);
        QVERIFY(seen);
        QCOMPARE(outcome.window, startup::StartWindow::None);
        QCOMPARE(QString::fromStdString(outcome.errorMessage),
                 QString::fromStdString(std::string(startup::kConnectErrorPrefix) +
                                        db::databaseInUseMessage(f.folder.folder.database())));
        for (auto* top : QApplication::topLevelWidgets()) QVERIFY(top->objectName() != QLatin1String("LockWaitDialog"));
        QVERIFY(QApplication::overrideCursor() == nullptr);
        db::setLockWait({});
        // Once the copy lets go, the program starts at once.
        QCOMPARE(startup::runStartup(f.folder.folder, Settings{}, db).window, startup::StartWindow::Main);
    }
};

QTEST_MAIN(SelectorTest)
#include "selector_test.moc"
