#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Small helpers shared by the tests.
namespace testsupport {

/// A folder of the test's own, removed at exit.
QString tempDir();

/// A file's bytes; none when it cannot be read.
QByteArray readAll(const QString& path);

/// Writes bytes to a file in tempDir() and returns its path.
QString writeTempFile(const QString& name, const QByteArray& bytes);

/// An empty folder `name` in tempDir(), emptied if a case before left
/// anything in it, so that a stray file a save leaves is seen.
QString freshFolder(const QString& name);

/// Every name in a folder, hidden ones and nodes that are no files
/// included, in order of name.
QStringList entriesOf(const QString& folder);

/// The most a test waits for something the machine brings (a frame, a
/// window, a child's answer) before it fails, in milliseconds. It scales with
/// the machine as it is when the test program starts: the time a known frame
/// takes to draw here (knownFrameMs), times a factor, within bounds. Shorter
/// under a mutation run (VELTRANE_MUTATION set), where a wait that cannot end
/// well should end soon. VELTRANE_TEST_PATIENCE (seconds) sets it outright.
int patienceMs();

/// How long a wait that can see whether anything still happens (a paint, a
/// frame being drawn) goes on seeing nothing before it takes its outcome as
/// settled and gives up, in milliseconds; a part of patienceMs().
int settleMs();

/// Milliseconds one known frame takes on this thread now: a lit sphere
/// shaded pixel by pixel into a 640 x 480 picture, the median of a few.
double knownFrameMs();

}  // namespace testsupport
