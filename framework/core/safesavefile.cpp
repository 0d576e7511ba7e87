#include "safesavefile.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <utility>

#include "fileattributes.h"

namespace fw {

namespace {
// Named after the final file, as "notes.nbk.Ab3xYz" (the new contents) and
// "notes.nbk.old-Ab3xYz" (the old ones, during a save in place), so that a
// leftover from a crash says what it was.
constexpr int kTempSuffixLength = 6;
constexpr int kTempNameTries = 100;
const char* const kTempInfix = ".";
const char* const kBackupInfix = ".old-";
constexpr mode_t kPrivateMode = 0600;  // new or old contents, the user's alone
constexpr mode_t kPermissionBits = 07777;
constexpr std::size_t kCopyChunk = 1 << 16;
const char* const kDeviceTookNothing = "the device took no more bytes";
const char* const kNotAFile = "it is %1, not a file";
const char* const kChangedOnOpen = "it changed into something else as it was opened";
const char* const kChangedSince = "it has become %1 since the save began, which the save would have replaced";

// What stat says a name holds, other than a regular file.
const char* kindName(mode_t mode) {
    switch (mode & S_IFMT) {
    case S_IFDIR: return "a folder";
    case S_IFSOCK: return "a socket";
    case S_IFCHR: return "a device";
    case S_IFIFO: return "a named pipe";
    default: return "a block device";  // the one kind left
    }
}

// Why a save does not write where a folder, a socket or a block device is,
// with the system's own reason where opening it for writing has one (a block
// device would open: a save writes over no disk).
QString refusal(mode_t mode) {
    QString reason = QString(kNotAFile).arg(kindName(mode));
    const int error = S_ISDIR(mode) ? EISDIR : S_ISSOCK(mode) ? ENXIO : 0;
    if (error != 0) reason += QString(" (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
    return reason;
}

// A write into a pipe whose reader has gone fails with EPIPE, as a write to a
// full disk fails, instead of ending the program with SIGPIPE: the signal is
// held for the call, and one it raised (also with part of the bytes taken)
// is taken away unseen. One that was pending before is the program's own.
ssize_t writeHoldingPipeSignal(const std::function<ssize_t(int, const void*, std::size_t)>& write, int fd,
                               const void* data, std::size_t size) {
    sigset_t pipe = {};
    sigset_t old = {};
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &old);
    sigset_t pending = {};
    sigpending(&pending);
    const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;
    const ssize_t n = write(fd, data, size);
    const int error = errno;
    if (!pendingBefore) {
        const timespec now = {};
        while (sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = error;
    return n;
}

QByteArray randomSuffix() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray suffix(kTempSuffixLength, '\0');
    for (char& c : suffix) c = kLetters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof kLetters - 1))];
    return suffix;
}

// The file a save replaces: a symbolic link's target rather than the link;
// the link itself if the links go round in a loop.
QString followLinks(const QString& path) {
    QFileInfo info(path);
    QSet<QString> seen;
    while (info.isSymLink() && !seen.contains(info.absoluteFilePath())) {
        seen.insert(info.absoluteFilePath());
        info.setFile(info.symLinkTarget());
    }
    return info.isSymLink() ? path : info.filePath();
}

// A new file under `prefix` plus a random suffix, made with O_EXCL so that it
// is never one that was there; -1 with errno when none can be made.
int createUnique(const QByteArray& prefix, int flags, mode_t mode, QByteArray* name,
                 const std::function<int(const char*, int, mode_t)>& create) {
    int fd = -1;
    for (int i = 0; i < kTempNameTries && fd < 0; ++i) {
        const QByteArray candidate = prefix + randomSuffix();
        fd = create(candidate.constData(), flags | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) *name = candidate;
        else if (errno != EEXIST) break;
    }
    return fd;
}

// Copies the whole of `from` into `to`, both from their start; the bytes
// copied, or -1 with errno.
qint64 copyContents(int from, int to, const SaveCalls& calls) {
    char buffer[kCopyChunk];
    qint64 offset = 0;
    for (;;) {
        const ssize_t n = calls.readAt(from, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) return offset;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = calls.writeAt(to, buffer + done, static_cast<std::size_t>(n - done), offset + done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                if (w == 0) errno = ENOSPC;
                return -1;
            }
            done += w;
        }
        offset += n;
    }
}

