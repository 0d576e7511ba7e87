#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

namespace fw {

/// Draws a top-level window once more after each time the Wayland compositor
/// shows it, so that the title bar that Qt's Wayland plugin draws itself is
/// in the picture. For a window whose widgets are put together through
/// OpenGL (one that holds a GL view) the plugin draws the title bar into the
/// window's GL surface at each buffer swap. That surface is made, and its
/// first buffer taken, before the compositor first configures the window:
/// at the size without a title bar. The title bar comes with that configure
/// and the surface grows to hold it, but only from its next buffer on, so the
/// first frame loses the title bar beyond its top edge, and a window with
/// nothing new to draw keeps that frame. Made before the window is first
/// shown; does nothing on other platforms.
class DecorationRepaint : public QObject {
public:
    explicit DecorationRepaint(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWindow* handle);

    QWidget& window_;
    QPointer<QWindow> watched_;
};

}  // namespace fw
