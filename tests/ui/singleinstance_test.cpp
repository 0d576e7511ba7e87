// The single-instance socket keeps other users out with three checks of its
// own, each shown here to refuse with the others taken away: the socket's
// access mode (no other user may connect), the running instance's check of
// who connected, and the later start's check of who listens.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

#include "childprocess.h"
#include "guitestsupport.h"
#include "ui/application/singleinstance.h"

namespace {

constexpr uid_t kOtherUser = 46431;  // an id no account on the machine has
const char* const kKey = "VeltraneSingleInstanceTest";
const char* const kNeedsRoot = "only root can start a process as another user";
const char* const kRequest = "/tmp/secret.vlt\n";

// XDG_RUNTIME_DIR set to a folder every user may write into, so that the
// folder keeps no one out and only the socket's own checks are left.
class OpenRuntimeFolder {
public:
    OpenRuntimeFolder() : saved_(qgetenv("XDG_RUNTIME_DIR")) {
        ::chmod(QFile::encodeName(folder_.path()).constData(), 0777);
        qputenv("XDG_RUNTIME_DIR", folder_.path().toLocal8Bit());
    }
    ~OpenRuntimeFolder() { qputenv("XDG_RUNTIME_DIR", saved_); }
    OpenRuntimeFolder(const OpenRuntimeFolder&) = delete;
    OpenRuntimeFolder& operator=(const OpenRuntimeFolder&) = delete;

private:
    QTemporaryDir folder_;
    QByteArray saved_;
};

sockaddr_un addressOf(const QString& path) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    std::memcpy(address.sun_path, bytes.constData(), std::min<std::size_t>(bytes.size(), sizeof address.sun_path - 1));
    return address;
}

// A child process, as `uid` (or as this user for 0), that runs `work` with
// only async-signal-safe calls and ends with its result as exit status.
// While it runs, this process handles events (the instance answers in them).
template <class Work>
int runAs(uid_t uid, Work work) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (uid != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)) _exit(100);
        _exit(work());
    }
    int status = -1;
    const bool ended = guitest::waitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; });
    if (!ended) {
        testsupport::killChild(child);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Outcomes of a child that connects and asks for a file to be opened.
enum Asked { kOpened = 0, kConnectRefused = 1, kNotAnswered = 2 };

int askToOpen(const QString& path) {
    const sockaddr_un address = addressOf(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return kConnectRefused;
    if (::write(fd, kRequest, std::strlen(kRequest)) < 0) return kNotAnswered;
    char answer[8] = {};
    const ssize_t n = ::read(fd, answer, sizeof answer - 1);
    return n == 3 && std::strcmp(answer, "OK\n") == 0 ? kOpened : kNotAnswered;
}

// The running instance's mode on the socket: another user cannot even
// connect, whatever the umask would allow and although the folder is open.
TEST(SingleInstanceChecks, TheSocketsModeKeepsOtherUsersFromConnecting) {
    if (::geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
    const OpenRuntimeFolder open;
    const mode_t mask = ::umask(0);
    fw::SingleInstance instance(kKey);
    const bool listening = instance.listen();
    ::umask(mask);
    ASSERT_TRUE(listening);
    const QString path = fw::SingleInstance::socketPath(kKey);
    EXPECT_EQ(runAs(0, [&] { return askToOpen(path); }), kOpened) << "this user is let in";
    EXPECT_EQ(runAs(kOtherUser, [&] { return askToOpen(path); }), kConnectRefused);
}

// The running instance's own check: with the socket open to everyone,
// another user connects, but the request is turned away unread.
TEST(SingleInstanceChecks, TheRunningInstanceTurnsAwayARequestOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
    const OpenRuntimeFolder open;
    fw::SingleInstance instance(kKey);
    QStringList requests;
    instance.onOpenRequest = [&](const QString& file) { requests << file; };
    ASSERT_TRUE(instance.listen());
    const QString path = fw::SingleInstance::socketPath(kKey);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0777), 0);

    EXPECT_EQ(runAs(kOtherUser, [&] { return askToOpen(path); }), kNotAnswered);
    EXPECT_EQ(runAs(0, [&] { return askToOpen(path); }), kOpened);
    // This user's request comes after the other's: once it arrives, the
    // other's would have too.
    EXPECT_TRUE(guitest::becomes([&] { return requests; }, QStringList{"/tmp/secret.vlt"}));
}

// A listener of this user's that stays until the test ends it; it reports
// how many bytes the connection brought.
int listenFor(const QString& path, int ready) {
    const sockaddr_un address = addressOf(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(address.sun_path, 0777) != 0 || ::listen(fd, 1) != 0)
        return 200;
    (void)!::write(ready, "!", 1);
    const int peer = ::accept(fd, nullptr, nullptr);
    char buffer[256];
    ssize_t got = 0;
    for (ssize_t n; (n = ::read(peer, buffer, sizeof buffer)) > 0;) {
        got += n;
        if (std::memchr(buffer, '\n', static_cast<std::size_t>(n))) {
            (void)!::write(peer, "OK\n", 3);
            break;
        }
    }
    ::close(peer);
    ::unlink(address.sun_path);
    return got > 0 ? 1 : 0;
}

// A later start's check of who listens: a socket another user put in the
// instance's place (the folder open, the socket open to all) is told nothing.
TEST(SingleInstanceChecks, ALaterStartHandsNothingToASocketOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
    const OpenRuntimeFolder open;
    const QString path = fw::SingleInstance::socketPath(kKey);
    const struct {
        const char* name;
        uid_t uid;
        bool handed;
    } cases[] = {
        {"this user's listener", 0, true},
        {"another user's listener", kOtherUser, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            if (c.uid != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(c.uid) != 0 || ::setuid(c.uid) != 0)) _exit(100);
            _exit(listenFor(path, ready[1]));
        }
        ::close(ready[1]);
        char byte = 0;
        const bool listening = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        EXPECT_TRUE(listening);
        EXPECT_EQ(fw::SingleInstance::handOver(kKey, "/tmp/secret.vlt"), c.handed);
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.handed ? 1 : 0) << "1: the path reached the listener";
    }
}

}  // namespace
