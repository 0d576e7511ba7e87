#pragma once

#include <sys/types.h>

class QProcess;

// The one way a test signals a process: only a child of its own that is
// still running. A pid of 0 or below would reach a whole process group (the
// test runner and the script that started it), and a pid of a child that has
// ended may already name some other process.
namespace testsupport {

/// Sends `signal` to `pid` if it is a running child of this process; false,
/// with nothing sent, for a pid of 0 or below, a process that is not this
/// one's child, or a child that has ended. The check and the signal go
/// through one handle on the process, so a pid used again meanwhile is never
/// reached.
bool signalChild(pid_t pid, int signal);

/// SIGKILL to a forked child, then waits for its end; false if nothing was
/// sent (see signalChild), after reaping a child that had ended by itself.
bool killChild(pid_t pid);

/// SIGKILL to the program a QProcess runs, then waits until QProcess has seen
/// it end; false if it was not running, or had not ended within `waitMs`.
bool killChild(QProcess& process, int waitMs = 30000);

}  // namespace testsupport
