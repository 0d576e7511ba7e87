#include "fileattributes.h"

#include <sys/xattr.h>

#include <cerrno>

#include <QList>

namespace fw {

namespace {
// The names in a list of NUL-ended attribute names.
QList<QByteArray> namesIn(const QByteArray& list) {
    QList<QByteArray> names = list.split('\0');
    names.removeAll(QByteArray());
    return names;
}

// Calls `get(buffer, size)` with a buffer grown until the value fits: an
// attribute may grow between asking its size and reading it.
template <class Get>
bool readGrowing(QByteArray* out, Get get) {
    for (;;) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0) return false;
        out->resize(size);
        const ssize_t got = get(out->data(), static_cast<std::size_t>(size));
        if (got >= 0) {
            out->resize(got);
            return true;
        }
        if (errno != ERANGE) return false;
    }
}
}  // namespace

bool copyExtendedAttributes(const QByteArray& from, int to) {
    QByteArray wanted;
    QByteArray present;
    // A file system with no attributes at all has none to keep.
    if (!readGrowing(&wanted, [&](char* b, std::size_t n) { return ::listxattr(from.constData(), b, n); }))
        return errno == ENOTSUP;
    if (!readGrowing(&present, [&](char* b, std::size_t n) { return ::flistxattr(to, b, n); })) return false;
    const QList<QByteArray> names = namesIn(wanted);
    bool all = true;
    for (const QByteArray& name : namesIn(present)) {
        if (!names.contains(name) && ::fremovexattr(to, name.constData()) != 0) all = false;
    }
    for (const QByteArray& name : names) {
        QByteArray value;
        const bool read = readGrowing(
            &value, [&](char* b, std::size_t n) { return ::getxattr(from.constData(), name.constData(), b, n); });
        if (!read || ::fsetxattr(to, name.constData(), value.constData(), static_cast<std::size_t>(value.size()), 0) != 0)
            all = false;
    }
    return all;
}

}  // namespace fw
