/*
 * Builds the main window's toolbar from three tables. Each Command becomes one QAction, kept by id
 * in commands_. The layout is then walked left to right, adding separators, lone command buttons,
 * and drop-down QToolButtons that hold the actions of the commands naming that menu. Each id's
 * Shown rule goes into shown_, which setDatabaseType reads to hide or show commands and menus. An
 * event filter on every button gives the bar arrow-key and Enter navigation.
 */
#include "app/main/command_bar.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

namespace kmt3::app {

CommandBar::CommandBar(const std::vector<Menu>& menus, const std::vector<Command>& commands,
                       const std::vector<BarEntry>& layout, std::function<void()> beforeEach, QWidget* parent)
    : QToolBar(parent) {
    setObjectName(QStringLiteral("CommandBar"));
    setMovable(false);
    setFloatable(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setIconSize(QSize(32, 32));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    // A local index by id, used while the layout is laid out.
    std::map<QString, QAction*> actions;
    for (const auto& c : commands) {
        auto* action = new QAction(style()->standardIcon(c.icon), c.caption, this);
        action->setObjectName(c.id);
        // The hint shows the caption without the mark of its access key.
        const QString hint = QString(c.caption).remove(QLatin1Char('&'));
        action->setToolTip(hint);
        // A command without a handler stays disabled and gets no connection below.
        action->setEnabled(static_cast<bool>(c.handler));
        if (!c.keys.isEmpty()) {
            action->setShortcuts(c.keys);
            action->setToolTip(hint + QStringLiteral(" (") + c.keys.front().toString(QKeySequence::NativeText) +
                               QStringLiteral(")"));
        }
        if (c.checkable) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        if (c.handler)
            connect(action, &QAction::triggered, this, [beforeEach, handler = c.handler] {
                if (beforeEach) beforeEach();
                handler();
            });
        actions[c.id] = action;
        commands_[c.id] = action;
        shown_[c.id] = c.shown;
    }
    for (const auto& entry : layout) {
        // An entry with both fields empty is a separator. The command is tested before the menu,
        // so an entry with both set becomes a command button.
        if (entry.menu.isEmpty() && entry.command.isEmpty()) {
            addSeparator();
            continue;
        }
        if (!entry.command.isEmpty()) {
            // at() throws std::out_of_range for an id that no command has.
            QAction* action = actions.at(entry.command);
            // The button shows the caption with its access key (Alt and the
            // underlined letter), as the menus do.
            action->setIconText(action->text());
            addAction(action);
            continue;
        }
        // A menu's button is a widget of the bar. The action addWidget returns for it is what
        // menus_ keeps and setDatabaseType hides.
        const auto m = std::find_if(menus.begin(), menus.end(), [&](const Menu& x) { return x.id == entry.menu; });
        auto* button = new QToolButton(this);
        button->setObjectName(m->id);
        button->setText(m->caption);
        button->setToolTip(QString(m->caption).remove(QLatin1Char('&')));
        button->setIcon(style()->standardIcon(m->icon));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(button);
        menu->setToolTipsVisible(true);
        // A menu lists its commands in the order of the commands table, not of the layout.
        for (const auto& c : commands)
            if (c.menu == m->id) menu->addAction(actions.at(c.id));
        button->setMenu(menu);
        auto* onBar = addWidget(button);
        onBar->setObjectName(m->id + QStringLiteral("_entry"));
        menus_[m->id] = onBar;
        shown_[m->id] = m->shown;
    }
    // Every button is a stop of the keyboard: F6 brings it to the bar, the
    // arrows move along it, Enter or Space runs a command or opens a menu.
    for (auto* button : findChildren<QToolButton*>()) {
        // TabFocus: Tab reaches the buttons, but a mouse click does not move the focus there.
        button->setFocusPolicy(Qt::TabFocus);
        button->installEventFilter(this);
    }
}

// Walks the bar's actions in order. Separators and hidden or disabled buttons are skipped, so the
// arrows pass over commands of the other database type and commands without a handler.
QList<QToolButton*> CommandBar::buttons() const {
    QList<QToolButton*> list;
    for (QAction* a : actions())
        if (auto* b = qobject_cast<QToolButton*>(widgetForAction(a)); b != nullptr && b->isVisible() && b->isEnabled())
            list << b;
    return list;
}

bool CommandBar::eventFilter(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<QToolButton*>(watched);
    if (button == nullptr || event->type() != QEvent::KeyPress) return QToolBar::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Any modifier except the keypad's lets the key through, so shortcuts such as Alt+Left keep
    // working.
    if (key->modifiers() & ~Qt::KeypadModifier) return QToolBar::eventFilter(watched, event);
    const QList<QToolButton*> list = buttons();
    const auto at = list.indexOf(button);
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (at >= 0 && !list.isEmpty())
            list[(at + (key->key() == Qt::Key_Right ? 1 : -1) + list.size()) % list.size()]->setFocus(Qt::TabFocusReason);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        // Down only opens a menu. Return and Enter open a menu or click a lone command.
        if (button->menu() != nullptr)
            button->showMenu();
        else if (key->key() != Qt::Key_Down)
            button->click();
        return true;
    default: return QToolBar::eventFilter(watched, event);
    }
}

void CommandBar::setDatabaseType(int type) {
    // For example, on a branch's database HeadOnly entries are hidden; on any other type,
    // BranchOnly ones are.
    const bool branch = type == 1;
    auto visible = [branch](Shown s) {
        return s == Shown::Always || (s == Shown::BranchOnly && branch) || (s == Shown::HeadOnly && !branch);
    };
    for (const auto& [id, a] : commands_) a->setVisible(visible(shown_.at(id)));
    for (const auto& [id, a] : menus_) a->setVisible(visible(shown_.at(id)));
}

void CommandBar::setCompact(bool compact) {
    const auto style = compact ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextUnderIcon;
    setIconSize(compact ? QSize(16, 16) : QSize(32, 32));
    setToolButtonStyle(style);
    // The menus' buttons are widgets of their own.
    for (const auto& [id, entry] : menus_)
        if (auto* button = qobject_cast<QToolButton*>(widgetForAction(entry))) {
            button->setToolButtonStyle(style);
            // Takes the bar's icon size just set above: 16 when compact, 32 otherwise.
            button->setIconSize(iconSize());
        }
}

// Commands are searched first, so an id shared by a command and a menu gives the command's action.
QAction* CommandBar::action(const QString& id) const {
    if (const auto it = commands_.find(id); it != commands_.end()) return it->second;
    if (const auto it = menus_.find(id); it != menus_.end()) return it->second;
    return nullptr;
}

}  // namespace kmt3::app
