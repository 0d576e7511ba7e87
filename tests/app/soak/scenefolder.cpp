/*
 * Finds what changed in the folder by comparing each file's size, modification time and inode with
 * a snapshot kept from the previous check. A changed file is first matched against the remembered
 * fixture bytes, then judged by its name, then loaded and compared with the open documents that
 * name it. The snapshot is replaced at the end of each check, so a fault is reported once per
 * change and not after every step.
 */
#include "scenefolder.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "core/documentio.h"
#include "scene/veltranedoc.h"

namespace soak {

namespace {

// Order counts, and values must match exactly. The equal counts tested first keep `i` from running
// past the end of `b`.
bool sameSpheres(CVeltraneDoc& a, CVeltraneDoc& b) {
    if (a.m_sphereList.GetCount() != b.m_sphereList.GetCount()) return false;
    auto i = b.m_sphereList.begin();
    for (const CSphere* s : a.m_sphereList) {
        const CSphere* t = *i++;
        if (s->m_x != t->m_x || s->m_y != t->m_y || s->m_z != t->m_z || s->m_red != t->m_red ||
            s->m_green != t->m_green || s->m_blue != t->m_blue || s->m_radius != t->m_radius)
            return false;
    }
    return true;
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// `seen_` is left alone, so the next check meets the fixture as a changed file and passes it by
// its bytes.
void SceneFolder::addFixture(const QString& name, const QByteArray& bytes) {
    QFile f(file(name));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    fixtures_[name] = bytes;
}

// Hidden files are listed too, so a leftover whose name starts with a dot is noticed; subfolders
// are not entered.
QStringList SceneFolder::names() const { return QDir(path_).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

QStringList SceneFolder::check(const std::vector<CVeltraneDoc*>& documents, const QStringList& recentFiles) {
    QStringList faults;
    QStringList namedFiles;   // the files that documents and the recent-file list name
    // A document without a path adds an empty string here, which matches no existing file.
    for (const CVeltraneDoc* doc : documents) namedFiles << QFileInfo(doc->GetPathName()).canonicalFilePath();
    for (const QString& file : recentFiles) namedFiles << QFileInfo(file).canonicalFilePath();
    std::map<QString, Seen> now;
    for (const QString& name : names()) {
        const QString path = file(name);
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) continue;   // gone meanwhile
        // The inode tells a file replaced by a rename from the old one even if size and time
        // agree.
        const Seen seen{static_cast<long long>(st.st_size),
                        static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec,
                        static_cast<long long>(st.st_ino)};
        // Recorded before the checks below, so a faulty file is not reported again until it
        // changes.
        now[name] = seen;
        const auto before = seen_.find(name);
        if (before != seen_.end() && before->second == seen) continue;

        const auto fixture = fixtures_.find(name);
        if (fixture != fixtures_.end() && bytesOf(path) == fixture->second) continue;
        const bool named = namedFiles.contains(QFileInfo(path).canonicalFilePath());
        // An unnamed "x.tmp" is a fault here, while "x.vlt" goes on to be loaded.
        if (fixture == fixtures_.end() && !name.endsWith(".vlt") && !named) {
            faults << QString("a file appeared that no save was asked to make: \"%1\"").arg(name);
            continue;
        }
        CVeltraneDoc read;
        QString error;
        if (!fw::loadDocumentFile(read, read, path, &error)) {
            faults << QString("the saved file \"%1\" does not read back: %2").arg(name, error);
            read.DeleteContents();
            continue;
        }
        ++scenesRead_;
        const QString canonical = QFileInfo(path).canonicalFilePath();
        std::vector<CVeltraneDoc*> naming;
        // A modified document may rightly differ from its file, so it is not compared.
        for (CVeltraneDoc* doc : documents)
            if (!doc->IsModified() && QFileInfo(doc->GetPathName()).canonicalFilePath() == canonical)
                naming.push_back(doc);
        // Several documents can name one file, and a match with one of them is enough.
        if (!naming.empty() &&
            std::none_of(naming.begin(), naming.end(), [&](CVeltraneDoc* doc) { return sameSpheres(read, *doc); }))
            faults << QString("the file \"%1\" holds %2 spheres that are not those of its unmodified document \"%3\" (%4)")
                          .arg(name)
                          .arg(read.m_sphereList.GetCount())
                          .arg(naming.front()->GetTitle())
                          .arg(naming.front()->m_sphereList.GetCount());
        read.DeleteContents();
    }
    // Removed files drop out here, so a name that comes back counts as new.
    seen_ = std::move(now);
    return faults;
}

}  // namespace soak
