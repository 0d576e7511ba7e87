#include "guitestsupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <vector>

namespace guitest {

namespace {
// Between two looks at a condition: events are handled all the while.
constexpr int kPollMs = 10;

// Counts the paints that reach a widget and its window while it lives.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(const QWidget* widget) {
        for (QWidget* w : {const_cast<QWidget*>(widget), const_cast<QWidget*>(widget)->window()}) {
            w->installEventFilter(this);
            watched_.push_back(w);
        }
    }
    ~PaintWatch() override {
        for (const QPointer<QWidget>& w : watched_)
            if (w) w->removeEventFilter(this);
    }
    int paints() const { return paints_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Paint:
        case QEvent::UpdateRequest:
        case QEvent::UpdateLater:
        case QEvent::Show:
        case QEvent::Resize:
            ++paints_;
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::vector<QPointer<QWidget>> watched_;
    int paints_ = 0;
};

// The loop of both settling waits: `look` says whether the outcome holds and
// sets `changed` when it saw something new.
bool settle(const QWidget* widget, const std::function<bool(bool& changed)>& look, const std::function<bool()>& busy,
            int timeoutMs) {
    PaintWatch watch(widget);
    QDeadlineTimer deadline(timeoutMs);
    QElapsedTimer quiet;
    quiet.start();
    int paints = watch.paints();
    for (;;) {
        QApplication::processEvents();
        bool changed = false;
        if (look(changed)) return true;
        if (changed || watch.paints() != paints || (busy && busy())) {
            paints = watch.paints();
            quiet.restart();
        } else if (quiet.elapsed() > testsupport::settleMs()) {
            return false;
        }
        if (deadline.hasExpired()) return false;
        QTest::qWait(kPollMs);
    }
}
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

bool waitUntilSettled(const QWidget* widget, const std::function<bool()>& condition,
                      const std::function<bool()>& busy, int timeoutMs) {
    return settle(widget, [&](bool&) { return condition(); }, busy, timeoutMs);
}

QImage waitForScreen(const QWidget* widget, const std::function<bool(const QImage&)>& accept, int timeoutMs,
                     const std::function<bool()>& busy) {
    QImage last;
    bool first = true;
    settle(widget, [&](bool& changed) {
        QImage now = onScreen(widget);
        changed = first || now != last;
        first = false;
        last = std::move(now);
        return !last.isNull() && accept(last);
    }, busy, timeoutMs);
    return last;
}

}  // namespace guitest
