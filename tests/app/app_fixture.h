#pragma once

#include "app/main/main_window.h"
#include "app/ui/user_dialogs.h"
#include "fixtures/test_support.h"
#include "recording_dialogs.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace kmt3::test {

// A program folder with a head database holding a head institution (id 1)
// and `branches` branches (ids 2, 3, …), and a recorder for every message.
struct AppFixture {
    TestFolder folder;
    test::RecordingDialogs* dialogs;

    explicit AppFixture(int branches = 2, bool branchDatabase = false);
    ~AppFixture();
    // A main window on the folder, shown (so that it has built its pages).
    std::unique_ptr<app::MainWindow> openWindow(const Settings& settings = {});
};

// A home folder of the test's own for as long as it lives (HOME, and the
// settings of the desktop and of Qt's dialogs under it), with nothing in
// it: no "Documents" until the test makes one.
struct TestHome {
    TempDir dir;
    TestHome();
    ~TestHome();
    // Where the system puts the user's Documents (made or not).
    std::filesystem::path documents() const;

private:
    QByteArray home_, config_;
};

// The user's guide in a program folder, as the build puts it there.
void copyHelp(const std::filesystem::path& dir);

// Generated figures for every institution of the folder's database: every
// total row of every section and form of study, and `specialities` speciality
// rows per speciality row of the form, their totals summed from them.
void generateFigures(const TestFolder& folder, unsigned seed, int specialities = 2);

// Every figure of an institution: (form of study, section, row, DIC_VAL, GR) → value.
using Figures = std::map<std::tuple<int, int, int, int, int>, double>;
Figures figuresOf(const db::Database& db, int institution);

// Shows a section's page as a user picks it: the page, the form of study, the
// inner page, then the page change.
void showPage(app::MainWindow& w, int section, int vo = 0, int inner = -1);

}  // namespace kmt3::test

class QTabBar;

namespace kmt3::app {
class DataRowsModel;
class FormGrid;
class InstitutionSelector;
}

namespace kmt3::test {

// The file a branch sends: "Филиал в Твери" (ID 9999) with its details and
// generated figures, under the default archive password.
struct BranchArchive {
    TestFolder branch{true};
    std::filesystem::path path;
    BranchArchive();
    QString name() const;
};

// Chooses an institution as the user does: the selector's list opened from
// the keyboard, a click on the institution's item.
void chooseInstitution(app::InstitutionSelector* selector, int id);
// Clicks a tab of a tab bar where it is seen.
void clickTab(QTabBar* bar, int index);
// Picks a page, its form of study and its inner page with clicks: the page's
// tab, the radio button of the form of study, the inner page's tab.
void goTo(app::MainWindow& w, int section, int vo = 0, int inner = -1);
// Shows every page in turn, each inner page of a designed page, on the first
// form of study, and calls `visit` on it with the inner page (-1 for none).
void visitEveryPage(app::MainWindow& w, const std::function<void(const form::SectionInfo&, int inner)>& visit);
// The model of a grid of figures.
app::DataRowsModel* modelOf(app::FormGrid* grid);
// Leaves an editor that Enter opened on the next cell, as Escape does.
void leaveEditor();

// "Загрузить данные филиала": the merge window's commands clicked in order
// (the file chosen is the next of the recorded file names), then "Закрыть".
void useMergeWindow(app::MainWindow& w, const QStringList& commands);

// Opens, as the user does, the file dialog of one of the program's commands
// (what the dialog does then is the caller's, by whenShown<QFileDialog>):
// "merge" ("Выбрать файл" of the merge window), "restore", "compare" (with
// no output file yet), "list" ("Загрузить список учреждений…"), "protocol"
// and "protocolXlsx" (the protocol's exports, the protocol shown first) and
// the exports of the printed form's preview ("ExportPdf", "ExportRtf",
// "ExportText", "ExportXlsx").
void openFileDialogOf(app::MainWindow& w, const QString& which);

// A kind of grid of figures: how to reach one of its members, and the grid.
struct GridKind {
    QString name;
    int section;
    int inner;  // the inner page of a designed page, else -1
    std::function<app::FormGrid*(app::MainWindow&)> grid;
    bool locked = false;  // a kind told apart by its locked cells
};
// Every kind of grid of the program; `withLocked`: the kinds told apart by
// their locked cells as well.
std::vector<GridKind> gridKinds(bool withLocked);

}  // namespace kmt3::test

