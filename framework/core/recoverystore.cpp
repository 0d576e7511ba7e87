/*
 * Keeps recovery copies of open documents in a folder per run, each copy beside a small JSON
 * record of its title and path. The run holds a lock on its folder; a folder whose lock can be
 * taken has lost its owner, and claimLeftOvers() lists its copies. The caller then discards, sets
 * aside or adopts them while the claim lasts. close() deletes the run's own folder, while
 * closeKeepingCopies() leaves it for a later start to find.
 */
#include "recoverystore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstring>

#include "document.h"

namespace fw {

namespace {
const char* const kLockName = "lock";
const char* const kRecordSuffix = ".json";
const char* const kTitleKey = "title";
const char* const kPathKey = "path";
// Fixed-width fields, largest unit first, make the order by name in claimLeftOvers() an order by
// start time.
const char* const kSessionTimeFormat = "yyyyMMdd-hhmmsszzz";
constexpr int kMostSessionsAtOnce = 1000;
const char* const kCannotMake = "the folder \"%1\" could not be made";
const char* const kCannotLock = "the folder \"%1\" could not be locked: %2";
const char* const kCannotWriteRecord = "the record \"%1\" could not be written: %2";

constexpr QFileDevice::Permissions kUserOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr mode_t kUserOnlyMode = 0600;  // copies and records

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

/// Makes a folder (and its parents) and keeps it to the user.
bool makeUserFolder(const QString& path) {
    if (!QDir().mkpath(path)) return false;
    // mkpath() also succeeds for a folder that is already there, so an existing one is narrowed to
    // the user as well.
    return QFile::setPermissions(path, kUserOnlyFolder);
}
}  // namespace

/// An exclusive flock() on the session's lock file for as long as this
/// object lives; the file names the owner's process id for whoever looks.
class RecoveryStore::SessionLock {
public:
    /// Takes the lock; false (with errno) when another process holds it.
    bool acquire(const QString& path) {
        // Close-on-exec keeps a program started from this one from inheriting the descriptor,
        // which would hold the lock after this process ends.
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) return false;
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            // close() may change errno, which the caller reads for its message.
            const int saved = errno;
            ::close(fd_);
            fd_ = -1;
            errno = saved;
            return false;
        }
        const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
        // Emptied first, so that a shorter id leaves no digits of a longer one behind. A failure
        // here is ignored: the lock counts, not the text.
        if (::ftruncate(fd_, 0) == 0) {
            [[maybe_unused]] const ssize_t written = ::pwrite(fd_, pid.constData(), size_t(pid.size()), 0);
        }
        return true;
    }
    ~SessionLock() {
        // Closing the descriptor gives up the lock. The system does the same when a process
        // crashes, which is how its folder becomes claimable.
        if (fd_ >= 0) ::close(fd_);
    }

private:
    int fd_ = -1;
};

RecoveryStore::RecoveryStore(QString root, QString copySuffix)
    : root_(std::move(root)), copySuffix_(std::move(copySuffix)) {}

// Only claimed folders are tidied here. Without a close() before it, the run's own folder and
// copies stay on disk.
RecoveryStore::~RecoveryStore() { releaseClaimed(); }

QString RecoveryStore::defaultRoot(const QString& program) {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // The XDG base-directory rules ignore a relative path.
    if (state.isEmpty() || QDir::isRelativePath(state)) state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QLatin1Char('/') + program + QStringLiteral("/recovery");
}

QString RecoveryStore::copyFileName(int key) const { return QString::number(key) + copySuffix_; }

QString RecoveryStore::recordPathOf(const QString& copyPath) const {
    // With the suffix ".bak", "s/3.bak" becomes "s/3.json". The path must end in the suffix, as
    // its length alone decides what is cut.
    return copyPath.left(copyPath.size() - copySuffix_.size()) + kRecordSuffix;
}

QString RecoveryStore::recordFileName(int key) { return QString::number(key) + kRecordSuffix; }

