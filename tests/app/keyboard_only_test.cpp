// The main window with the keyboard alone, as a clerk who uses no mouse
// works: every command is reached by its access key (Alt and the underlined
// letter, then the letter of the menu's command) or by a key of its own,
// F6 and Shift+F6 go round the parts of the window, and wherever the
// keyboard is, its focus is seen. Keys go through the window system, as a
// keyboard's do.

#include "app/checks/protocol_panel.h"
#include "app/details/details_window.h"
#include "app/entry/designed_page.h"
#include "app/entry/section_pages.h"
#include "app/main/command_bar.h"
#include "app/widgets/form_grid.h"
#include "app/widgets/institution_selector.h"
#include "app_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace kmt3;

namespace {

// The window that has the keyboard: the one in front (a popup menu, a
// dialog) when the platform's focus stays behind, as a window manager gives it.
QWindow* keyboardWindow() {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup->windowHandle();
    if (QWidget* modal = QApplication::activeModalWidget()) return modal->windowHandle();
    if (QGuiApplication::focusWindow() != nullptr) return QGuiApplication::focusWindow();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("QMainWindow")) {
            QApplication::setActiveWindow(w);
            return w->windowHandle();
        }
    return nullptr;
}

// A key as the keyboard gives it to the window that has the focus: a
// letter with its text (a Russian layout's letter too), or a key.
void press(QChar letter, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWindow* window = keyboardWindow();
    QVERIFY(window != nullptr);
    const auto code = static_cast<int>(letter.toUpper().unicode());
    const QString text = modifiers & (Qt::AltModifier | Qt::ControlModifier) ? QString() : QString(letter);
    const QPointer<QWindow> to(window);
    qt_handleKeyEvent(window, QEvent::KeyPress, code, modifiers, text);
    if (to) qt_handleKeyEvent(to, QEvent::KeyRelease, code, modifiers, text);
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWindow* window = keyboardWindow();
    QVERIFY(window != nullptr);
    const QPointer<QWindow> to(window);
    qt_handleKeyEvent(window, QEvent::KeyPress, key, modifiers);
    if (to) qt_handleKeyEvent(to, QEvent::KeyRelease, key, modifiers);
}

// The letter of an access key ("&Реквизиты": Р).
QChar accessKey(const QString& caption) {
    const auto at = caption.indexOf(QLatin1Char('&'));
    return at >= 0 && at + 1 < caption.size() ? caption.at(at + 1) : QChar();
}

// Whether the focus is seen clearly on a widget: with the focus it draws a
// frame's worth of points otherwise than without (a frame two points wide
// round a cell of 24 × 16 points differs in some 150).
bool showsFocus(QWidget* widget) {
    if (!widget->hasFocus()) return false;
    const QImage with = widget->grab().toImage();
    QWidget* other = widget->window()->findChild<app::InstitutionSelector*>();
    if (other == widget || other == nullptr) other = widget->window()->findChild<QTabBar*>();
    other->setFocus(Qt::OtherFocusReason);
    const QImage without = widget->grab().toImage();
    widget->setFocus(Qt::OtherFocusReason);
    if (with.size() != without.size()) return true;
    int differ = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) differ += with.pixel(x, y) != without.pixel(x, y);
    return differ >= 150;
}

