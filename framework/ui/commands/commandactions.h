#pragma once

#include <QObject>
#include <QString>
#include <vector>

#include "commandrouter.h"
#include "core/resourcetypes.h"

class QAction;
class QWidget;

namespace fw {

/// Every Qt action that carries a command of the frame (menu items, toolbar
/// buttons, keys): triggering one routes its command through the frame, and
/// the enabled and checked states of all of them are computed here, in one
/// place, from the command route.
class CommandActions : public QObject {
    Q_OBJECT
public:
    /// The actions run their commands through `router`; `parent` owns this.
    CommandActions(CommandRouter& router, QObject* parent);

    /// A new action for command `id`, owned by `owner`; its status tip is the
    /// command's prompt.
    QAction* add(int id, const QString& text, QObject* owner);
    /// The keys of an accelerator table, as shortcuts of `window`, in the
    /// table's order.
    void addAccelerators(const AcceleratorResource& table, QWidget* window);

    /// Enables each action exactly while some target on the route answers its
    /// command, and sets the checks that the answering targets ask for.
    void updateStates();
    /// Runs a command through the route when it is enabled, then refreshes
    /// the states; false when nothing ran it.
    bool dispatch(int id);

    /// The command an action carries, 0 for none.
    static int commandOf(const QAction* action);
    /// The parts of a command's string: the prompt before the line break and
    /// the tooltip after it (empty when the string has none).
    static QString promptOf(int id);
    static QString tooltipOf(int id);

    const std::vector<QAction*>& actions() const { return actions_; }

private:
    CommandRouter& router_;
    std::vector<QAction*> actions_;
};

}  // namespace fw
