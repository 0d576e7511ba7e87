#include "decorationrepaint.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace fw {

DecorationRepaint::DecorationRepaint(QWidget& window) : QObject(&window), window_(window) {
    if (QGuiApplication::platformName() != QLatin1String("wayland")) return;
    window_.installEventFilter(this);
}

void DecorationRepaint::watch(QWindow* handle) {
    if (handle == watched_) return;
    if (watched_) watched_->removeEventFilter(this);
    watched_ = handle;
    if (handle) handle->installEventFilter(this);
}

bool DecorationRepaint::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        // The platform window is made on the first show, and made anew when
        // the window's surface changes kind.
        if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange) watch(window_.windowHandle());
    } else if (watched == watched_ && event->type() == QEvent::Expose && watched_->isExposed() &&
               !watched_->frameMargins().isNull()) {
        // The frame that this exposure draws may still go into a buffer of the
        // old size; the next one goes into a buffer that holds the title bar.
        QTimer::singleShot(0, &window_, [w = &window_] { w->update(); });
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace fw
