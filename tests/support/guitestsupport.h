#pragma once

#include <QImage>
#include <functional>

class QWidget;

// Helpers of the tests that run real windows.
namespace guitest {

/// How long a test waits for something the window system or a paint brings:
/// long enough for a machine that is busy with other work, since a wait ends
/// as soon as its condition holds.
inline constexpr int kPatienceMs = 30000;

/// Handles events until `condition` holds or `timeoutMs` has passed;
/// says whether it held.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = kPatienceMs);

/// What the X server shows of the widget now, in device pixels: read back
/// from the screen where the widget lies, so only what was painted and
/// presented before shows. Nothing is painted for it.
QImage onScreen(const QWidget* widget);

/// Handles events and reads the widget's pixels from the screen until
/// `accept` holds for them or `timeoutMs` has passed; returns the last
/// picture read, which the caller then checks.
QImage waitForScreen(const QWidget* widget, const std::function<bool(const QImage&)>& accept,
                     int timeoutMs = kPatienceMs);

}  // namespace guitest
