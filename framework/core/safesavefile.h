#pragma once

#include <sys/types.h>

#include <QIODevice>
#include <QString>
#include <cstddef>
#include <functional>

namespace fw {

/// The system calls a save makes to create and write its file. Each can be
/// replaced, so that a test can make one fail as a full disk or a broken
/// device does: a replacement sets errno and returns what the call would.
struct SaveCalls {
    std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
    std::function<int(int fd)> sync;
    std::function<int(int fd)> close;
    std::function<int(const char* from, const char* to)> rename;
    /// Creates the temporary file of the new contents, or the copy of the old
    /// ones (open with O_CREAT | O_EXCL).
    std::function<int(const char* path, int flags, mode_t mode)> create;
    /// Gives the temporary file the old file's owner and group.
    std::function<int(int fd, uid_t owner, gid_t group)> chown;
    /// Read and write at an offset (pread, pwrite): the copy of the old
    /// contents aside before a save in place, and back when it fails.
    std::function<ssize_t(int fd, void* data, std::size_t size, off_t offset)> readAt;
    std::function<ssize_t(int fd, const void* data, std::size_t size, off_t offset)> writeAt;
    /// Cuts a file saved in place to its new length, or to its old one when
    /// the old contents go back.
    std::function<int(int fd, off_t length)> truncate;
    /// Syncs the copy of the old contents and its folder, and the file when
    /// the old contents have gone back into it.
    std::function<int(int fd)> syncCopy;
    /// Opens a device or a named pipe that the save writes into directly
    /// (open with neither O_CREAT nor O_TRUNC).
    std::function<int(const char* path, int flags)> openNode;

    /// The calls of the system itself.
    static SaveCalls system();
};

/// A save that replaces a file only once the new contents are whole, and
/// keeps what the old file had: its owner and group (where permitted), mode,
/// access lists and extended attributes, its other hard links.
///
/// Usually the file is written beside its final place under a temporary
/// name, private to the user while it is written, and renamed over the old
/// one once synced. Where renaming would lose something, the old file has
/// more than one hard link, or renaming would change its owner or group and
/// they cannot be set back, or the folder refuses new files, the new contents
/// go into the file itself instead: the old contents are first copied aside
/// to a private backup copy (beside the file, else in the temporary folder),
/// which puts them back if anything fails and is removed once the new
/// contents are synced.
///
/// A name that holds a character device (/dev/null, a terminal) or a named
/// pipe is written into directly, as cp writes into one: no temporary file,
/// no rename, nothing to undo, and a sync that such a file does not support
/// is no failure. Any other kind of file that is not a regular one (a
/// folder, a socket, a block device) is refused with the reason: a save
/// never puts a regular file in place of what is not one.
///
/// Every failure keeps the system's own reason of the call that failed, as
/// errorString(); a write the device takes only part of counts as failed.
/// Unless commit() succeeded, the object undoes the save when it goes (or at
/// cancel()): the temporary file is removed, or the old contents put back.
class SafeSaveFile : public QIODevice {
public:
    /// A new file (where none was) gets `newFileMode` less the umask; a file
    /// replaced keeps its own mode.
    static constexpr mode_t kAnyNewFile = 0666;
    explicit SafeSaveFile(const QString& path, SaveCalls calls = SaveCalls::system(), mode_t newFileMode = kAnyNewFile);
    ~SafeSaveFile() override;
    SafeSaveFile(const SafeSaveFile&) = delete;
    SafeSaveFile& operator=(const SafeSaveFile&) = delete;

    /// Makes the file ready for writing (a symbolic link's target is the file
    /// saved); false if the final file may not be written, or neither a new
    /// file nor the old one can take the save.
    bool open();
    /// Syncs the new contents to the device and puts them in place; false,
    /// with the save undone, if any write or any of these steps failed.
    bool commit();
    /// Undoes an uncommitted save at once; false if the old contents could
    /// not be put back, when keptCopy() names the file that holds them.
    bool cancel();

    /// Whether this save writes into the file itself (known after open()).
    bool inPlace() const { return inPlace_; }
    /// Whether it writes into a device or a pipe, with nothing to undo
    /// (known after open()).
    bool writesDirectly() const { return direct_; }
    /// The backup copy left behind because the old contents could not be
    /// put back; empty otherwise.
    QString keptCopy() const { return keptCopy_; }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    void failWith(int error);
    void failWith(const QString& reason);
    bool openFile();
    bool openNode(mode_t kind);
    bool openInPlace();
    bool copyAside();
    bool putOldBack();
    bool commitRenamed();
    bool commitInPlace();
    bool commitDirect();
    void closeFile();

    QString path_;
    SaveCalls calls_;
    mode_t newFileMode_;
    QByteArray finalName_;  // the file to replace, links followed
    QByteArray tempName_;   // the new contents, renamed into place at the commit
    QByteArray backupName_;  // the old contents, while a save in place runs
    QString keptCopy_;
    int fd_ = -1;
    bool failed_ = false;
    bool inPlace_ = false;
    bool direct_ = false;  // into a device or a pipe
    qint64 written_ = 0;
    qint64 oldSize_ = 0;
    mode_t oldMode_ = 0;
};

}  // namespace fw
