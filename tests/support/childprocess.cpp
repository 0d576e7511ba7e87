#include "childprocess.h"

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <csignal>

namespace testsupport {

namespace {
// waitid's P_PIDFD (Linux 5.4), which glibc's idtype_t does not name yet.
constexpr auto kByPidFd = static_cast<idtype_t>(3);

// A handle on the process `pid` names now, closed with the object.
class PidFd {
public:
    explicit PidFd(pid_t pid) : fd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}
    ~PidFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    PidFd(const PidFd&) = delete;
    PidFd& operator=(const PidFd&) = delete;

    /// A child of this process that has not ended: waitid refuses any other
    /// process (ECHILD) and names an ended child (si_pid), leaving it unreaped.
    bool isRunningChild() const {
        siginfo_t info = {};
        return fd_ >= 0 && ::waitid(kByPidFd, static_cast<id_t>(fd_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    }
    bool send(int signal) const { return ::syscall(SYS_pidfd_send_signal, fd_, signal, nullptr, 0) == 0; }

private:
    int fd_;
};
}  // namespace

bool signalChild(pid_t pid, int signal) {
    if (pid <= 0) return false;
    const PidFd process(pid);
    return process.isRunningChild() && process.send(signal);
}

bool killChild(pid_t pid) {
    const bool sent = signalChild(pid, SIGKILL);
    if (pid > 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);  // ECHILD, harmlessly, for anything but a child
    }
    return sent;
}

bool killChild(QProcess& process, int waitMs) {
    if (process.state() == QProcess::NotRunning) return false;
    if (!signalChild(static_cast<pid_t>(process.processId()), SIGKILL)) return false;
    return process.waitForFinished(waitMs) || process.state() == QProcess::NotRunning;
}

}  // namespace testsupport