// A window a command opened goes with Escape, as from the keyboard.
void closeWithEscape(QWidget* window) {
    QApplication::setActiveWindow(window);
    const QPointer<QWindow> to(window->windowHandle());
    qt_handleKeyEvent(to, QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    if (to) qt_handleKeyEvent(to, QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
}

}  // namespace

class KeyboardOnlyTest : public QObject {
    Q_OBJECT
private slots:
    // Every command of the bar and its menus, through its access keys; the
    // window it opens shut with Escape.
    void everyCommandIsReachedByItsAccessKeys_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("window");  // the class of the window it opens, if any
        const QList<std::pair<const char*, const char*>> commands = {
            {"Details", "kmt3::app::DetailsWindow"},    {"Undo", ""},  {"Redo", ""},
            {"MakeXML", ""},                            {"MakeXMLAndSend", ""},
            {"LoadDataFil", "kmt3::app::MergeWindow"},  {"MakeBackup", "kmt3::app::FolderWindow"},
            {"LoadFromBackup", ""},                     {"LoadInstitutionList", ""},
            {"Report", "kmt3::app::ReportsWindow"},     {"Control", ""},
            {"CompareWithOutputFile", ""},              {"LiveCheck", ""},
            {"Help", "kmt3::app::HelpWindow"},          {"About", "kmt3::app::AboutBox"},
            {"Exit", ""},
        };
        for (const auto& [id, window] : commands) QTest::newRow(id) << QString::fromLatin1(id) << QString::fromLatin1(window);
    }

    void everyCommandIsReachedByItsAccessKeys() {
        QFETCH(QString, command);
        QFETCH(QString, window);
        test::AppFixture f(1);
        test::generateFigures(f.folder, 5);
        test::copyHelp(f.folder.dir.path());
        test::MessageBoxWatch boxes;
        auto w = f.openWindow();
        QApplication::setActiveWindow(w.get());
        test::settle();
        // Something to take back and to redo.
        test::showPage(*w, 6, 1);
        auto* view = w->activePage()->grids().front()->view();
        view->setFocus();
        view->setCurrentIndex(view->nextEditable(view->model()->index(0, 0), true));
        press(QLatin1Char('7'));
        press(Qt::Key_Return);
        if (command == QStringLiteral("Redo")) w->command(QStringLiteral("Undo"))->trigger();

        QAction* action = w->command(command);
        QVERIFY(action != nullptr && action->isVisible() && action->isEnabled());
        auto* bar = w->findChild<app::CommandBar*>();
        // The menu the command sits in, if any: its button's access key first.
        QToolButton* menuButton = nullptr;
        for (auto* b : bar->findChildren<QToolButton*>())
            if (b->menu() != nullptr && b->menu()->actions().contains(action)) menuButton = b;
        const QChar first = accessKey(menuButton != nullptr ? menuButton->text() : action->text());
        QVERIFY2(!first.isNull() && first.isLetter(), qPrintable(command));
        QSignalSpy triggered(action, &QAction::triggered);
        bool closed = window.isEmpty();
        const QByteArray windowClass = window.toLatin1();
        if (!window.isEmpty())
            test::whenShown(windowClass.constData(), [&closed](QWidget* opened) {
                closeWithEscape(opened);
                closed = true;
            });
        if (menuButton != nullptr) {
            const QChar second = accessKey(action->text());
            QVERIFY2(!second.isNull(), qPrintable(action->text()));
            test::whenShown<QMenu>([second](QMenu*) { press(second.toLower()); });
        }
        press(first, Qt::AltModifier);
        QTRY_COMPARE(triggered.count(), 1);
        QTRY_VERIFY(closed);
        if (command == QStringLiteral("Exit")) QTRY_VERIFY(!w->isVisible());
    }

    // The commands used every day have keys of their own, named beside them.
    void theFrequentCommandsHaveKeysOfTheirOwn() {
        test::AppFixture f(1);
        test::generateFigures(f.folder, 5);
        test::MessageBoxWatch boxes;
        auto w = f.openWindow();
        QApplication::setActiveWindow(w.get());
        test::showPage(*w, 6, 1);
        w->activePage()->grids().front()->view()->setFocus();
        struct Key {
            const char* command;
            QKeySequence keys;
            const char* window;
        };
        const Key keys[] = {
            {"Details", QKeySequence(Qt::CTRL | Qt::Key_R), "kmt3::app::DetailsWindow"},
            {"Control", QKeySequence(Qt::Key_F9), nullptr},
            {"MakeXML", QKeySequence(Qt::CTRL | Qt::Key_E), nullptr},
            {"Report", QKeySequence(Qt::CTRL | Qt::Key_P), "kmt3::app::ReportsWindow"},
        };
        for (const Key& k : keys) {
            QAction* action = w->command(QString::fromLatin1(k.command));
            QCOMPARE(action->shortcut(), k.keys);
            QVERIFY2(action->toolTip().contains(k.keys.toString(QKeySequence::NativeText)), qPrintable(action->toolTip()));
            QSignalSpy triggered(action, &QAction::triggered);
            if (k.window != nullptr) test::whenShown(k.window, [](QWidget* opened) { closeWithEscape(opened); });
            QApplication::setActiveWindow(w.get());
            const auto combination = k.keys[0];
            press(combination.key(), combination.keyboardModifiers());
            QTRY_COMPARE(triggered.count(), 1);
            test::settle();
        }
        // F8: to the protocol's list of violations.
        QApplication::setActiveWindow(w.get());
        press(Qt::Key_F8);
        QTRY_VERIFY(w->protocol()->violations()->hasFocus());
    }

    // F6 goes round the parts of the window, Shift+F6 back; each part shows
    // that it has the keyboard, the command bar's buttons one after another
    // with the arrows.
    void f6GoesRoundThePartsOfTheWindowAndTheFocusIsSeen() {
        test::AppFixture f(1);
        test::generateFigures(f.folder, 5);
        auto w = f.openWindow();
        QApplication::setActiveWindow(w.get());
        test::showPage(*w, 5, 1, 2);  // 2.1.3's totals with their appendix
        w->command(QStringLiteral("Control"))->trigger();
        test::settle();
        const auto panes = w->panes();
        QCOMPARE(panes.size(), std::size_t{7});  // bar, selector, tabs, form of study, two grids, protocol
        panes.back()->setFocus();
        for (std::size_t i = 0; i < panes.size(); ++i) {
            press(Qt::Key_F6);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY2(focus == panes[i], qPrintable(QStringLiteral("F6 %1: %2").arg(i).arg(focus ? focus->metaObject()->className() : "nothing")));
            QVERIFY2(showsFocus(focus), qPrintable(QStringLiteral("no focus seen on %1").arg(focus->metaObject()->className())));
        }
        for (std::size_t i = panes.size() - 1; i > 0; --i) {
            press(Qt::Key_F6, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), panes[i - 1]);
        }
        // Along the bar with the arrows: every button in turn, its focus seen.
        auto* bar = w->findChild<app::CommandBar*>();
        const auto buttons = bar->buttons();
        QCOMPARE(QApplication::focusWidget(), buttons.front());
        for (auto* button : buttons) {
            QCOMPARE(QApplication::focusWidget(), button);
            QVERIFY2(showsFocus(button), qPrintable(button->text()));
            press(Qt::Key_Right);
        }
        QCOMPARE(QApplication::focusWidget(), buttons.front());
        // Enter on «Реквизиты» opens it.
        bool opened = false;
        test::whenShown<app::DetailsWindow>([&opened](app::DetailsWindow* d) {
            opened = true;
            closeWithEscape(d);
        });
        press(Qt::Key_Return);
        QTRY_VERIFY(opened);
    }

    // Ctrl+Delete deletes the speciality row the cursor is on, after the
    // row menu's question; Insert adds one.
    void ctrlDeleteDeletesTheCurrentSpecialityRow() {
        test::AppFixture f(1);
        test::generateFigures(f.folder, 5, 3);
        auto w = f.openWindow();
        QApplication::setActiveWindow(w.get());
        test::showPage(*w, 3, 1, 0);
        auto* page = qobject_cast<app::DesignedPage*>(w->activePage());
        auto* grid = page->specialityGrid(0);
        const int rows = grid->model()->rowCount();
        const QString name = grid->model()->index(1, 0).data().toString();
        grid->view()->setFocus();
        grid->view()->setCurrentIndex(grid->model()->index(1, 2));
        f.dialogs->answers = {false};
        press(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(f.dialogs->texts().last(), QStringLiteral("Удалить запись?\r\n") + name);
        QCOMPARE(grid->model()->rowCount(), rows);
        f.dialogs->answers = {true};
        press(Qt::Key_Delete, Qt::ControlModifier);
        QTRY_COMPARE(grid->model()->rowCount(), rows - 1);
        for (int r = 0; r < grid->model()->rowCount(); ++r) QVERIFY(grid->model()->index(r, 0).data().toString() != name);
    }
};

QTEST_MAIN(KeyboardOnlyTest)
#include "keyboard_only_test.moc"
