/*
 * Gives tests one temporary folder, made on the first call and shared until the program ends, plus
 * whole-file reading and writing; a file that cannot be opened yields an empty result.
 */
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace testsupport {

QString tempDir() {
    static QTemporaryDir dir(QDir::tempPath() + "/veltrane-files-XXXXXX");
    return dir.path();
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString writeTempFile(const QString& name, const QByteArray& bytes) {
    const QString path = tempDir() + "/" + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(bytes);
    return path;
}

}  // namespace testsupport
