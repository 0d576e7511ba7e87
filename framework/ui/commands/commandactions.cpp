/*
 * Ties Qt actions and shortcuts to command ids: each trigger goes through dispatch(), which asks
 * the router whether the command is enabled, runs it and refreshes the actions. The id travels
 * with the action as a dynamic property, from which updateStates() reads it back.
 */
#include "commandactions.h"

#include <QAction>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>
#include <algorithm>
#include <unordered_map>

namespace fw {

namespace {
constexpr char kCommandProperty[] = "fwCommandId";

QString stringPart(int id, int part) {
    const char* text = findString(id);
    if (!text) return {};
    // The string "Opens a file\nOpen" gives the prompt as part 0 and the tooltip as part 1; a
    // missing part gives an empty text.
    const QStringList parts = QString::fromUtf8(text).split(QLatin1Char('\n'));
    return part < parts.size() ? parts[part] : QString();
}
}  // namespace

CommandActions::CommandActions(CommandRouter& router, QObject* parent) : QObject(parent), router_(router) {}

QAction* CommandActions::add(int id, const QString& text, QObject* owner) {
    auto* action = new QAction(text, owner);
    action->setProperty(kCommandProperty, id);
    action->setStatusTip(promptOf(id));
    connect(action, &QAction::triggered, this, [this, id] { dispatch(id); });
    // The owner may delete an action before this object goes, and updateStates() must not meet its
    // dangling pointer.
    connect(action, &QObject::destroyed, this,
            [this, action] { actions_.erase(std::remove(actions_.begin(), actions_.end(), action), actions_.end()); });
    actions_.push_back(action);
    return action;
}

void CommandActions::addAccelerators(const AcceleratorResource& table, QWidget* window) {
    for (const AcceleratorEntry& entry : table.entries) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromUtf8(entry.keys), QKeySequence::PortableText), window);
        shortcut->setContext(Qt::WindowShortcut);
        const int id = entry.command;
        connect(shortcut, &QShortcut::activated, this, [this, id] { dispatch(id); });
    }
}

void CommandActions::updateStates() {
    std::unordered_map<int, CommandState> states;
    for (QAction* action : actions_) {
        const int id = commandOf(action);
        auto it = states.find(id);
        // A menu item and a button can share a command, so the router is asked once per id in each
        // pass.
        if (it == states.end()) it = states.emplace(id, router_.commandState(id)).first;
        const CommandState& state = it->second;
        action->setEnabled(state.enabled);
        action->setCheckable(state.checkable);
        if (state.checkable) action->setChecked(state.checked);
    }
}

bool CommandActions::dispatch(int id) {
    // Asked afresh, because the state may have changed since the last updateStates().
    if (!router_.commandState(id).enabled) return false;
    const bool ran = router_.routeCommand(id);
    // Qt has toggled a checkable action before its trigger arrives; this sets the check to what
    // the route reports.
    updateStates();
    return ran;
}

int CommandActions::commandOf(const QAction* action) { return action->property(kCommandProperty).toInt(); }

QString CommandActions::promptOf(int id) { return stringPart(id, 0); }

QString CommandActions::tooltipOf(int id) { return stringPart(id, 1); }

}  // namespace fw
