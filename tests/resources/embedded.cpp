/*
 * Returns an embedded file's bytes, registering the library's resources once, during the first
 * call, before opening anything.
 */
#include "embedded.h"

#include <QFile>

#include "resources/resources.h"

QByteArray embedded::read(const char* path) {
    static const bool registered = [] {
        initVeltraneResources();
        return true;
    }();
    (void)registered;
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}
