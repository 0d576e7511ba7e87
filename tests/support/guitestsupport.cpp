#include "guitestsupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace guitest {

namespace {
// Between two looks at a condition: events are handled all the while.
constexpr int kPollMs = 10;
}  // namespace

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QApplication::processEvents();
        if (condition()) return true;
        if (deadline.hasExpired()) return false;
        QTest::qWait(kPollMs);
    }
}

QImage onScreen(const QWidget* widget) {
    const QWidget* top = widget->window();
    QScreen* screen = top->screen();
    if (!screen || !top->windowHandle()) return {};
    // The top-level window is the one the server knows; the widget is a part
    // of it. The screen hands device pixels, as the GL viewport counts them.
    const QPoint at = widget->mapTo(top, QPoint(0, 0));
    return screen->grabWindow(top->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage waitForScreen(const QWidget* widget, const std::function<bool(const QImage&)>& accept, int timeoutMs) {
    QImage last;
    waitUntil([&] {
        last = onScreen(widget);
        return !last.isNull() && accept(last);
    }, timeoutMs);
    return last;
}

}  // namespace guitest
