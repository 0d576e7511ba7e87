#pragma once

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <QString>
#include <QTemporaryDir>
#include <csignal>
#include <cstddef>

// Real faults of the file system for the tests: permissions that bind even
// root, a file-size limit, a small file system that fills up.
namespace testsupport {

/// While it lives, the calling thread has no power to read or write past a
/// file's permissions, even as root (whose override would read a mode 000
/// file or write into a read-only folder).
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride();
    ~WithoutPermissionOverride();
    WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
    WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool active_ = false;
};

/// While it lives, this process writes no file past `bytes`: a write that
/// crosses the limit is cut short there and the next one fails with EFBIG
/// ("File too large"), SIGXFSZ being ignored rather than ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::size_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_ = {};
    struct sigaction savedAction_ = {};
};

// For a child process between fork and exec (QProcess::setChildProcessModifier):
// only async-signal-safe calls.

/// Limits the child's files to `bytes`, as FileSizeLimit does; kept across exec.
void limitFileSizeInChild(std::size_t bytes);
/// Drops root's permission override from the child for good, so that the
/// program it runs meets the permissions a user would.
void dropPermissionOverrideInChild();

/// A tmpfs of `bytes` of the test's own, mounted in a mount namespace that a
/// child process holds for as long as the object lives (in a user namespace
/// of its own too, when not root), and reached from here through
/// /proc/CHILD/root: a save into it meets a real full disk.
class SmallFileSystem {
public:
    explicit SmallFileSystem(std::size_t bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    /// Empty when mounted; else why the kernel would not, for a skip.
    const QString& whyNot() const { return whyNot_; }
    /// The file system's top folder, as this process reaches it. Removing
    /// it would unmount the file system: work in folders inside it.
    const QString& path() const { return path_; }

private:
    QTemporaryDir mountPoint_;
    pid_t holder_ = -1;
    int release_ = -1;  // closing it lets the holder go
    QString path_;
    QString whyNot_;
};

}  // namespace testsupport
