// The institution selector: the institution changes by a deliberate choice
// alone; and the window while the database is held by another copy.

#include "app/entry/built_page.h"
#include "app/entry/data_rows_model.h"
#include "app/details/details_window.h"

#include <QAbstractItemModel>
#include "app/widgets/institution_selector.h"
#include "app/main/lock_wait_indicator.h"
#include "app_fixture.h"
#include "core/db/engine_error.h"
#include "core/db/lock_file.h"
#include "core/startup/startup.h"

#include <QApplication>
#include <QComboBox>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWheelEvent>

#include <functional>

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

// The item of an institution in the selector's list.
QModelIndex itemOf(app::InstitutionSelector* selector, int id) {
    const auto* m = selector->tree()->model();
    for (const QModelIndex head = m->index(0, 0); const QModelIndex i : {head, m->index(0, 0, head), m->index(1, 0, head)})
        if (i.data(Qt::UserRole + 1).toInt() == id) return i;
    return {};
}

// On a selector of the head (id 1) and its branches 2 and 3, on the head:
// nothing but a choice in the list moves it.
void checkSelector(app::InstitutionSelector* selector, const QString& where) {
    QApplication::setActiveWindow(selector->window());
    selector->locate(1);
    QSignalSpy closedUp(selector, &app::InstitutionSelector::closedUp);
    auto* tree = selector->tree();
    auto open = [&] {
        selector->setFocus();
        QTest::keyClick(selector, Qt::Key_Down);
        QVERIFY(tree->isVisible());
    };
    struct Action {
        const char* name;
        std::function<void()> act;
    };
    const Action kept[] = {
        {"wheel down", [&] { turnWheel(selector, -120); }},
        {"wheel up", [&] { turnWheel(selector, 120); }},
        {"Up, PgDown, PgUp, End, Home", [&] {
             selector->setFocus();
             for (const auto key : {Qt::Key_Up, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_End, Qt::Key_Home})
                 QTest::keyClick(selector, key);
         }},
        {"first letters", [&] {
             typeLetter(selector, QStringLiteral("ф"));
             typeLetter(selector, QStringLiteral("Ф"));
         }},
        {"highlight moved, Escape", [&] {
             open();
             QTest::keyClick(tree, Qt::Key_Down);
             QTest::keyClick(tree, Qt::Key_Down);
             QTest::keyClick(tree, Qt::Key_Escape);
         }},
        {"hovered, list closed with F4", [&] {
             open();
             QTest::mouseMove(tree->viewport(), tree->visualRect(itemOf(selector, 3)).center());
             tree->setCurrentIndex(itemOf(selector, 3));
             QTest::keyClick(tree, Qt::Key_F4);
         }},
    };
    for (const Action& a : kept) {
        a.act();
        QApplication::processEvents();
        QVERIFY2(!tree->isVisible(), qPrintable(where + QStringLiteral(", ") + QLatin1String(a.name)));
        QVERIFY2(selector->current()->id == 1 && selector->currentText() == QStringLiteral("Колледж"),
                 qPrintable(where + QStringLiteral(", ") + QLatin1String(a.name) + QStringLiteral(": ") + selector->currentText()));
        QVERIFY2(closedUp.count() == 0, qPrintable(where + QStringLiteral(", ") + QLatin1String(a.name)));
    }
    // The choices: a click on an item, Enter on the one highlighted.
    open();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(itemOf(selector, 3)).center());
    QCOMPARE(selector->current()->id, 3);
    QCOMPARE(selector->currentText(), QStringLiteral("Филиал 2"));
    QCOMPARE(closedUp.count(), 1);
    // The mouse away from the list, whose hover would move the highlight.
    QTest::mouseMove(selector->window(), QPoint(1, 1));
    open();
    QTest::keyClick(tree, Qt::Key_Up);
    QTest::keyClick(tree, Qt::Key_Return);
    QCOMPARE(selector->current()->id, 2);
    QCOMPARE(selector->currentText(), QStringLiteral("Филиал 1"));
    QCOMPARE(closedUp.count(), 2);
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
    // The institution changes only by a deliberate choice: a click or Enter
    // on an item of the open list. Everything else a hand does on or over the
    // selector keeps it, in the main window and in «Реквизиты».
    void theInstitutionChangesOnlyByADeliberateChoice() {
        AppFixture f(2);
        f.folder.open().exec(
            "INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3) VALUES (2, 22, 0, 1, 1, 0, 1)");
        auto w = f.openWindow();
        QApplication::setActiveWindow(w.get());
        showPage(*w, 1);
        checkSelector(w->selector(), QStringLiteral("main window"));
        QCOMPARE(shownValue(*w), QStringLiteral("1"));  // the pages went along
        test::whenShown<app::DetailsWindow>([](app::DetailsWindow* d) {
            checkSelector(d->selector(), QStringLiteral("Реквизиты"));
            // Its drop-downs that save as they are chosen keep their value
            // under the wheel too.
            for (const char* name : {"TER", "TYPE_OU"}) {
                auto* box = d->findChild<QComboBox*>(QLatin1String(name));
                QVERIFY(box != nullptr);
                const int before = box->currentIndex();
                turnWheel(box, -120);
                turnWheel(box, -120);
                QCOMPARE(box->currentIndex(), before);
            }
            d->close();
        });
        test::clickCommand(*w, QStringLiteral("Details"));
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
        QString refusal;
        try {
            startup::runStartup(f.folder.folder, Settings{}, db);
        } catch (const Failure& e) {
            refusal = QString::fromStdString(e.what());
        }
        ::close(fd);
        QVERIFY(seen);
        QCOMPARE(refusal, QString::fromStdString(std::string(startup::kConnectErrorPrefix) +
                                                 db::databaseInUseMessage(f.folder.folder.database())));
        for (auto* top : QApplication::topLevelWidgets()) QVERIFY(top->objectName() != QLatin1String("LockWaitDialog"));
        QVERIFY(QApplication::overrideCursor() == nullptr);
        db::setLockWait({});
        // Once the copy lets go, the program starts at once.
        QCOMPARE(startup::runStartup(f.folder.folder, Settings{}, db), startup::StartWindow::Main);
    }
};

QTEST_MAIN(SelectorTest)
#include "selector_test.moc"
