/*
 * Keeps a bounded list of distinct document paths in memory, where add and remove change it; such
 * a change reaches the settings only when save runs.
 */
#include "recentfiles.h"

#include <QFileInfo>

namespace fw {

namespace {
const char* const kSection = "Recent File List";

QString keyOf(int i) { return QStringLiteral("File%1").arg(i + 1); }

QString canonical(const QString& path) {
    const QFileInfo info(path);
    // canonicalFilePath gives an empty string for a missing file, so such a path is only made
    // absolute.
    return info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
}
}  // namespace

void RecentFileList::load(QSettings& settings) {
    files_.clear();
    settings.beginGroup(kSection);
    for (int i = 0; i < capacity_; ++i) {
        // Anything that is not a plain absolute path is left out: the list
        // may have been edited by hand.
        const QVariant v = settings.value(keyOf(i));
        // A skipped entry leaves no gap: with File2 bad, File3 moves up to second place.
        if (!v.canConvert<QString>()) continue;
        const QString path = v.toString();
        if (path.isEmpty() || !QFileInfo(path).isAbsolute() || path.contains(QChar(0)) || files_.contains(path))
            continue;
        files_.append(path);
    }
    settings.endGroup();
}

void RecentFileList::save(QSettings& settings) const {
    settings.beginGroup(kSection);
    // Clears the whole group first, so that a shorter list leaves no old File4 behind.
    settings.remove(QString());
    for (int i = 0; i < files_.size(); ++i) settings.setValue(keyOf(i), files_[i]);
    settings.endGroup();
    settings.sync();
}

void RecentFileList::add(const QString& path) {
    const QString full = canonical(path);
    files_.removeAll(full);
    files_.prepend(full);
    while (files_.size() > capacity_) files_.removeLast();
}

// Compares the text as given, so pass a path as files() lists it.
void RecentFileList::remove(const QString& path) { files_.removeAll(path); }

}  // namespace fw
