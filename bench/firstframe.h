#pragma once

#include <QObject>

class QOpenGLWidget;

/// Prints the monotonic clock in nanoseconds and ends the process as soon as
/// the first GL widget of the program (or the first of the given type) has
/// presented its first frame. Start-up is measured from launch to that line.
class FirstFrameWatcher : public QObject {
public:
    /// `accepts` picks the widget whose first frame counts.
    explicit FirstFrameWatcher(bool (*accepts)(QOpenGLWidget*)) : accepts_(accepts) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

    /// Prints the time and ends the process at once.
    [[noreturn]] static void reportAndExit();

private:
    bool (*accepts_)(QOpenGLWidget*);
    bool hooked_ = false;
};
