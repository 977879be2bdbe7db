#include "app/main/command_bar.h"

#include <QAction>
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

    std::map<QString, QAction*> actions;
    for (const auto& c : commands) {
        auto* action = new QAction(style()->standardIcon(c.icon), c.caption, this);
        action->setObjectName(c.id);
        // The hint shows the caption without the mark of its access key.
        const QString hint = QString(c.caption).remove(QLatin1Char('&'));
        action->setToolTip(hint);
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
        if (entry.menu.isEmpty() && entry.command.isEmpty()) {
            addSeparator();
            continue;
        }
        if (!entry.command.isEmpty()) {
            addAction(actions.at(entry.command));
            continue;
        }
        const auto m = std::find_if(menus.begin(), menus.end(), [&](const Menu& x) { return x.id == entry.menu; });
        auto* button = new QToolButton(this);
        button->setObjectName(m->id);
        button->setText(m->caption);
        button->setToolTip(m->caption);
        button->setIcon(style()->standardIcon(m->icon));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(button);
        menu->setToolTipsVisible(true);
        for (const auto& c : commands)
            if (c.menu == m->id) menu->addAction(actions.at(c.id));
        button->setMenu(menu);
        auto* onBar = addWidget(button);
        onBar->setObjectName(m->id + QStringLiteral("_entry"));
        menus_[m->id] = onBar;
        shown_[m->id] = m->shown;
    }
}

void CommandBar::setDatabaseType(int type) {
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
            button->setIconSize(iconSize());
        }
}

QAction* CommandBar::action(const QString& id) const {
    if (const auto it = commands_.find(id); it != commands_.end()) return it->second;
    if (const auto it = menus_.find(id); it != menus_.end()) return it->second;
    return nullptr;
}

}  // namespace kmt3::app
