#include "resourceicons.h"

#include <QImageReader>
#include <QPixmap>
#include <map>
#include <utility>

namespace fw {

namespace {
IconLocator currentLocator = nullptr;
}  // namespace

void setIconLocator(IconLocator locator) { currentLocator = locator; }

QString iconResourcePath(int id) {
    const char* path = currentLocator ? currentLocator(id) : nullptr;
    return path ? QString::fromUtf8(path) : QString();
}

QIcon loadIcon(int id) {
    // One icon per resource for the whole run: every window of a kind shares
    // it, so opening windows does not grow Qt's pixmap cache. Never destroyed:
    // pixmaps must not outlive the Qt application, which goes first.
    static auto* const loaded = new std::map<int, QIcon>;
    if (auto it = loaded->find(id); it != loaded->end()) return it->second;
    const QString path = iconResourcePath(id);
    if (path.isEmpty()) return {};
    // An icon file holds several sizes, each at several depths: of each size
    // the deepest image is drawn, the first of equal ones.
    std::map<std::pair<int, int>, QImage> best;
    QImageReader reader(path);
    do {
        const QImage image = reader.read();
        if (image.isNull()) continue;
        QImage& kept = best[{image.width(), image.height()}];
        if (kept.isNull() || image.depth() > kept.depth()) kept = image;
    } while (reader.jumpToNextImage());
    QIcon icon;
    for (const auto& [size, image] : best) icon.addPixmap(QPixmap::fromImage(image));
    loaded->emplace(id, icon);
    return icon;
}

}  // namespace fw
