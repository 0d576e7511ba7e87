#pragma once

#include <QByteArray>
#include <QString>

// Small helpers shared by the tests.
namespace testsupport {

/// A folder of the test's own, removed at exit.
QString tempDir();

/// A file's bytes; none when it cannot be read.
QByteArray readAll(const QString& path);

/// Writes bytes to a file in tempDir() and returns its path.
QString writeTempFile(const QString& name, const QByteArray& bytes);

}  // namespace testsupport
