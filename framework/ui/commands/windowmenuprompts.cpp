#include "windowmenuprompts.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QMenu>

#include "core/commandids.h"
#include "core/resourcetypes.h"

namespace fw {

namespace {
// Qt's window menu holds its items in this order (its "Stay on Top" item has
// no prompt of ours).
constexpr int kPromptOfItem[] = {cmd::WindowRestorePrompt, cmd::WindowMovePrompt,     cmd::WindowSizePrompt,
                                 cmd::WindowMinimizePrompt, cmd::WindowMaximizePrompt, 0,
                                 cmd::WindowClosePrompt};

/// The menu is a window of its own, so the prompts it sends stop at it:
/// hands them to the main window, whose status bar shows them.
class PromptForwarder : public QObject {
public:
    PromptForwarder(QMenu* menu, QWidget* owner) : QObject(menu), owner_(owner) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::StatusTip) return false;
        return QCoreApplication::sendEvent(owner_->window(), event);
    }

private:
    QWidget* owner_;
};
}  // namespace

void addWindowMenuPrompts(QMdiSubWindow* window) {
    QMenu* menu = window ? window->systemMenu() : nullptr;
    if (!menu) return;
    menu->installEventFilter(new PromptForwarder(menu, window));
    int item = 0;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        if (item >= int(std::size(kPromptOfItem))) break;
        const int id = kPromptOfItem[item++];
        if (const char* prompt = id ? findString(id) : nullptr) action->setStatusTip(QString::fromUtf8(prompt));
    }
}

}  // namespace fw
