#include "realinput.h"

#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace soak::input {

namespace {

QWindow* windowOf(QWidget* widget) { return widget->window()->windowHandle(); }
// A point beyond the window's edge is where the pointer stops at the edge.
QPoint inWindow(QWidget* widget, QPoint at) {
    const QPoint p = widget->mapTo(widget->window(), at);
    const QSize size = widget->window()->size();
    return {std::clamp(p.x(), 0, size.width() - 1), std::clamp(p.y(), 0, size.height() - 1)};
}
Qt::MouseButtons down;

}  // namespace

// The pointer comes to a point before it presses there (a title bar's
// buttons, for one, answer the press on the control the pointer is over).
void press(QWidget* widget, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers keys) {
    move(widget, at);
    down |= button;
    QTest::mousePress(windowOf(widget), button, keys, inWindow(widget, at));
}

void release(QWidget* widget, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers keys) {
    down &= ~button;
    QTest::mouseRelease(windowOf(widget), button, keys, inWindow(widget, at));
}

void move(QWidget* widget, QPoint to) { QTest::mouseMove(windowOf(widget), inWindow(widget, to)); }

void click(QWidget* widget, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers keys) {
    move(widget, at);
    QTest::mouseClick(windowOf(widget), button, keys, inWindow(widget, at));
}

void doubleClick(QWidget* widget, Qt::MouseButton button, QPoint at) {
    move(widget, at);
    QTest::mouseDClick(windowOf(widget), button, {}, inWindow(widget, at));
}

void releaseAllButtons(QWidget* widget) {
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton})
        if (down & b) release(widget, b, QPoint(1, 1));
}

void key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers keys) { QTest::keyClick(windowOf(widget), key, keys); }

void type(QWidget* widget, const QString& text) {
    QPointer<QWidget> alive = widget;
    for (const QChar c : text) {
        if (!alive) return;
        // A letter no key of the test's keyboard carries comes as its text alone.
        if (c.unicode() < 0x80) QTest::keyClick(widget, c.toLatin1());
        else QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

}  // namespace soak::input
