#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstddef>
#include <limits>
#include <thread>

// Files that are not regular ones, made by the test in a folder of its own
// (never the system's /dev): device nodes, named pipes with a reader, sockets.
namespace testsupport {

/// The kernel's memory devices, as numbers for nodes of the test's own: one
/// that takes every byte, and one that takes none ("No space left on device").
inline dev_t nullDevice() { return makedev(1, 3); }
inline dev_t fullDevice() { return makedev(1, 7); }
/// A block device number kept for local use, which no driver here has: a
/// save that opened its node by mistake would find no disk behind it.
inline dev_t unusedBlockDevice() { return makedev(240, 0); }

/// Makes a device node (`kind` S_IFCHR or S_IFBLK) of `device` at `path` with
/// permissions `mode`. Empty when made; else why not, for a skip (only root,
/// or a process with CAP_MKNOD, may make one).
QString makeNode(const QString& path, mode_t kind, dev_t device, mode_t mode = 0666);

/// What a name holds itself (S_IFMT of lstat: a link is a link); 0 when nothing.
mode_t kindOf(const QString& path);
/// What a name leads to (S_IFMT of stat, links followed); 0 when nothing.
mode_t kindBehind(const QString& path);

/// A named pipe made at `path`, with a thread that reads whatever a writer
/// writes into it, until the writer closes it, or only the first `keep` bytes
/// and then closes its own end (so that the writer's next write finds no
/// reader).
class PipeReader {
public:
    explicit PipeReader(const QString& path, std::size_t keep = std::numeric_limits<std::size_t>::max());
    ~PipeReader();
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    /// Empty when the pipe was made; else why not.
    const QString& whyNot() const { return whyNot_; }
    /// Waits until the writer has closed the pipe (or the reader closed its
    /// end), and gives what was read. Once no writer is left to come, a
    /// reader still waiting for one is let go with nothing read, also when
    /// the name no longer leads to the pipe.
    QByteArray finish();
    /// Whether a writer opened the pipe.
    bool opened() const { return opened_.load(); }

private:
    QByteArray path_;
    int pipeHandle_ = -1;  // O_PATH: the pipe itself, whatever its name leads to later
    QByteArray pipe_;      // that handle as a name
    std::size_t keep_;
    QString whyNot_;
    QByteArray bytes_;
    std::atomic<bool> opened_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

/// A Unix socket bound at `path` for as long as the object lives.
class BoundSocket {
public:
    explicit BoundSocket(const QString& path);
    ~BoundSocket();
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;
    /// Empty when bound; else why not.
    const QString& whyNot() const { return whyNot_; }

private:
    int fd_ = -1;
    QString whyNot_;
};

}  // namespace testsupport
