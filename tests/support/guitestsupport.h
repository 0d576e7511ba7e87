#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <functional>
#include <string>

class QWidget;

// Helpers of the tests that run real windows.
namespace guitest {

/// How long a test waits for something the window system or a paint brings:
/// long enough for a machine that is busy with other work, since a wait ends
/// as soon as its condition holds.
inline constexpr int kPatienceMs = 30000;

/// A value as a failure message shows it.
inline std::string shown(const QString& text) { return '"' + text.toStdString() + '"'; }
template <class T>
std::string shown(const T& value) {
    return ::testing::PrintToString(value);
}

/// Handles events until `condition` holds or `timeoutMs` has passed;
/// says whether it held.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = kPatienceMs);

/// Waits until `read()` gives `expected`; a failure says what it gave last.
/// For use as EXPECT_TRUE(guitest::becomes(...)): QTest's QTRY_ macros
/// report to QTest's own log, which a GoogleTest run never reads.
template <class Read, class T>
::testing::AssertionResult becomes(Read read, const T& expected, int timeoutMs = kPatienceMs) {
    auto last = read();
    if (waitUntil([&] { return (last = read()) == expected; }, timeoutMs)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "still " << shown(last) << " after " << timeoutMs << " ms, not "
                                         << shown(expected);
}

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
