#pragma once

#include <QPoint>
#include <QString>
#include <Qt>

class QWidget;

// Input as the window system hands it to the program: every mouse event
// goes to the top-level window under the widget (which passes it on to the
// widget under the pointer, makes double-clicks and keeps the grab of a
// pressed button), every key to the window that has the keyboard focus
// (whose shortcuts see it first). A point outside the top-level window is
// taken at its edge, where the pointer would stop.
namespace soak::input {

void press(QWidget* widget, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers keys = {});
void release(QWidget* widget, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers keys = {});
/// A move with the buttons that are down.
void move(QWidget* widget, QPoint to);
void click(QWidget* widget, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers keys = {});
void doubleClick(QWidget* widget, Qt::MouseButton button, QPoint at);
/// Releases whatever button a step left pressed (a popup that opened on a
/// press may have taken the release).
void releaseAllButtons(QWidget* widget);

/// A key pressed and released in the top-level window of `widget`.
void key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers keys = {});
/// Text typed into `widget` one key at a time.
void type(QWidget* widget, const QString& text);

}  // namespace soak::input
