#pragma once

#include <QSettings>
#include <QStringList>

namespace fw {

/// The most recently used document files, newest first, kept in the
/// settings under "Recent File List".
class RecentFileList {
public:
    explicit RecentFileList(int capacity = 4) : capacity_(capacity) {}

    void load(QSettings& settings);
    void save(QSettings& settings) const;

    /// Puts a path at the front, dropping an older entry for the same file.
    void add(const QString& path);
    void remove(const QString& path);
    const QStringList& files() const { return files_; }
    int capacity() const { return capacity_; }

private:
    int capacity_;
    QStringList files_;
};

}  // namespace fw