bool RecoveryStore::open(QString* error) {
    if (isOpen()) return true;
    // The program's own state folder and the recovery folder are the user's only.
    if (!makeUserFolder(QFileInfo(root_).absolutePath()) || !makeUserFolder(root_)) {
        *error = QString(kCannotMake).arg(root_);
        return false;
    }
    // Named after the start and the process; a run started again within the
    // same millisecond by the same process takes the next number.
    const QString name = QDateTime::currentDateTime().toString(kSessionTimeFormat) + QLatin1Char('-') +
                         QString::number(qint64(::getpid()));
    QString folder = root_ + QLatin1Char('/') + name;
    // mkdir() fails on an existing folder, so success means this call made it. For process 42 the
    // names end in "-42", "-42-2", "-42-3" and so on up to "-42-1000". A failure with no folder of
    // that name there, such as missing rights, ends the loop at once.
    for (int n = 2; !QDir().mkdir(folder); ++n) {
        if (!QFileInfo(folder).isDir() || n > kMostSessionsAtOnce) {
            *error = QString(kCannotMake).arg(folder);
            return false;
        }
        folder = root_ + QLatin1Char('/') + name + QLatin1Char('-') + QString::number(n);
    }
    QFile::setPermissions(folder, kUserOnlyFolder);
    auto lock = std::make_unique<SessionLock>();
    if (!lock->acquire(folder + QLatin1Char('/') + kLockName)) {
        *error = QString(kCannotLock).arg(folder, systemError());
        QDir(folder).removeRecursively();
        return false;
    }
    // Set only once the lock is held, so a failed open() leaves the store's state unchanged.
    session_ = folder;
    lock_ = std::move(lock);
    return true;
}

bool RecoveryStore::writeRecord(int key, const QString& title, const QString& path, QString* error) {
    QJsonObject record;
    record[kTitleKey] = title;
    record[kPathKey] = path;
    const QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Compact);
    // records_ holds the bytes last written for each key, so repeated copies with the same title
    // and path write the record once.
    if (auto it = records_.find(key); it != records_.end() && it->second == bytes) return true;
    const QString file = session_ + QLatin1Char('/') + recordFileName(key);
    // The user's alone from the first byte, as the copy is: the folder's
    // mode is not the only thing that keeps others out.
    SafeSaveFile out(file, SaveCalls::system(), kUserOnlyMode);
    // A short write counts as a failure. The bytes are remembered only after the commit, so the
    // next call tries again.
    if (!out.open() || out.write(bytes) != bytes.size() || !out.commit()) {
        *error = QString(kCannotWriteRecord).arg(file, out.errorString());
        return false;
    }
    records_[key] = bytes;
    return true;
}

bool RecoveryStore::writeCopy(int key, Document& doc, const QString& title, const QString& path, QString* error,
                              const SaveCalls& calls) {
    // The session folder is made on demand, with the first copy.
    if (!isOpen() && !open(error)) return false;
    // The record goes first: a copy never exists without it.
    if (!writeRecord(key, title, path, error)) return false;
    const QString file = session_ + QLatin1Char('/') + copyFileName(key);
    // Goes past OnSaveDocument(), so that a recovery copy does not clear the document's modified
    // flag.
    return saveDocumentFile(doc, file, error, calls, kUserOnlyMode);
}

bool RecoveryStore::hasCopy(int key) const {
    return isOpen() && QFileInfo::exists(session_ + QLatin1Char('/') + copyFileName(key));
}

void RecoveryStore::removeCopy(int key) {
    if (!isOpen()) return;
    // The copy first: a record alone is ignored and cleaned up later.
    QFile::remove(session_ + QLatin1Char('/') + copyFileName(key));
    QFile::remove(session_ + QLatin1Char('/') + recordFileName(key));
    // Forgotten, so that a later copy under this key writes its record anew.
    records_.erase(key);
}

void RecoveryStore::removeSessionFolder(const QString& folder, std::unique_ptr<SessionLock>& lock) {
    // Removed while still locked, so that no other start claims it half way.
    QDir(folder).removeRecursively();
    lock.reset();
}

void RecoveryStore::close() {
    releaseClaimed();
    if (!isOpen()) return;
    removeSessionFolder(session_, lock_);
    // These bytes describe files that are gone; if kept, they would make writeRecord() skip
    // records after a new open().
    records_.clear();
}

void RecoveryStore::closeKeepingCopies() {
    releaseClaimed();
    // Unlocking without removing the folder is what lets claimLeftOvers() in a later start take
    // it.
    lock_.reset();
    records_.clear();
}