class QMessageBox;
class QToolBar;
class QString;
class QWidget;

namespace kmt3::app {
class DataRowsModel;
}

namespace kmt3::test {

// Types text of any alphabet into a widget, key by key.
void typeText(QWidget* widget, const QString& text);
// Types text key by key as the keyboard delivers it: each key to the widget
// that has the focus when it comes.
void typeKeys(const QString& text);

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

// Keys as a clerk types them heads down, eyes on the paper: one every
// `msPerKey` whatever the screen shows, each through the window system to the
// window that has the keyboard when it comes (a message box too). Returns
// once the last has come and what it queued has run. The text: the
// characters typed, "⏎" for Enter, "⇥" for Tab, "⇤" for Shift+Tab.
void typeHeadsDown(const QString& keys, int msPerKey);

// Runs what the program has queued: posted events (layouts, deferred
// deletions) and timers due now, as the event loop does between two keys.
void settle();

// Runs `act` on the first visible top-level widget of type W that shows up
// (a modal dialog, a message box, a popup menu) from inside the event loop
// that shows it, as a user reacts to a window that opens. Fails the test
// when none comes within the timeout.
void whenShown(const char* className, std::function<void(QWidget*)> act, int timeoutMs = 5000);
template <typename W>
void whenShown(std::function<void(W*)> act, int timeoutMs = 5000) {
    whenShown(W::staticMetaObject.className(), [act](QWidget* w) { act(static_cast<W*>(w)); }, timeoutMs);
}

// A branch's document written by hand: made in a head's database
// ("Type_DB 0"), for a head institution ("ID = PARENT_ID"), or with a row of
// a section the form does not have ("section 99").
std::string branchDocument(const std::string& kind);

// Real message boxes for the rest of a test, watched as a user sees them:
// each box is looked at once it has been painted and what was queued meanwhile
// has run (anything left to show up beside it has shown), then answered, by
// default with Enter.
class MessageBoxWatch : public QObject {
public:
    struct Seen {
        QString title;
        QString text;
        QStringList buttons;
        QString defaultButton;
        bool painted = false;
        bool plainText = false;  // the text shown as it is, markup and all
        // The other windows on the screen meanwhile ("class: title").
        QStringList alsoShown;
        // Every text of a label visible on the screen meanwhile, the box's own included.
        QStringList visibleTexts;
    };
    using Answer = std::function<void(QMessageBox*)>;
    // `log`, when given, gets every box seen too.
    explicit MessageBoxWatch(Answer answer = {}, std::vector<Seen>* log = nullptr);
    ~MessageBoxWatch() override;
    std::vector<Seen> seen;
    // The files chosen meanwhile, as RecordingDialogs takes them (empty:
    // cancelled); the desktop's programs are not started.
    std::deque<QString> fileNames;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void look(QPointer<QMessageBox> box);
    Answer answer_;
    std::vector<Seen>* log_;
    std::set<const QObject*> painted_;
};

// Every text the windows show while it lives: each window's caption and the
// texts of its widgets (labels, buttons, commands and menus, tool tips,
// placeholders, lists, grid titles and the rows they show, tabs), read when
// the window is shown and again when it goes, message boxes included.
class ShownTexts : public QObject {
public:
    ShownTexts();
    ~ShownTexts() override;
    // Reads a window now (one that stays, such as the main window).
    void read(QWidget* window);
    void add(const QString& where, const QString& text);
    // "where: text" of every text read, each once.
    QStringList all() const;
    // The texts holding a word in English, with the words.
    QStringList english() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<std::pair<QString, QString>> texts_;
    std::set<QString> seen_;
};

// The English words of a text a user reads: words of Latin letters, leaving
// out file names, paths, web and e-mail addresses, option names, and the
// codes and key names the form and the keyboard use.
QStringList englishWords(const QString& text);

}  // namespace kmt3::test
