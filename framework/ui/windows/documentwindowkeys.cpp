/*
 * Makes three actions owned by the frame, wires them to the workspace and lends two of them to the
 * menus of the document windows.
 */
#include "documentwindowkeys.h"

#include <QAction>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include "core/commandids.h"
#include "core/resourcetypes.h"

namespace fw {

namespace {

QString text(int id) {
    const char* s = findString(id);
    return QString::fromUtf8(s ? s : "");
}

// A textId or promptId of 0 leaves that string unset, as for Ctrl+F4, which has a prompt but no
// text.
QAction* windowKey(QMainWindow& frame, const QKeySequence& keys, int textId, int promptId) {
    auto* action = new QAction(textId ? text(textId) : QString(), &frame);
    action->setShortcut(keys);
    // The keys work wherever the focus is in the main window.
    action->setShortcutContext(Qt::WindowShortcut);
    if (promptId) action->setStatusTip(text(promptId));
    // Being the frame's child is not enough: a shortcut works only once its action is added to a
    // widget.
    frame.addAction(action);
    return action;
}

}  // namespace

DocumentWindowKeys::DocumentWindowKeys(QMainWindow& frame, QMdiArea& area)
    : QObject(&frame),
      close_(windowKey(frame, QKeySequence(Qt::CTRL | Qt::Key_F4), 0, cmd::WindowClosePrompt)),
      next_(windowKey(frame, QKeySequence(Qt::CTRL | Qt::Key_F6), cmd::WindowNextItemString, cmd::WindowNextPrompt)),
      previous_(windowKey(frame, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6), cmd::WindowPrevItemString,
                          cmd::WindowPrevPrompt)) {
    QMdiArea* mdi = &area;
    connect(close_, &QAction::triggered, mdi, [mdi] {
        // With no active window the key does nothing.
        if (QMdiSubWindow* active = mdi->activeSubWindow()) active->close();
    });
    connect(next_, &QAction::triggered, mdi, &QMdiArea::activateNextSubWindow);
    connect(previous_, &QAction::triggered, mdi, &QMdiArea::activatePreviousSubWindow);
}

void DocumentWindowKeys::addToWindowMenu(QMdiSubWindow& window) const {
    QMenu* menu = window.systemMenu();
    if (!menu) return;
    menu->addSeparator();
    // Every window's menu shares these same two actions; addAction takes no ownership, so they
    // outlive a closed window's menu.
    menu->addAction(next_);
    menu->addAction(previous_);
}

}  // namespace fw
