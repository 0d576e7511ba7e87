#include "fileattributes.h"

#include <sys/xattr.h>

#include <QList>
#include <vector>

namespace fw {

namespace {
// The most a name list or a value can hold on Linux (XATTR_LIST_MAX,
// XATTR_SIZE_MAX): one read of this size always gets the whole.
constexpr std::size_t kMostBytes = 65536;

// The names in a list of NUL-ended attribute names.
QList<QByteArray> namesIn(const char* list, ssize_t size) {
    QList<QByteArray> names = QByteArray(list, static_cast<qsizetype>(size)).split('\0');
    names.removeAll(QByteArray());
    return names;
}
}  // namespace

void copyExtendedAttributes(const QByteArray& from, int to) {
    std::vector<char> buffer(kMostBytes);
    const ssize_t listed = ::listxattr(from.constData(), buffer.data(), buffer.size());
    if (listed < 0) return;  // a file system without attributes has none to keep
    const QList<QByteArray> wanted = namesIn(buffer.data(), listed);
    const ssize_t present = ::flistxattr(to, buffer.data(), buffer.size());
    if (present > 0) {
        for (const QByteArray& name : namesIn(buffer.data(), present))
            if (!wanted.contains(name)) ::fremovexattr(to, name.constData());
    }
    for (const QByteArray& name : wanted) {
        const ssize_t size = ::getxattr(from.constData(), name.constData(), buffer.data(), buffer.size());
        if (size >= 0) ::fsetxattr(to, name.constData(), buffer.data(), static_cast<std::size_t>(size), 0);
    }
}

}  // namespace fw
