#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStyle>
#include <QToolBar>

#include <functional>
#include <map>
#include <vector>

class QAction;
class QToolButton;

namespace kmt3::app {

// Which kind of database shows a command.
enum class Shown { Always, HeadOnly, BranchOnly };

// One command of the main window's bar: its caption (also its hint), the
// sub-menu it sits in (none: a button of its own), which databases show it
// and what it does. A command without a handler is shown disabled. Keys
// run it from anywhere in the window (the hint names the first); a checkable
// command is a switch, on at first.
struct Command {
    QString id;
    QString caption;
    QString menu;  // id of a Menu, or empty
    QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
    Shown shown = Shown::Always;
    std::function<void()> handler;
    QList<QKeySequence> keys = {};
    bool checkable = false;
};

// A sub-menu of the bar: a button that drops down its commands.
struct Menu {
    QString id;
    QString caption;
    QStyle::StandardPixmap icon;
    Shown shown = Shown::Always;
};

// An entry of the bar, left to right: a menu, a command on its own, or a
// separator (both empty).
struct BarEntry {
    QString menu;
    QString command;
};

// The command bar: large icons, captions under them (small icons with the
// captions beside them on a small screen), no customising. Built
// from tables of commands and menus; every handler runs after `beforeEach`
// (the window posts pending edits there).
class CommandBar : public QToolBar {
    Q_OBJECT
public:
    CommandBar(const std::vector<Menu>& menus, const std::vector<Command>& commands,
               const std::vector<BarEntry>& layout, std::function<void()> beforeEach, QWidget* parent = nullptr);

    // Shows the commands and menus of this kind of database (1: a branch's).
    void setDatabaseType(int type);
    // Small icons with their captions beside them: a small screen's bar.
    void setCompact(bool compact);
    // The action of a command, or of a menu's button on the bar; nullptr
    // when there is none.
    QAction* action(const QString& id) const;
    // The buttons the keyboard reaches, left to right.
    QList<QToolButton*> buttons() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::map<QString, QAction*> commands_;
    std::map<QString, QAction*> menus_;
    std::map<QString, Shown> shown_;
};

}  // namespace kmt3::app
