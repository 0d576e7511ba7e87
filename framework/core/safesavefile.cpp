#include "safesavefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace fw {

namespace {
// Named after the final file, as "scene.vlt.Ab3xYz", so that a leftover from
// a crash says what it was.
constexpr int kTempSuffixLength = 6;
constexpr int kTempNameTries = 100;
constexpr mode_t kNewFileMode = 0666;  // less the umask, as any new file
constexpr mode_t kPrivateMode = 0600;  // until the old file's mode is copied
constexpr mode_t kPermissionBits = 07777;
const char* const kDeviceTookNothing = "the device took no more bytes";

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
}  // namespace

SaveCalls SaveCalls::system() {
    return {[](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
            [](int fd) { return ::fsync(fd); }, [](int fd) { return ::close(fd); },
            [](const char* from, const char* to) { return std::rename(from, to); }};
}

SafeSaveFile::SafeSaveFile(const QString& path, SaveCalls calls) : path_(path), calls_(std::move(calls)) {}

SafeSaveFile::~SafeSaveFile() { discard(); }

void SafeSaveFile::failWith(int error) {
    failed_ = true;
    setErrorString(QString::fromLocal8Bit(std::strerror(error)));
}

void SafeSaveFile::discard() {
    if (fd_ >= 0) calls_.close(fd_);
    fd_ = -1;
    if (!tempName_.isEmpty()) ::unlink(tempName_.constData());
    tempName_.clear();
    if (isOpen()) QIODevice::close();
}

bool SafeSaveFile::open() {
    finalName_ = QFile::encodeName(followLinks(path_));
    struct stat old = {};
    const bool replacing = ::stat(finalName_.constData(), &old) == 0;
    // The folder's permission would let the rename replace a read-only
    // file; the file's own says it is not to be written.
    if (replacing && ::faccessat(AT_FDCWD, finalName_.constData(), W_OK, AT_EACCESS) != 0) {
        failWith(errno);
        return false;
    }
    for (int i = 0; i < kTempNameTries && fd_ < 0; ++i) {
        const QByteArray name = finalName_ + "." + randomSuffix();
        fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? kPrivateMode : kNewFileMode);
        if (fd_ >= 0) tempName_ = name;
        else if (errno != EEXIST) break;
    }
    if (fd_ < 0) {
        failWith(errno);
        return false;
    }
    // Best effort, as a copy keeps what it can: some file systems have no modes.
    if (replacing) ::fchmod(fd_, old.st_mode & kPermissionBits);
    failed_ = false;
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 SafeSaveFile::writeData(const char* data, qint64 size) {
    if (failed_ || fd_ < 0) return -1;
    qint64 done = 0;
    // A device may take part of a write: the rest goes again, and the call
    // that takes nothing says why (a full disk, a file-size limit).
    while (done < size) {
        const ssize_t n = calls_.write(fd_, data + done, static_cast<std::size_t>(size - done));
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
            return done > 0 ? done : -1;
        }
    }
    return done;
}

bool SafeSaveFile::commit() {
    if (failed_ || fd_ < 0) {
        discard();
        return false;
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
    if (ok && calls_.rename(tempName_.constData(), finalName_.constData()) != 0) {
        failWith(errno);
        ok = false;
    }
    if (ok) tempName_.clear();
    discard();
    return ok;
}

}  // namespace fw