std::vector<RecoveryCopy> RecoveryStore::claimLeftOvers() {
    std::vector<RecoveryCopy> found;
    const QDir rootDir(root_);
    const QStringList sessions = rootDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString& name : sessions) {
        const QString folder = rootDir.filePath(name);
        // Folders already claimed are passed over, so a second call returns only new finds.
        if (name == QLatin1String(kDamagedFolder) || folder == session_ || claimed_.count(folder)) continue;
        auto lock = std::make_unique<SessionLock>();
        if (!lock->acquire(folder + QLatin1Char('/') + kLockName)) continue;   // its owner still runs
        const QDir dir(folder);
        for (const QString& copyName : dir.entryList({QStringLiteral("*") + copySuffix_}, QDir::Files, QDir::Name)) {
            RecoveryCopy copy;
            copy.copyPath = dir.filePath(copyName);
            copy.copiedAt = QFileInfo(copy.copyPath).lastModified();
            copy.title = copyName;
            QFile recordFile(recordPathOf(copy.copyPath));
            const QJsonDocument record =
                recordFile.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(recordFile.readAll()) : QJsonDocument();
            // Both values must be strings. Otherwise the copy is still listed, under its file name
            // and marked recordMissing.
            if (record.isObject() && record.object().value(kTitleKey).isString() &&
                record.object().value(kPathKey).isString()) {
                copy.title = record.object().value(kTitleKey).toString();
                copy.documentPath = record.object().value(kPathKey).toString();
            } else {
                copy.recordMissing = true;
            }
            found.push_back(copy);
        }
        // The lock is kept even if the folder held no copy, so that releaseClaimed() can remove
        // it.
        claimed_[folder] = std::move(lock);
    }
    return found;
}

void RecoveryStore::discard(const RecoveryCopy& copy) {
    QFile::remove(copy.copyPath);
    QFile::remove(recordPathOf(copy.copyPath));
}

QString RecoveryStore::setAside(const RecoveryCopy& copy) {
    const QString damaged = root_ + QLatin1Char('/') + kDamagedFolder;
    if (!makeUserFolder(damaged)) return {};
    // The session's name keeps the names of copies from different runs apart.
    const QFileInfo info(copy.copyPath);
    // The copy "3.bak" of session S becomes "S-3.bak" in the damaged folder. An empty result means
    // that the copy was not moved.
    const QString stem = info.dir().dirName() + QLatin1Char('-') + info.completeBaseName();
    QString target = damaged + QLatin1Char('/') + stem + copySuffix_;
    if (!QFile::rename(copy.copyPath, target)) return {};
    QFile::rename(recordPathOf(copy.copyPath), damaged + QLatin1Char('/') + stem + kRecordSuffix);
    return target;
}

bool RecoveryStore::adopt(const RecoveryCopy& copy, int key) {
    QString error;
    if (!isOpen() && !open(&error)) return false;
    const QString copyFile = session_ + QLatin1Char('/') + copyFileName(key);
    const QString recordFile = session_ + QLatin1Char('/') + recordFileName(key);
    // QFile::rename() does not replace an existing file, so whatever this key already had must go
    // first.
    QFile::remove(copyFile);
    QFile::remove(recordFile);
    // The record first, as a copy is written.
    if (!QFile::rename(recordPathOf(copy.copyPath), recordFile)) return false;
    if (!QFile::rename(copy.copyPath, copyFile)) {
        QFile::remove(recordFile);
        return false;
    }
    QFile in(recordFile);
    // Remembering the adopted bytes spares the next writeRecord() a rewrite if title and path are
    // unchanged.
    if (in.open(QIODevice::ReadOnly)) records_[key] = in.readAll();
    return true;
}

void RecoveryStore::releaseClaimed() {
    for (auto& [folder, lock] : claimed_) {
        const QDir dir(folder);
        // A folder that still holds a copy stays, and clear() below unlocks it for a later start.
        // One without copies is deleted, along with any records left alone in it.
        if (dir.entryList({QStringLiteral("*") + copySuffix_}, QDir::Files).isEmpty()) removeSessionFolder(folder, lock);
    }
    claimed_.clear();
}

}  // namespace fw
