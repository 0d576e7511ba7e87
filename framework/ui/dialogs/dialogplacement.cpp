#include "dialogplacement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWindow>
#include <algorithm>

namespace fw {

namespace {
// Set on a dialog from its show event until the events of showing it are
// done: a message box takes its final size only then, and is placed again.
const char* const kShowingProperty = "fw_dialogShowing";

// The frame a window manager drew around a window (none on a bare X server).
QMargins frameMargins(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

QDialog* dialogWindow(QObject* object) {
    auto* dialog = qobject_cast<QDialog*>(object);
    return dialog && dialog->isWindow() ? dialog : nullptr;
}
}  // namespace

DialogPlacement::DialogPlacement(QWidget& owner) : QObject(&owner), owner_(owner) {
    if (qApp) qApp->installEventFilter(this);
}

DialogPlacement::~DialogPlacement() {
    if (qApp) qApp->removeEventFilter(this);
}

QPoint DialogPlacement::centredOn(const QRect& owner, QSize size, const QRect& screen) {
    int x = owner.x() + (owner.width() - size.width()) / 2;
    int y = owner.y() + (owner.height() - size.height()) / 2;
    x = std::max(std::min(x, screen.x() + screen.width() - size.width()), screen.x());
    y = std::max(std::min(y, screen.y() + screen.height() - size.height()), screen.y());
    return {x, y};
}

bool DialogPlacement::eventFilter(QObject* watched, QEvent* event) {
    // Placing never takes an event away from the dialog.
    const QEvent::Type type = event->type();
    QDialog* dialog = type == QEvent::Show || type == QEvent::Resize ? dialogWindow(watched) : nullptr;
    if (dialog && dialog != &owner_) {
        if (type == QEvent::Show) {
            giveToOwner(*dialog);
            dialog->setProperty(kShowingProperty, true);
            QTimer::singleShot(0, dialog, [dialog] { dialog->setProperty(kShowingProperty, QVariant()); });
            place(*dialog);
        } else if (dialog->property(kShowingProperty).toBool()) {
            place(*dialog);
        }
    }
    return QObject::eventFilter(watched, event);
}

void DialogPlacement::giveToOwner(QWidget& dialog) const {
    // A Wayland client cannot place its windows: the compositor learns whose
    // child a dialog is from its transient parent, which must be set before
    // the window is mapped (the show event comes first). A dialog whose
    // opener gave it no parent, with no window active to take for one, is
    // the main window's.
    if (!owner_.isVisible() || !owner_.windowHandle()) return;
    QWindow* window = dialog.windowHandle();
    if (window && !window->transientParent()) window->setTransientParent(owner_.windowHandle());
}

void DialogPlacement::place(QWidget& dialog) const {
    const bool overOwner = owner_.isVisible() && !owner_.isMinimized();
    const QScreen* screen = overOwner ? owner_.screen() : dialog.screen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    const QRect owner = overOwner ? owner_.frameGeometry() : available;
    // While a window manager has not framed the dialog yet (it is about to
    // be shown), its frame will be like the main window's.
    QSize size = dialog.frameGeometry().size();
    if (size == dialog.size()) {
        const QMargins frame = frameMargins(owner_);
        size = dialog.size().grownBy(frame);
    }
    dialog.move(centredOn(owner, size, available));
}

}  // namespace fw
