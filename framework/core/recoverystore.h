#pragma once

#include <QDateTime>
#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "documentio.h"
#include "safesavefile.h"

namespace fw {

class Document;

/// A recovery copy that a run which is no longer alive left behind.
struct RecoveryCopy {
    QString copyPath;      ///< the copy, in the document's own file format
    QString title;         ///< the document's title when it was copied
    QString documentPath;  ///< its file; empty for a document never saved
    QDateTime copiedAt;    ///< when the copy was last written
    bool recordMissing = false;   ///< its record is missing or unreadable: it cannot be offered
};

/// The folder of recovery copies. Each run keeps its copies in a session
/// folder of its own, locked with the owner's process id; a session whose
/// owner is gone is left over, and its copies can be claimed by a later run.
/// The lock is a file holding the owner's process id, locked with flock():
/// the kernel lets go of it when the owner dies, however it dies.
/// Each copy `N` plus the document type's extension (`3.txt`) has a record
/// `N.json` beside it with the document's title and path. Folders are the
/// user's only (0700), and so are files (0600).
class RecoveryStore {
public:
    /// `root` is the folder of every session (see defaultRoot); the copies'
    /// names end in `copySuffix`, the extension of the documents' files.
    RecoveryStore(QString root, QString copySuffix);
    ~RecoveryStore();
    RecoveryStore(const RecoveryStore&) = delete;
    RecoveryStore& operator=(const RecoveryStore&) = delete;

    /// $XDG_STATE_HOME/<program>/recovery, by default ~/.local/state/<program>/recovery.
    static QString defaultRoot(const QString& program);

    /// Makes the folders of this run and locks its session; false with a reason.
    bool open(QString* error);
    bool isOpen() const { return lock_ != nullptr; }
    const QString& root() const { return root_; }
    const QString& sessionFolder() const { return session_; }

    /// Writes the document's copy for `key`: its record first, then the copy
    /// into a temporary file that replaces the previous copy only once
    /// complete. On failure the previous copy is left as it was.
    bool writeCopy(int key, Document& doc, const QString& title, const QString& path, QString* error,
                   const SaveCalls& calls = SaveCalls::system());
    bool hasCopy(int key) const;
    void removeCopy(int key);
    /// A clean end: this session's copies, lock and folder go.
    void close();
    /// An end that leaves this session's copies for the next start.
    void closeKeepingCopies();

    /// Claims every session whose owner is gone and lists its copies; a copy
    /// without a readable record says so. Claimed sessions stay
    /// locked by this run until released.
    std::vector<RecoveryCopy> claimLeftOvers();
    /// Removes a left-over copy and its record.
    void discard(const RecoveryCopy& copy);
    /// Moves a left-over copy and its record into the "damaged" folder, never
    /// deleting them; returns the copy's new path (empty when it could not move).
    QString setAside(const RecoveryCopy& copy);
    /// Moves a left-over copy into this session as the copy of `key`.
    bool adopt(const RecoveryCopy& copy, int key);
    /// Lets the claimed sessions go: what is left in them waits for a later
    /// start; empty ones are removed.
    void releaseClaimed();

    QString copyFileName(int key) const;
    static QString recordFileName(int key);
    static constexpr const char* kDamagedFolder = "damaged";

private:
    class SessionLock;
    QString recordPathOf(const QString& copyPath) const;
    bool writeRecord(int key, const QString& title, const QString& path, QString* error);
    void removeSessionFolder(const QString& folder, std::unique_ptr<SessionLock>& lock);

    QString root_;
    QString copySuffix_;
    QString session_;
    std::unique_ptr<SessionLock> lock_;
    std::map<QString, std::unique_ptr<SessionLock>> claimed_;   // session folder -> its lock
    std::map<int, QByteArray> records_;                       // key -> record as last written
};

}  // namespace fw
