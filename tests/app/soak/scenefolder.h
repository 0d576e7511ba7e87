#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

class CVeltraneDoc;

namespace soak {

/// The soak's folder, where every file the program saves lands. After each
/// step it looks at what changed: a file the program wrote must read back
/// with the scene loader and hold the spheres of the open, unmodified
/// document that names it (every scene file, those the tool made included);
/// a file that the soak put there to be refused keeps its bytes unless a
/// save replaced it; and nothing else appears, such as a save's temporary
/// file left behind (a name typed without the extension gets it, one typed
/// with another keeps that: such a file is a save when a document or the
/// recent-file list names it).
class SceneFolder {
public:
    explicit SceneFolder(QString path) : path_(std::move(path)) {}

    const QString& path() const { return path_; }
    QString file(const QString& name) const { return path_ + "/" + name; }

    /// Writes a file that is not meant to open (or not as a scene).
    void addFixture(const QString& name, const QByteArray& bytes);
    /// Looks at every file changed since the last look; returns the faults
    /// found, empty when there are none. `documents` are the open documents,
    /// `recentFiles` the program's list: a file of another extension than a
    /// scene's is a save only if one of them names it.
    QStringList check(const std::vector<CVeltraneDoc*>& documents, const QStringList& recentFiles);

    /// The files in the folder now.
    QStringList names() const;
    /// How many changed files were read back so far.
    int scenesRead() const { return scenesRead_; }

private:
    struct Seen {
        long long size = -1, modifiedNs = -1, inode = -1;
        bool operator==(const Seen&) const = default;
    };
    const QString path_;
    std::map<QString, Seen> seen_;
    std::map<QString, QByteArray> fixtures_;
    int scenesRead_ = 0;
};

}  // namespace soak
