#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <functional>
#include <string>

#include "testsupport.h"

class QWidget;

// Helpers of the tests that run real windows.
namespace guitest {

/// How long a test waits for something the window system or a paint brings:
/// the machine's patience (testsupport::patienceMs), long enough for a
/// machine that is busy with other work, since a wait ends as soon as its
/// condition holds. Measured once, when the test program starts.
inline const int kPatienceMs = testsupport::patienceMs();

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

/// Handles events until `condition` holds, or until its outcome is settled:
/// for testsupport::settleMs() no paint reached `widget` or its window and
/// `busy` (where given: a frame is being drawn, say) did not hold, so nothing
/// is coming that could still make it hold; or until `timeoutMs` has passed.
/// Says whether it held.
bool waitUntilSettled(const QWidget* widget, const std::function<bool()>& condition,
                      const std::function<bool()>& busy = {}, int timeoutMs = kPatienceMs);

/// Handles events and reads the widget's pixels from the screen until
/// `accept` holds for them, or until the screen is settled on a picture it
/// does not accept (waitUntilSettled, a change of the picture counting as
/// activity), or `timeoutMs` has passed; returns the last picture read, which
/// the caller then checks.
QImage waitForScreen(const QWidget* widget, const std::function<bool(const QImage&)>& accept,
                     int timeoutMs = kPatienceMs, const std::function<bool()>& busy = {});

}  // namespace guitest
