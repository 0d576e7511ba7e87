// Tests signal only children of their own that still run: the helper refuses
// every other process, and no test source signals a process any other way.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>

#include "childprocess.h"

namespace {

// A forked child that waits to be signalled, reaped with the object.
struct Sleeper {
    pid_t pid = ::fork();
    Sleeper() {
        if (pid == 0) {
            for (;;) ::pause();
        }
    }
    ~Sleeper() { testsupport::killChild(pid); }
};

// Signal 0 checks what would be signalled and sends nothing, so that a helper
// that wrongly lets a pid of 0 through harms no one.
TEST(ChildSignals, OnlyARunningChildOfThisProcessIsSignalled) {
    Sleeper running;
    ASSERT_GT(running.pid, 0);
    const pid_t ended = ::fork();
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    siginfo_t info = {};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(ended), &info, WEXITED | WNOWAIT), 0);  // ended, not yet reaped

    const struct {
        const char* name;
        pid_t pid;
        bool sent;
    } cases[] = {
        {"a running child", running.pid, true},
        {"pid 0: this process group", 0, false},
        {"pid -1: every process", -1, false},
        {"a process group", -::getpgrp(), false},
        {"this process", ::getpid(), false},
        {"the parent", ::getppid(), false},
        {"init", 1, false},
        {"a child that has ended", ended, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(testsupport::signalChild(c.pid, 0), c.sent);
    }
    EXPECT_FALSE(testsupport::killChild(ended)) << "reaped, not signalled";
    EXPECT_EQ(::waitpid(ended, nullptr, WNOHANG), -1) << "the ended child was reaped";

    EXPECT_TRUE(testsupport::killChild(running.pid));
    EXPECT_FALSE(testsupport::signalChild(running.pid, 0)) << "once killed and reaped, the pid is no child";
}

TEST(ChildSignals, AQProcessIsKilledOnlyWhileItRuns) {
    QProcess sleeper;
    sleeper.start("sleep", {"600"});
    ASSERT_TRUE(sleeper.waitForStarted());
    EXPECT_TRUE(testsupport::killChild(sleeper));
    EXPECT_EQ(sleeper.state(), QProcess::NotRunning);
    EXPECT_EQ(sleeper.exitStatus(), QProcess::CrashExit);
    EXPECT_FALSE(testsupport::killChild(sleeper)) << "processId() is 0 now";

    QProcess never;
    EXPECT_FALSE(testsupport::killChild(never));
}

// ctest (and the mutation runner, through ctest) starts every test program in
// a process group of its own, so that a signal to "this group" stops there.
TEST(ChildSignals, ThisTestRunsInAProcessGroupApartFromWhatStartedIt) {
    EXPECT_EQ(::getpgrp(), ::getpid());
    EXPECT_NE(::getpgid(::getppid()), ::getpgrp());
}

// Code with its comments and string literals blanked out.
QString codeOnly(QString text) {
    static const QRegularExpression literals(R"re("(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)*'|//[^\n]*|/\*.*?\*/)re",
                                             QRegularExpression::DotMatchesEverythingOption);
    return text.replace(literals, QStringLiteral(" "));
}

// Every way to send a signal, under any qualification (::kill, process.kill,
// p->terminate); the helper's own source is the one place allowed them.
TEST(ChildSignals, NoTestSourceSignalsAProcessButThroughTheHelper) {
    static const QRegularExpression signalling(
        R"re(\b(kill|killpg|tkill|tgkill|sigqueue|pidfd_send_signal|terminate|raise)\s*\()re");
    QStringList offenders;
    bool sawThisFile = false;  // the scan reads the real sources
    QDirIterator it(VELTRANE_TESTS_DIR, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith("/support/childprocess.cpp")) continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        sawThisFile = sawThisFile || path.endsWith("/quality/childsignals_test.cpp");
        const QString code = codeOnly(QString::fromUtf8(file.readAll()));
        for (auto m = signalling.globalMatch(code); m.hasNext();) {
            const auto hit = m.next();
            offenders << QString("%1:%2: %3").arg(path).arg(code.left(hit.capturedStart()).count('\n') + 1).arg(hit.captured());
        }
    }
    EXPECT_TRUE(sawThisFile) << "the test sources were not found under " << VELTRANE_TESTS_DIR;
    EXPECT_TRUE(offenders.isEmpty()) << "signal children through testsupport::signalChild or killChild:\n"
                                     << offenders.join('\n').toStdString();
}

}  // namespace
