#pragma once

#include "app/main/main_window.h"
#include "app/ui/user_dialogs.h"
#include "fixtures/test_support.h"

#include <functional>
#include <memory>

namespace kmt3::test {

// A program folder with a head database holding a head institution (id 1)
// and `branches` branches (ids 2, 3, …), and a recorder for every message.
struct AppFixture {
    TestFolder folder;
    app::RecordingDialogs* dialogs;

    explicit AppFixture(int branches = 2, bool branchDatabase = false);
    ~AppFixture();
    // A main window on the folder, shown (so that it has built its pages).
    std::unique_ptr<app::MainWindow> openWindow(const Settings& settings = {});
};

// Shows a section's page as a user picks it: the page, the form of study, the
// inner page, then the page change.
void showPage(app::MainWindow& w, int section, int vo = 0, int inner = -1);

}  // namespace kmt3::test

class QToolBar;
class QString;
class QWidget;

namespace kmt3::app {
class DataRowsModel;
}

namespace kmt3::test {

// Types text of any alphabet into a widget, key by key.
void typeText(QWidget* widget, const QString& text);

// The grid column of a model that shows GRn; -1 when none.
int columnOf(const app::DataRowsModel& model, int gr);

// Clicks a command of a command bar as the user does: its button on the
// bar, or the button of the menu it sits in and then the command in the
// menu that drops down.
void clickCommand(QToolBar* bar, const QString& id);
void clickCommand(app::MainWindow& w, const QString& id);

// The widget a click at this point of `within`'s window reaches: the
// topmost visible one there, as the window system delivers it.
QWidget* widgetSeenAt(QWidget* within, const QPoint& local);
// Clicks where the user sees `widget` (its centre, or `local`): the click goes
// to whatever is on top there, which must be the widget or a child of it.
void clickWhereSeen(QWidget* widget, QPoint local = QPoint(-1, -1), Qt::MouseButton button = Qt::LeftButton);

// Runs `act` on the first visible top-level widget of type W that shows up
// (a modal dialog, a message box, a popup menu) from inside the event loop
// that shows it, as a user reacts to a window that opens. Fails the test
// when none comes within the timeout.
void whenShown(const char* className, std::function<void(QWidget*)> act, int timeoutMs = 5000);
template <typename W>
void whenShown(std::function<void(W*)> act, int timeoutMs = 5000) {
    whenShown(W::staticMetaObject.className(), [act](QWidget* w) { act(static_cast<W*>(w)); }, timeoutMs);
}

}  // namespace kmt3::test
