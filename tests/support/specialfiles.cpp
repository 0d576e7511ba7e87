#include "specialfiles.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace testsupport {

namespace {
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }
}  // namespace

QString makeNode(const QString& path, mode_t kind, dev_t device, mode_t mode) {
    if (::mknod(QFile::encodeName(path).constData(), kind | mode, device) == 0) {
        // The umask takes bits from mknod's mode, not from chmod's.
        ::chmod(QFile::encodeName(path).constData(), mode);
        return {};
    }
    return QString("no device node can be made here (%1): only root may make one").arg(systemError());
}

mode_t kindOf(const QString& path) {
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

mode_t kindBehind(const QString& path) {
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

PipeReader::PipeReader(const QString& path, std::size_t keep) : path_(QFile::encodeName(path)), keep_(keep) {
    if (::mkfifo(path_.constData(), 0600) != 0 ||
        (pipeHandle_ = ::open(path_.constData(), O_PATH | O_CLOEXEC)) < 0) {
        whyNot_ = "no named pipe could be made: " + systemError();
        done_ = true;
        return;
    }
    // The pipe made here, even once its name has gone or leads elsewhere.
    pipe_ = "/proc/self/fd/" + QByteArray::number(pipeHandle_);
    thread_ = std::thread([this] {
        // Waits for a writer, as a reader of a pipe does.
        const int fd = ::open(pipe_.constData(), O_RDONLY | O_CLOEXEC);
        opened_ = true;
        char buffer[65536];
        while (fd >= 0 && static_cast<std::size_t>(bytes_.size()) < keep_) {
            const std::size_t want = std::min(sizeof buffer, keep_ - static_cast<std::size_t>(bytes_.size()));
            const ssize_t n = ::read(fd, buffer, want);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            bytes_.append(buffer, n);
        }
        if (fd >= 0) ::close(fd);
        done_ = true;
    });
}

PipeReader::~PipeReader() {
    finish();
    if (pipeHandle_ >= 0) ::close(pipeHandle_);
}

QByteArray PipeReader::finish() {
    // A reader that no writer came to is still in its open: a writer of our
    // own, with nothing to write, lets it go. The reader may not have reached
    // its open yet, when a writer's open finds no reader: try until it has.
    while (thread_.joinable() && !done_.load()) {
        const int fd = ::open(pipe_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
        std::this_thread::yield();
    }
    if (thread_.joinable()) thread_.join();
    return bytes_;
}

BoundSocket::BoundSocket(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(name.size()) >= sizeof address.sun_path) {
        whyNot_ = "the socket's name is too long: " + path;
        return;
    }
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        whyNot_ = "no socket could be bound: " + systemError();
}

BoundSocket::~BoundSocket() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace testsupport