// Makes a file's name in its folder last through a crash, where the folder
// may be read (one that may only be written into and entered keeps the name
// as its file system does).
void syncFolderOf(const QByteArray& file, const std::function<int(int)>& sync) {
    const int dir = ::open(QFile::encodeName(QFileInfo(QFile::decodeName(file)).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    sync(dir);
    ::close(dir);
}
}  // namespace

SaveCalls SaveCalls::system() {
    return {[](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
            [](int fd) { return ::fsync(fd); },
            [](int fd) { return ::close(fd); },
            [](const char* from, const char* to) { return std::rename(from, to); },
            [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
            [](int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); },
            [](int fd, void* data, std::size_t size, off_t offset) { return ::pread(fd, data, size, offset); },
            [](int fd, const void* data, std::size_t size, off_t offset) { return ::pwrite(fd, data, size, offset); },
            [](int fd, off_t length) { return ::ftruncate(fd, length); },
            [](int fd) { return ::fsync(fd); },
            [](const char* path, int flags) { return ::open(path, flags); }};
}

SafeSaveFile::SafeSaveFile(const QString& path, SaveCalls calls, mode_t newFileMode)
    : path_(path), calls_(std::move(calls)), newFileMode_(newFileMode) {}

SafeSaveFile::~SafeSaveFile() { cancel(); }

void SafeSaveFile::failWith(int error) { failWith(QString::fromLocal8Bit(std::strerror(error))); }

void SafeSaveFile::failWith(const QString& reason) {
    failed_ = true;
    setErrorString(reason);
}

void SafeSaveFile::closeFile() {
    if (fd_ >= 0) calls_.close(fd_);
    fd_ = -1;
    if (!tempName_.isEmpty()) ::unlink(tempName_.constData());
    tempName_.clear();
}

bool SafeSaveFile::cancel() {
    closeFile();
    const bool intact = backupName_.isEmpty() || putOldBack();
    if (isOpen()) QIODevice::close();
    return intact;
}

bool SafeSaveFile::open() {
    failed_ = false;
    inPlace_ = false;
    direct_ = false;
    written_ = 0;
    keptCopy_.clear();
    // What the name holds, links followed as the system follows them (also
    // /dev/stdout's, which names whatever standard output is).
    struct stat named = {};
    if (::stat(QFile::encodeName(path_).constData(), &named) == 0 && !S_ISREG(named.st_mode))
        return openNode(named.st_mode);
    return openFile();
}

bool SafeSaveFile::openNode(mode_t kind) {
    if (!S_ISCHR(kind) && !S_ISFIFO(kind)) {
        failWith(refusal(kind));
        return false;
    }
    finalName_ = QFile::encodeName(path_);
    // A pipe's open waits for a reader, as cp's does.
    fd_ = calls_.openNode(finalName_.constData(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) {
        failWith(errno);
        return false;
    }
    // Opened without O_TRUNC, a regular file put under the name since would
    // be written over only in part.
    struct stat opened = {};
    ::fstat(fd_, &opened);
    if (!S_ISCHR(opened.st_mode) && !S_ISFIFO(opened.st_mode)) {
        closeFile();
        failWith(kChangedOnOpen);
        return false;
    }
    direct_ = true;
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool SafeSaveFile::openFile() {
    finalName_ = QFile::encodeName(followLinks(path_));
    struct stat old = {};
    const bool replacing = ::stat(finalName_.constData(), &old) == 0;
    // The folder's permission would let the rename replace a read-only
    // file; the file's own says it is not to be written.
    if (replacing && ::faccessat(AT_FDCWD, finalName_.constData(), W_OK, AT_EACCESS) != 0) {
        failWith(errno);
        return false;
    }
    oldMode_ = replacing ? old.st_mode & kPermissionBits : 0;
    // A second name would go on naming the old contents after a rename.
    inPlace_ = replacing && old.st_nlink > 1;
    if (!inPlace_) {
        fd_ = createUnique(finalName_ + kTempInfix, O_WRONLY, replacing ? kPrivateMode : newFileMode_, &tempName_,
                           calls_.create);
        // A folder that takes no new file may still hold a file that can be written.
        if (fd_ < 0 && (!replacing || (errno != EACCES && errno != EPERM))) {
            failWith(errno);
            return false;
        }
        inPlace_ = fd_ < 0;
    }
    if (fd_ >= 0 && replacing) {
        // A new file is the user's and in the user's (or the folder's) group.
        struct stat made = {};
        const bool sameOwner = ::fstat(fd_, &made) == 0 && made.st_uid == old.st_uid && made.st_gid == old.st_gid;
        if (!sameOwner && calls_.chown(fd_, old.st_uid, old.st_gid) != 0) {
            closeFile();
            inPlace_ = true;
        }
    }
    if (inPlace_ && !openInPlace()) return false;
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool SafeSaveFile::openInPlace() {
    fd_ = ::open(finalName_.constData(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0 || !copyAside()) {
        const int error = errno;
        closeFile();
        failWith(error);
        return false;
    }
    return true;
}

bool SafeSaveFile::copyAside() {
    // Beside the file, where the user looks first; in the temporary folder
    // when the file's own folder takes no new file.
    const QByteArray base = QFile::encodeName(QFileInfo(QFile::decodeName(finalName_)).fileName());
    const QByteArray places[] = {finalName_, QFile::encodeName(QDir::tempPath()) + "/" + base};
    int backup = -1;
    for (const QByteArray& place : places) {
        backup = createUnique(place + kBackupInfix, O_RDWR, kPrivateMode, &backupName_, calls_.create);
        if (backup >= 0) break;
    }
    if (backup < 0) return false;
    oldSize_ = copyContents(fd_, backup, calls_);
    const bool ok = oldSize_ >= 0 && calls_.syncCopy(backup) == 0;
    if (ok) syncFolderOf(backupName_, calls_.syncCopy);
    const int error = errno;
    ::close(backup);
    if (!ok) {
        ::unlink(backupName_.constData());
        backupName_.clear();
        errno = error;
    }
    return ok;
}

bool SafeSaveFile::putOldBack() {
    const int backup = ::open(backupName_.constData(), O_RDONLY | O_CLOEXEC);
    const int target = ::open(finalName_.constData(), O_WRONLY | O_CLOEXEC);
    // Over the blocks the file holds already, and only then cut to its old
    // length, so that a full disk still takes the old bytes back.
    const bool ok = backup >= 0 && target >= 0 && copyContents(backup, target, calls_) == oldSize_ &&
                    calls_.truncate(target, oldSize_) == 0 && calls_.syncCopy(target) == 0;
    if (backup >= 0) ::close(backup);
    if (target >= 0) ::close(target);
    if (ok) {
        ::unlink(backupName_.constData());
    } else {
        keptCopy_ = QFile::decodeName(backupName_);
    }
    backupName_.clear();
    return ok;
}

qint64 SafeSaveFile::writeData(const char* data, qint64 size) {
    if (failed_ || fd_ < 0) return -1;
    qint64 done = 0;
    // A device may take part of a write: the rest goes again, and the call
    // that takes nothing says why (a full disk, a file-size limit).
    while (done < size) {
        const auto rest = static_cast<std::size_t>(size - done);
        const ssize_t n = direct_ ? writeHoldingPipeSignal(calls_.write, fd_, data + done, rest)
                                  : calls_.write(fd_, data + done, rest);
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n < 0) {
                failWith(errno);
            } else {
                failed_ = true;
                setErrorString(kDeviceTookNothing);
            }
            written_ += done;
            return done > 0 ? done : -1;
        }
    }
    written_ += done;
    return done;
}

bool SafeSaveFile::commit() {
    const bool ok =
        !failed_ && fd_ >= 0 && (direct_ ? commitDirect() : inPlace_ ? commitInPlace() : commitRenamed());
    cancel();
    return ok;
}

bool SafeSaveFile::commitRenamed() {
    if (oldMode_ != 0) {
        // Best effort, as a copy keeps what it can: some file systems have
        // no attributes or modes. The mode last: the access list sets it too.
        copyExtendedAttributes(finalName_, fd_);
        ::fchmod(fd_, oldMode_);
    }
    // A full disk can show only now, on a network file system or one that
    // allocates late: the sync and the close are checked as the writes are.
    bool ok = calls_.sync(fd_) == 0;
    if (!ok) failWith(errno);
    const int fd = std::exchange(fd_, -1);  // closed after this, whatever close() says
    if (calls_.close(fd) != 0 && ok) {
        failWith(errno);
        ok = false;
    }
    // A device, pipe or socket made under the name since the save began is
    // not replaced by a file.
    struct stat now = {};
    if (ok && ::stat(finalName_.constData(), &now) == 0 && !S_ISREG(now.st_mode)) {
        failWith(QString(kChangedSince).arg(kindName(now.st_mode)));
        ok = false;
    }
    if (ok && calls_.rename(tempName_.constData(), finalName_.constData()) != 0) {
        failWith(errno);
        ok = false;
    }
    if (ok) tempName_.clear();
    return ok;
}

bool SafeSaveFile::commitDirect() {
    // A terminal, /dev/null or a pipe has nothing to sync, and its sync says
    // so; any other fault of the sync or the close is the device's.
    bool ok = calls_.sync(fd_) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP;
    if (!ok) failWith(errno);
    const int fd = std::exchange(fd_, -1);
    if (calls_.close(fd) != 0 && ok) {
        failWith(errno);
        ok = false;
    }
    return ok;
}

bool SafeSaveFile::commitInPlace() {
    bool ok = calls_.truncate(fd_, written_) == 0;
    if (!ok) failWith(errno);
    if (ok && calls_.sync(fd_) != 0) {
        failWith(errno);
        ok = false;
    }
    const int fd = std::exchange(fd_, -1);
    if (calls_.close(fd) != 0 && ok) {
        failWith(errno);
        ok = false;
    }
    // Synced: the backup copy has done its work. Otherwise cancel() puts
    // the old contents back from it.
    if (ok) {
        ::unlink(backupName_.constData());
        backupName_.clear();
    }
    return ok;
}

}  // namespace fw
