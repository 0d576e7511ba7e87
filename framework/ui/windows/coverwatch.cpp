/*
 * An event filter on the document windows turns each listed event into a queued pass over the
 * views, with checkPosted_ holding further events to the pass already waiting.
 */
#include "coverwatch.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "ui/documents/view.h"

namespace fw {

CoverWatch::CoverWatch(QMdiArea* area) : QObject(area), area_(area) {}

void CoverWatch::watch(QWidget* window) { window->installEventFilter(this); }

bool CoverWatch::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Hide:
    case QEvent::Close:
    case QEvent::ZOrderChange:
    case QEvent::Destroy:
        // Once the workspace has laid the windows out: one look for a burst of moves.
        if (!checkPosted_) {
            checkPosted_ = true;
            QMetaObject::invokeMethod(this, [this] { checkViews(); }, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    // The base filter returns false, so the window still handles the event itself.
    return QObject::eventFilter(watched, event);
}

void CoverWatch::checkViews() {
    // Cleared before the views are asked, so an event arriving during the pass can post another.
    checkPosted_ = false;
    for (QMdiSubWindow* window : area_->subWindowList())
        for (View* view : window->findChildren<View*>()) view->checkUncovered();
}

}  // namespace fw
