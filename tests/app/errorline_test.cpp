// An error reported to the user is written as a line on standard error as
// well, and the line is out before the box shows: on a standard error that
// buffers fully (as a pipe does once a program asks for it), an unflushed
// line would wait for the box to be closed. The program runs in a child
// process of the test with its standard error a pipe that the test reads
// while the box is on the screen.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QMessageBox>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

#include "apptestsupport.h"
#include "childprocess.h"

extern char** environ;

namespace {

const char* const kRoleVariable = "VELTRANE_TEST_ROLE";
const char* const kRole = "error-line";
const char* const kRoleFile = "VELTRANE_TEST_ROLE_FILE";
const char* const kBoxShown = "the box is on the screen";

// Reads what `fd` holds until `stop` says enough or `timeoutMs` passes with
// nothing new; 0 waits for nothing: only what is there now.
std::string readFrom(int fd, int timeoutMs, const std::function<bool(const std::string&)>& stop = nullptr) {
    std::string got;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return got;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return got;
        got.append(buffer, static_cast<std::size_t>(n));
        if (stop && stop(got)) return got;
    }
}

// This test program again, in the error line's role, its three standard
// streams pipes of the test's.
struct Child {
    pid_t pid = -1;
    int in = -1, out = -1, err = -1;

    explicit Child(const QString& missing) {
        int toChild[2], fromOut[2], fromErr[2];
        if (pipe(toChild) || pipe(fromOut) || pipe(fromErr)) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromOut[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fromErr[1], 2);
        for (int fd : {toChild[0], toChild[1], fromOut[0], fromOut[1], fromErr[0], fromErr[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back(std::string(kRoleVariable) + "=" + kRole);
        env.push_back(std::string(kRoleFile) + "=" + missing.toStdString());
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string self = QCoreApplication::applicationFilePath().toStdString();
        std::string filter = "--gtest_filter=ErrorLineRole.*";
        char* argv[] = {self.data(), filter.data(), nullptr};
        if (posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromOut[1]);
        close(fromErr[1]);
        in = toChild[1];
        out = fromOut[0];
        err = fromErr[0];
    }
    /// Waits for the child's end: its exit status, or -1 if it had to be killed.
    int finish() {
        close(in);
        in = -1;
        int status = 0;
        if (!guitest::waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
            testsupport::killChild(pid);
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~Child() {
        for (int fd : {in, out, err})
            if (fd >= 0) close(fd);
    }
};

TEST(ErrorLine, IsOnStandardErrorWhileTheBoxIsStillOpen) {
    QTemporaryDir dir;
    const QString missing = dir.path() + "/missing-scene.vlt";
    Child child(missing);
    ASSERT_GT(child.pid, 0);
    const std::string out =
        readFrom(child.out, guitest::kPatienceMs, [](const std::string& s) { return s.find(kBoxShown) != s.npos; });
    // Everything the child wrote before it said the box shows is in the pipe now.
    const std::string whileOpen = readFrom(child.err, 0);
    const bool shown = out.find(kBoxShown) != out.npos;
    // The box may close now.
    if (shown) {
        EXPECT_EQ(write(child.in, "\n", 1), 1);
    }
    const int status = child.finish();
    const std::string rest = readFrom(child.err, 0) + readFrom(child.out, 0);
    ASSERT_TRUE(shown) << "the child showed no box:\n" << out << whileOpen << rest;
    EXPECT_EQ(status, 0) << out << whileOpen << rest;
    const std::string line = "Veltrane: ";
    const std::size_t at = whileOpen.find(line);
    ASSERT_TRUE(at != whileOpen.npos) << "no error line while the box was open; after it closed:\n" << rest;
    const std::size_t end = whileOpen.find('\n', at);
    ASSERT_TRUE(end != whileOpen.npos) << "the line is not whole: " << whileOpen.substr(at);
    EXPECT_NE(whileOpen.substr(at, end - at).find("missing-scene.vlt"), std::string::npos) << whileOpen;
}

// The program's side, run by the test above: its standard error buffered
// fully, it reports a file that cannot be opened, says when the box is on
// the screen and closes it when the test says so.
TEST(ErrorLineRole, ReportAMissingFile) {
    if (qEnvironmentVariable(kRoleVariable) != kRole) GTEST_SKIP() << "run by ErrorLine";
    static char buffer[BUFSIZ];
    std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
    ASSERT_TRUE(theApp.start({}));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(theApp.mainFrame(), guitest::kPatienceMs));
    bool shown = false;
    whenModalAppears([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        shown = true;
        std::printf("%s\n", kBoxShown);
        std::fflush(stdout);
        // Open until the test has read what it wanted.
        char c = 0;
        EXPECT_EQ(read(0, &c, 1), 1);
        box->done(QMessageBox::Ok);
    });
    EXPECT_EQ(theApp.OpenDocumentFile(qEnvironmentVariable(kRoleFile)), nullptr);
    cancelModalAnswer();
    EXPECT_TRUE(shown);
    theApp.shutdown();
}

}  // namespace
