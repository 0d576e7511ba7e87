#include "faultinjection.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

namespace testsupport {

namespace {
constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// Writes a short text to a file of /proc; async-signal-safe.
bool writeProcFile(const char* path, const char* text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const auto size = static_cast<ssize_t>(std::strlen(text));
    const bool ok = ::write(fd, text, static_cast<std::size_t>(size)) == size;
    ::close(fd);
    return ok;
}

// Appends the decimal digits of `value` at `out`; returns the end. No
// library call, for a child between fork and exec.
char* appendNumber(char* out, std::size_t value) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n > 0) *out++ = digits[--n];
    *out = '\0';
    return out;
}

// "0 ID 1": the one id of the outer world is root in the new user namespace.
void mapLine(char* line, unsigned id) {
    char* end = line;
    *end++ = '0';
    *end++ = ' ';
    end = appendNumber(end, id);
    std::memcpy(end, " 1", 3);
}
// Mounts a tmpfs of `bytes` on `dir` in a mount namespace of the calling
// process's own; returns 0 or the errno of the step the kernel refused. Only
// system calls: it runs in a child between fork and exit.
int mountSmallFileSystem(const char* dir, std::size_t bytes) {
    const unsigned uid = ::getuid();
    const unsigned gid = ::getgid();
    // Root may have a mount namespace of its own; anyone else (and root in a
    // container that withholds it) needs a user namespace around it.
    if (uid != 0 || ::unshare(CLONE_NEWNS) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return errno;
        char line[64];
        writeProcFile("/proc/self/setgroups", "deny");
        mapLine(line, uid);
        if (!writeProcFile("/proc/self/uid_map", line)) return errno;
        mapLine(line, gid);
        if (!writeProcFile("/proc/self/gid_map", line)) return errno;
    }
    // Nothing mounted here may reach the outer world.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return errno;
    char options[64] = "size=";
    std::memcpy(appendNumber(options + std::strlen(options), bytes), ",mode=0777", 11);
    if (::mount("tmpfs", dir, "tmpfs", 0, options) != 0) return errno;
    return 0;
}

}  // namespace

WithoutPermissionOverride::WithoutPermissionOverride() {
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~kOverrides;
    active_ = syscall(SYS_capset, &header_, lowered) == 0;
}

WithoutPermissionOverride::~WithoutPermissionOverride() {
    if (active_) syscall(SYS_capset, &header_, saved_);
}

FileSizeLimit::FileSizeLimit(std::size_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &savedAction_);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
}

FileSizeLimit::~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::sigaction(SIGXFSZ, &savedAction_, nullptr);
}

void limitFileSizeInChild(std::size_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);  // an ignored signal stays ignored across exec
    rlimit limit = {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

void dropPermissionOverrideInChild() {
    // Root regains every capability of the bounding set at exec: take the
    // overrides out of it, and out of what could be inherited.
    ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2] = {};
    if (syscall(SYS_capget, &header, caps) != 0) return;
    caps[0].effective &= ~kOverrides;
    caps[0].inheritable &= ~kOverrides;
    syscall(SYS_capset, &header, caps);
}

SmallFileSystem::SmallFileSystem(std::size_t bytes) : mountPoint_(QDir::tempPath() + "/veltrane-small-fs-XXXXXX") {
    const QByteArray dir = QFile::encodeName(mountPoint_.path());
    int ready[2];
    int hold[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(hold, O_CLOEXEC) != 0) {
        whyNot_ = "no pipe to a holder process";
        return;
    }
    holder_ = ::fork();
    if (holder_ == 0) {
        ::close(ready[0]);
        ::close(hold[1]);
        const int error = mountSmallFileSystem(dir.constData(), bytes);
        const bool told = ::write(ready[1], &error, sizeof error) == static_cast<ssize_t>(sizeof error);
        char byte = 0;
        if (told && error == 0) (void)!::read(hold[0], &byte, 1);  // until the test lets go
        _exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    release_ = hold[1];
    int error = 0;
    const bool heard = holder_ > 0 && ::read(ready[0], &error, sizeof error) == static_cast<ssize_t>(sizeof error);
    ::close(ready[0]);
    if (!heard) {
        whyNot_ = "the holder process did not run";
    } else if (error != 0) {
        whyNot_ = QString("the kernel lets no test mount a small file system here (%1)")
                      .arg(QString::fromLocal8Bit(std::strerror(error)));
    } else {
        path_ = QString("/proc/%1/root%2").arg(holder_).arg(mountPoint_.path());
    }
}

SmallFileSystem::~SmallFileSystem() {
    if (release_ >= 0) ::close(release_);
    if (holder_ > 0) ::waitpid(holder_, nullptr, 0);
}

}  // namespace testsupport
