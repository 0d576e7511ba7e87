/*
 * Once the first accepted QOpenGLWidget is shown, its frameSwapped signal is connected to the time
 * report that ends the process; hooked_ keeps later widgets from being connected.
 */
#include "firstframe.h"

#include <time.h>

#include <QEvent>
#include <QOpenGLWidget>
#include <cstdio>
#include <cstdlib>

bool FirstFrameWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (!hooked_ && event->type() == QEvent::Show) {
        auto* widget = qobject_cast<QOpenGLWidget*>(watched);
        if (widget && accepts_(widget)) {
            hooked_ = true;
            QObject::connect(widget, &QOpenGLWidget::frameSwapped, [] { reportAndExit(); });
        }
    }
    return QObject::eventFilter(watched, event);
}

void FirstFrameWatcher::reportAndExit() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    std::printf("first-frame %lld\n", static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
    // _Exit does not flush stdio, so a line still buffered would be lost.
    std::fflush(stdout);
    std::_Exit(0);   // what comes after the first frame is not start-up
}
