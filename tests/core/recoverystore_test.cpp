// The recovery store: where copies go and with which access, whose sessions
// are left over (a dead owner, told by a real kill) and what happens to their
// copies, and a copy killed half way through its write.
#include <cerrno>
#include "core/recoverystore.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <vector>

#include "childprocess.h"
#include "core/documentio.h"
#include "faultinjection.h"
#include "testitems.h"
#include "testsupport.h"

namespace {

using testsupport::readAll;

// The extension of the copies, which the program gives the store.
const QString kCopySuffix = QStringLiteral(".vlt");

QString freshFolder(const QString& name) {
    const QString path = testsupport::tempDir() + "/" + name;
    QDir(path).removeRecursively();
    return path;
}

mode_t modeOf(const QString& path) {
    struct stat st{};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

/// What a normal save of the document writes.
QByteArray savedBytes(fw::Document& doc, const QString& name) {
    const QString path = testsupport::tempDir() + "/" + name;
    QString error;
    EXPECT_TRUE(fw::saveDocumentFile(doc, path, &error)) << error.toStdString();
    return readAll(path);
}

/// A child process that runs `work` and then waits to be killed; the parent
/// learns through a pipe when `work` has reached its point.
class Child {
public:
    template <class Work>
    explicit Child(Work work) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            work(fds[1]);
            // Work that did not get to its point ends the parent's wait.
            ::close(fds[1]);
            for (;;) ::pause();
        }
        ::close(fds[1]);
        ready_ = fds[0];
    }
    ~Child() { end(); }
    /// Waits for the child's byte on the pipe (it sends one when ready).
    bool waitReady() {
        char c = 0;
        return pid_ > 0 && ::read(ready_, &c, 1) == 1;
    }
    /// SIGKILL, and waits for the end.
    void end() {
        if (pid_ <= 0) return;
        testsupport::killChild(pid_);
        pid_ = -1;
        ::close(ready_);
    }

private:
    pid_t pid_ = -1;
    int ready_ = -1;
};

void signalReady(int fd) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &c, 1);
}

TEST(RecoveryStore, CopiesAreWrittenInTheFileFormatWithTheirRecordAndForTheUserOnly) {
    const QString root = freshFolder("state") + "/veltrane/recovery";
    fw::RecoveryStore store(root, kCopySuffix);
    QString error;
    ASSERT_TRUE(store.open(&error)) << error.toStdString();
    TestItemDoc doc;
    doc.fill(10);
    ASSERT_TRUE(store.writeCopy(3, doc, "scene.vlt", "/home/someone/scene.vlt", &error)) << error.toStdString();

    const QString copy = store.sessionFolder() + "/3.vlt";
    EXPECT_EQ(readAll(copy), savedBytes(doc, "normal.vlt"));
    EXPECT_TRUE(store.hasCopy(3));
    EXPECT_FALSE(store.hasCopy(4));
    for (const QString& folder : {QFileInfo(root).absolutePath(), root, store.sessionFolder()})
        EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
    EXPECT_EQ(modeOf(copy), 0600u);
    EXPECT_EQ(modeOf(store.sessionFolder() + "/3.json"), 0600u);
    EXPECT_EQ(QFileInfo(store.sessionFolder()).dir().absolutePath(), QDir(root).absolutePath());
    EXPECT_EQ(readAll(store.sessionFolder() + "/lock"), QByteArray::number(qint64(::getpid())) + "\n");
    // Opened again, the store stays in its one session.
    const QString first = store.sessionFolder();
    ASSERT_TRUE(store.open(&error));
    EXPECT_EQ(store.sessionFolder(), first);
    EXPECT_EQ(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

    // A later copy of the same document replaces the first.
    doc.fill(2);
    ASSERT_TRUE(store.writeCopy(3, doc, "scene.vlt", "/home/someone/scene.vlt", &error));
    EXPECT_EQ(readAll(copy), savedBytes(doc, "normal2.vlt"));
    EXPECT_EQ(modeOf(copy), 0600u);

    store.removeCopy(3);
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_FALSE(QFileInfo::exists(store.sessionFolder() + "/3.json"));
    // Written again, the copy gets its record again.
    ASSERT_TRUE(store.writeCopy(3, doc, "scene.vlt", "/home/someone/scene.vlt", &error));
    EXPECT_TRUE(QFileInfo::exists(store.sessionFolder() + "/3.json"));
    const QString session = store.sessionFolder();
    store.close();
    EXPECT_FALSE(QFileInfo::exists(session)) << "a clean end leaves nothing";
    EXPECT_FALSE(store.isOpen());
    // Opened again, in a session of its own, the same copy gets its record again.
    ASSERT_TRUE(store.writeCopy(3, doc, "scene.vlt", "/home/someone/scene.vlt", &error));
    EXPECT_TRUE(QFileInfo::exists(store.sessionFolder() + "/" + fw::RecoveryStore::recordFileName(3)));
    store.close();
}

// How many of `paths` a process of another user can open for reading: a
// child that takes the identity for good.
int readableByAnotherUser(const QStringList& paths) {
    constexpr uid_t kOtherUser = 46441;  // an id no account on the machine has
    std::vector<QByteArray> names;
    for (const QString& path : paths) names.push_back(QFile::encodeName(path));
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) _exit(100);
        int readable = 0;
        for (const QByteArray& name : names) {
            const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) ++readable;
        }
        _exit(readable);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The copies' folders are the user's alone, and so is every file in them,
// each on its own: with the folders opened to all, another user still reads
// neither a copy nor its record, not even while the copy is being written.
TEST(RecoveryStore, WithItsFoldersOpenedOtherUsersStillReadNoCopyOrRecord) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can start a process as another user";
    QTemporaryDir shared(QDir::tempPath() + "/veltrane-recovery-XXXXXX");
    const QString root = shared.path() + "/veltrane/recovery";
    fw::RecoveryStore store(root, kCopySuffix);
    QString error;
    ASSERT_TRUE(store.open(&error)) << error.toStdString();
    for (const QString& folder : {shared.path(), QFileInfo(root).absolutePath(), root, store.sessionFolder()})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    const QDir session(store.sessionFolder());
    const auto everyFile = [&] {
        QStringList files;
        for (const QString& name : session.entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (name != "lock") files << session.filePath(name);
        return files;
    };

    TestItemDoc doc;
    doc.fill(300000);  // several writes
    QStringList whileWritten;
    int readableWhileWritten = -1;
    fw::SaveCalls calls = fw::SaveCalls::system();
    calls.write = [&, real = calls.write](int fd, const void* data, std::size_t size) {
        if (whileWritten.isEmpty()) {
            whileWritten = everyFile();
            readableWhileWritten = readableByAnotherUser(whileWritten);
        }
        return real(fd, data, size);
    };
    ASSERT_TRUE(store.writeCopy(3, doc, "scene.vlt", "/home/someone/scene.vlt", &error, calls))
        << error.toStdString();
    EXPECT_EQ(whileWritten.size(), 2) << "the record and the copy's temporary file: " << whileWritten.join(' ').toStdString();
    EXPECT_EQ(readableWhileWritten, 0);
    const QStringList written = {session.filePath("3.vlt"), session.filePath("3.json")};
    EXPECT_EQ(readableByAnotherUser(written), 0);
    // The files' modes were all that kept the other user out.
    for (const QString& file : written) ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    EXPECT_EQ(readableByAnotherUser(written), 2);
}

// With standard input closed (a program started without it), descriptor 0
// is free and the session's lock file gets it: the lock holds on it, and a
// store that ends closes it.
TEST(RecoveryStore, ALockOnDescriptorZeroHoldsAndIsClosedAtTheEnd) {
    const int input = ::dup(STDIN_FILENO);
    ASSERT_GE(input, 0);
    ::close(STDIN_FILENO);
    const QString root = freshFolder("fd-zero") + "/recovery";
    bool opened = false;
    bool lockOnZero = false;
    bool zeroFreeAfter = false;
    QString error;
    {
        fw::RecoveryStore store(root, kCopySuffix);
        opened = store.open(&error);
        char link[256] = {};
        const ssize_t n = ::readlink("/proc/self/fd/0", link, sizeof link - 1);
        lockOnZero = n > 0 && QString::fromLocal8Bit(link, int(n)).endsWith("/lock");
    }
    zeroFreeAfter = ::fcntl(STDIN_FILENO, F_GETFD) == -1;
    ::dup2(input, STDIN_FILENO);
    ::close(input);
    EXPECT_TRUE(opened) << error.toStdString();
    EXPECT_TRUE(lockOnZero) << "the lock file took descriptor 0";
    EXPECT_TRUE(zeroFreeAfter) << "the store's end closed its lock";
}

// A folder the store needs whose name a file has taken: the store makes
// nothing, says which folder, and leaves the file as it was.
TEST(RecoveryStore, AFileInThePlaceOfItsFolderIsLeftAsItWas) {
    const QString base = freshFolder("file-in-the-way");
    QDir().mkpath(base);
    const QString blocker = base + "/veltrane";
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a folder");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(blocker).constData(), 0644), 0);
    fw::RecoveryStore store(blocker + "/recovery", kCopySuffix);
    QString error;
    EXPECT_FALSE(store.open(&error));
    EXPECT_EQ(error, QString("the folder \"%1/recovery\" could not be made").arg(blocker));
    EXPECT_EQ(modeOf(blocker), 0644u) << "the file's mode is its own";
    EXPECT_EQ(readAll(blocker), QByteArray("not a folder"));

    // The same for the folder of damaged copies.
    const QString root = base + "/state/recovery";
    TestItemDoc doc;
    doc.fill(2);
    {
        fw::RecoveryStore ending(root, kCopySuffix);
        ASSERT_TRUE(ending.writeCopy(1, doc, "a.vlt", "/x/a.vlt", &error)) << error.toStdString();
        QFile::remove(ending.sessionFolder() + "/1.json");  // a copy without its record is damaged
        ending.closeKeepingCopies();
    }
    const QString damaged = root + "/" + fw::RecoveryStore::kDamagedFolder;
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(damaged).constData(), 0644), 0);
    fw::RecoveryStore next(root, kCopySuffix);
    const std::vector<fw::RecoveryCopy> copies = next.claimLeftOvers();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(next.setAside(copies[0]), QString());
    EXPECT_TRUE(QFileInfo::exists(copies[0].copyPath)) << "never deleted";
    EXPECT_EQ(modeOf(damaged), 0644u);
    next.releaseClaimed();
}

// A session's name is the moment it starts and the process. One whose name
// is taken (the same process within the same millisecond) takes the next
// number, from 2, up to 1000 numbers in all, and leaves the other folders
// alone; past that the store says which folder it could not make.
TEST(RecoveryStore, ASessionWhoseNameIsTakenTakesTheNextNumberUpToAThousand) {
    const QString root = freshFolder("same-moment");
    const QString pid = QString::number(qint64(::getpid()));
    const struct {
        const char* name;
        int taken;  // the moment's own name, then the numbers from 2
        const char* expected;  // the number of the name taken, or of the folder named in the error
        bool opens;
    } cases[] = {
        {"the name taken", 1, "-2", true},
        {"999 names taken", 999, "-1000", true},
        {"1000 names taken", 1000, "-1000", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The folders are made for a few moments just ahead, and the store
        // opened in the first; a start that misses them is made again, in a
        // folder of its own.
        bool met = false;
        qint64 lead = 300;  // ms: longer than making the folders takes
        for (int attempt = 0; attempt < 50 && !met; ++attempt) {
            const QString folder = root + "/" + QString::number(attempt);
            ASSERT_TRUE(QDir().mkpath(folder));
            QElapsedTimer making;
            making.start();
            const QDateTime first = QDateTime::currentDateTime().addMSecs(lead);
            QStringList moments;
            for (int ms = 0; ms < 3; ++ms) {
                const QString name = first.addMSecs(ms).toString("yyyyMMdd-hhmmsszzz") + "-" + pid;
                moments << name;
                QDir().mkdir(folder + "/" + name);
                for (int n = 2; n <= c.taken; ++n) QDir().mkdir(folder + "/" + name + "-" + QString::number(n));
            }
            lead = std::max(lead, 2 * making.elapsed());
            if (QDateTime::currentDateTime() >= first) continue;
            while (QDateTime::currentDateTime() < first) {
            }
            fw::RecoveryStore store(folder, kCopySuffix);
            QString error;
            const bool opened = store.open(&error);
            const QString made = opened ? QFileInfo(store.sessionFolder()).fileName() : QString();
            const auto named = [&](const QString& text) {
                return std::any_of(moments.begin(), moments.end(),
                                   [&](const QString& m) { return text.contains(m + c.expected); });
            };
            // Whether the start fell on one of them: the name made, or the folder the error names.
            met = std::any_of(moments.begin(), moments.end(),
                              [&](const QString& m) { return (opened ? made : error).contains(m); });
            if (!met) continue;
            EXPECT_EQ(opened, c.opens) << error.toStdString();
            if (!opened) {
                EXPECT_TRUE(named(error)) << error.toStdString();
            } else {
                EXPECT_TRUE(named(made) && made.endsWith(c.expected)) << made.toStdString();
                EXPECT_TRUE(QDir(folder + "/" + made.chopped(int(std::strlen(c.expected)))).isEmpty())
                    << "the other folder is left as it was";
                store.close();
                EXPECT_FALSE(QFileInfo::exists(folder + "/" + made));
            }
        }
        EXPECT_TRUE(met) << "no start fell on the moments made ready";
    }
    QDir(root).removeRecursively();
}

// With no descriptor left for the lock file, no session is opened: the
// store says why, and stays closed until a later open can lock.
TEST(RecoveryStore, WithNoDescriptorLeftForItsLockTheStoreStaysClosed) {
    const QString root = freshFolder("no-descriptor") + "/recovery";
    fw::RecoveryStore store(root, kCopySuffix);
    rlimit saved = {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);  // the descriptor the lock would get
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    rlimit none = saved;
    none.rlim_cur = rlim_t(lowest);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    QString error;
    const bool opened = store.open(&error);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(store.isOpen());
    EXPECT_TRUE(error.contains(root) && error.endsWith(QString::fromLocal8Bit(std::strerror(EMFILE))))
        << error.toStdString();
    EXPECT_EQ(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{})
        << "the session that could not be locked is not left behind";
    TestItemDoc doc;
    doc.fill(2);
    ASSERT_TRUE(store.writeCopy(1, doc, "a", "", &error)) << error.toStdString();
    EXPECT_TRUE(store.hasCopy(1));
    EXPECT_EQ(QFileInfo(store.sessionFolder()).absolutePath(), QDir(root).absolutePath());
    store.close();
}

// While it lives, this process can open no new descriptor (its lowest free
// one is its limit), as when a program has used up its descriptors.
class NoDescriptorLeft {
public:
    NoDescriptorLeft() {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (lowest < 0) return;
        ::close(lowest);
        rlimit none = saved_;
        none.rlim_cur = rlim_t(lowest);
        active_ = ::setrlimit(RLIMIT_NOFILE, &none) == 0;
    }
    ~NoDescriptorLeft() {
        if (active_) ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
    bool active() const { return active_; }

private:
    rlimit saved_ = {};
    bool active_ = false;
};

ino_t inodeOf(const QString& path) {
    struct stat st{};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// A record is written when it changes, not with every copy.
TEST(RecoveryStore, ACopyRewritesItsRecordOnlyWhenTitleOrPathChange) {
    const QString root = freshFolder("record-once");
    fw::RecoveryStore store(root, kCopySuffix);
    TestItemDoc doc;
    doc.fill(2);
    QString error;
    ASSERT_TRUE(store.writeCopy(1, doc, "a.vlt", "/x/a.vlt", &error)) << error.toStdString();
    const QString record = store.sessionFolder() + "/" + fw::RecoveryStore::recordFileName(1);
    const ino_t first = inodeOf(record);
    ASSERT_NE(first, ino_t{0});
    doc.fill(3);
    ASSERT_TRUE(store.writeCopy(1, doc, "a.vlt", "/x/a.vlt", &error)) << error.toStdString();
    EXPECT_EQ(inodeOf(record), first) << "the same record is not written again";
    ASSERT_TRUE(store.writeCopy(1, doc, "b.vlt", "/x/a.vlt", &error)) << error.toStdString();
    EXPECT_NE(inodeOf(record), first);
    EXPECT_TRUE(readAll(record).contains("b.vlt"));
    store.close();
}

// Closed with its copies kept, a store leaves them for the next start: it
// removes none, offers none of its own as left over, releases what it had
// claimed at once, and a later copy opens a new session with its record.
TEST(RecoveryStore, ClosedKeepingCopiesItLeavesThemForTheNextStart) {
    const QString root = freshFolder("closed-keeping");
    TestItemDoc doc;
    doc.fill(2);
    QString error;
    QString stale;
    {
        fw::RecoveryStore before(root, kCopySuffix);
        ASSERT_TRUE(before.writeCopy(4, doc, "old.vlt", "/x/old.vlt", &error)) << error.toStdString();
        stale = before.sessionFolder();
        before.closeKeepingCopies();
    }
    fw::RecoveryStore store(root, kCopySuffix);
    ASSERT_TRUE(store.writeCopy(3, doc, "t.vlt", "/x/t.vlt", &error)) << error.toStdString();
    const QString kept = store.sessionFolder();
    const QString copy = kept + "/" + store.copyFileName(3);
    const std::vector<fw::RecoveryCopy> claimed = store.claimLeftOvers();
    ASSERT_EQ(claimed.size(), 1u);
    store.discard(claimed[0]);
    store.closeKeepingCopies();
    EXPECT_FALSE(QFileInfo::exists(stale)) << "the emptied left-over session goes at the close";

    store.removeCopy(3);
    EXPECT_TRUE(QFileInfo::exists(copy)) << "a closed store removes no kept copy";
    EXPECT_TRUE(store.claimLeftOvers().empty()) << "its own copies are no left-overs to it";

    ASSERT_TRUE(store.writeCopy(3, doc, "t.vlt", "/x/t.vlt", &error)) << error.toStdString();
    EXPECT_NE(store.sessionFolder(), kept);
    EXPECT_TRUE(QFileInfo::exists(store.sessionFolder() + "/" + fw::RecoveryStore::recordFileName(3)))
        << "the new session's copy has its record";
    EXPECT_TRUE(QFileInfo::exists(store.sessionFolder() + "/" + store.copyFileName(3)));
    store.close();
    fw::RecoveryStore next(root, kCopySuffix);
    EXPECT_EQ(next.claimLeftOvers().size(), 1u) << "the kept copy is the next start's";
    next.close();
}

// A store that cannot open a session adopts nothing, and the copy stays
// where it was.
TEST(RecoveryStore, WithoutASessionNoCopyIsAdopted) {
    const QString root = freshFolder("adopt-closed");
    TestItemDoc doc;
    doc.fill(2);
    QString error;
    {
        fw::RecoveryStore other(root, kCopySuffix);
        ASSERT_TRUE(other.writeCopy(5, doc, "o.vlt", "/x/o.vlt", &error)) << error.toStdString();
        other.closeKeepingCopies();
    }
    fw::RecoveryStore store(root, kCopySuffix);
    ASSERT_TRUE(store.writeCopy(1, doc, "m.vlt", "", &error)) << error.toStdString();
    store.closeKeepingCopies();
    const std::vector<fw::RecoveryCopy> copies = store.claimLeftOvers();
    ASSERT_EQ(copies.size(), 1u);
    const QByteArray bytes = readAll(copies[0].copyPath);
    bool adopted = true;
    {
        const NoDescriptorLeft limit;
        ASSERT_TRUE(limit.active());
        adopted = store.adopt(copies[0], 9);
    }
    EXPECT_FALSE(adopted);
    EXPECT_FALSE(store.isOpen());
    EXPECT_EQ(readAll(copies[0].copyPath), bytes);
    EXPECT_TRUE(QFileInfo::exists(copies[0].copyPath.chopped(kCopySuffix.size()) + ".json"));
    store.releaseClaimed();
}

// The lock of a session names the process that holds it, and never an
// owner that is gone, even when the new name cannot be written.
TEST(RecoveryStore, AClaimedSessionsLockNamesItsNewOwnerOrNoOne) {
    const QString root = freshFolder("lock-owner");
    TestItemDoc doc;
    doc.fill(2);
    QString error;
    QString session;
    {
        fw::RecoveryStore gone(root, kCopySuffix);
        ASSERT_TRUE(gone.writeCopy(2, doc, "g.vlt", "/x/g.vlt", &error)) << error.toStdString();
        session = gone.sessionFolder();
        gone.closeKeepingCopies();
    }
    const QString lock = session + "/lock";
    const QByteArray before = QByteArray::number(qint64(::getpid())) + '\n';
    EXPECT_EQ(readAll(lock), before);
    const QByteArray stale("4194303999\n");   // a process id no system hands out
    const struct {
        const char* name;
        bool nothingWritten;  // under a file-size limit of 0 bytes
        QByteArray lock;
    } cases[] = {
        {"the new owner's id written", false, before},
        {"nothing can be written", true, QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(lock);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(stale), stale.size());
        file.close();
        fw::RecoveryStore claimer(root, kCopySuffix);
        std::vector<fw::RecoveryCopy> copies;
        if (c.nothingWritten) {
            const testsupport::FileSizeLimit limit(0);
            copies = claimer.claimLeftOvers();
        } else {
            copies = claimer.claimLeftOvers();
        }
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(readAll(lock), c.lock);
        claimer.releaseClaimed();
    }
}

TEST(RecoveryStore, TheFolderIsUnderTheStateHomeOrItsDefault) {
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", "/some/state");
    EXPECT_EQ(fw::RecoveryStore::defaultRoot("veltrane"), "/some/state/veltrane/recovery");
    qputenv("XDG_STATE_HOME", "relative/state");   // not absolute: ignored
    EXPECT_EQ(fw::RecoveryStore::defaultRoot("veltrane"), QDir::homePath() + "/.local/state/veltrane/recovery");
    qunsetenv("XDG_STATE_HOME");
    EXPECT_EQ(fw::RecoveryStore::defaultRoot("veltrane"), QDir::homePath() + "/.local/state/veltrane/recovery");
    qputenv("XDG_STATE_HOME", saved);
}

TEST(RecoveryStore, OnlyTheCopiesOfAKilledOwnerAreLeftOver) {
    const QString root = freshFolder("killed");
    TestItemDoc doc;
    doc.fill(5);
    const QByteArray expected = savedBytes(doc, "killed-normal.vlt");
    Child owner([&](int ready) {
        fw::RecoveryStore store(root, kCopySuffix);
        QString error;
        if (store.open(&error) && store.writeCopy(1, doc, "Veltrane1", "", &error) &&
            store.writeCopy(2, doc, "red.vlt", "/tmp/red.vlt", &error)) {
            signalReady(ready);
            for (;;) ::pause();   // holding the session until killed
        }
    });
    ASSERT_TRUE(owner.waitReady());

    // Our own live session is never a left-over either.
    fw::RecoveryStore mine(root, kCopySuffix);
    QString error;
    ASSERT_TRUE(mine.open(&error));
    ASSERT_TRUE(mine.writeCopy(1, doc, "mine", "", &error));
    fw::RecoveryStore other(root, kCopySuffix);
    EXPECT_TRUE(other.claimLeftOvers().empty()) << "both owners still run";

    owner.end();
    std::vector<fw::RecoveryCopy> copies = other.claimLeftOvers();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].title, "Veltrane1");
    EXPECT_EQ(copies[0].documentPath, "");
    EXPECT_EQ(copies[1].title, "red.vlt");
    EXPECT_EQ(copies[1].documentPath, "/tmp/red.vlt");
    for (const fw::RecoveryCopy& c : copies) {
        EXPECT_FALSE(c.recordMissing);
        EXPECT_EQ(readAll(c.copyPath), expected);
        EXPECT_LE(qAbs(c.copiedAt.secsTo(QDateTime::currentDateTime())), 60);
    }
    // Claimed by one start, they are no other start's.
    fw::RecoveryStore third(root, kCopySuffix);
    EXPECT_TRUE(third.claimLeftOvers().empty());

    // Left for later: released (here by the end of the run that claimed
    // them), they are offered again.
    other.close();
    copies = third.claimLeftOvers();
    ASSERT_EQ(copies.size(), 2u);

    // Discarded: gone, and the empty session with them.
    const QString session = QFileInfo(copies[0].copyPath).absolutePath();
    for (const fw::RecoveryCopy& c : copies) {
        third.discard(c);
        EXPECT_FALSE(QFileInfo::exists(c.copyPath));
        EXPECT_FALSE(QFileInfo::exists(c.copyPath.chopped(4) + ".json"));
    }
    third.releaseClaimed();
    EXPECT_FALSE(QFileInfo::exists(session));
    EXPECT_TRUE(fw::RecoveryStore(root, kCopySuffix).claimLeftOvers().empty());
    EXPECT_TRUE(mine.hasCopy(1)) << "the live session's copy is untouched";
}

TEST(RecoveryStore, AKeptSessionIsLeftOverAndItsCopyCanBeAdopted) {
    const QString root = freshFolder("kept");
    TestItemDoc doc;
    doc.fill(4);
    QString error;
    QString keptSession;
    {
        fw::RecoveryStore ending(root, kCopySuffix);
        ASSERT_TRUE(ending.writeCopy(7, doc, "a.vlt", "/x/a.vlt", &error)) << error.toStdString();
        ASSERT_TRUE(ending.writeCopy(7, doc, "b.vlt", "/x/b.vlt", &error)) << error.toStdString();
        keptSession = ending.sessionFolder();
        ending.closeKeepingCopies();
    }
    fw::RecoveryStore next(root, kCopySuffix);
    ASSERT_TRUE(next.open(&error));
    const std::vector<fw::RecoveryCopy> copies = next.claimLeftOvers();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].title, "b.vlt") << "the record follows the document's title";
    const QByteArray bytes = readAll(copies[0].copyPath);
    TestItemDoc other;
    other.fill(1);
    ASSERT_TRUE(next.writeCopy(1, other, "mine.vlt", "", &error));   // adopted over this copy
    ASSERT_TRUE(next.adopt(copies[0], 1));
    EXPECT_EQ(readAll(next.sessionFolder() + "/1.vlt"), bytes);
    EXPECT_TRUE(QFileInfo::exists(next.sessionFolder() + "/1.json"));
    next.releaseClaimed();
    EXPECT_FALSE(QFileInfo::exists(keptSession)) << "emptied by the adoption";
    EXPECT_TRUE(readAll(next.sessionFolder() + "/1.json").contains("b.vlt"));
    // The adopted copy is this session's: rewriting it with the same record works.
    ASSERT_TRUE(next.writeCopy(1, doc, "b.vlt", "/x/b.vlt", &error));
    EXPECT_TRUE(next.hasCopy(1));

    // A copy gone before it is adopted (another program removed it): the
    // adoption fails and leaves no record without its copy.
    {
        fw::RecoveryStore ending(root, kCopySuffix);
        ASSERT_TRUE(ending.writeCopy(4, doc, "c.vlt", "/x/c.vlt", &error)) << error.toStdString();
        ending.closeKeepingCopies();
    }
    const std::vector<fw::RecoveryCopy> gone = next.claimLeftOvers();
    ASSERT_EQ(gone.size(), 1u);
    ASSERT_TRUE(QFile::remove(gone[0].copyPath));
    EXPECT_FALSE(next.adopt(gone[0], 2));
    EXPECT_FALSE(next.hasCopy(2));
    EXPECT_FALSE(QFileInfo::exists(next.sessionFolder() + "/" + fw::RecoveryStore::recordFileName(2)));
    next.releaseClaimed();
}

TEST(RecoveryStore, ACopyWithoutItsRecordIsSetAsideNeverDeleted) {
    const QString root = freshFolder("damaged");
    TestItemDoc doc;
    doc.fill(3);
    QString error;
    {
        fw::RecoveryStore ending(root, kCopySuffix);
        ASSERT_TRUE(ending.writeCopy(1, doc, "good.vlt", "/x/good.vlt", &error));
        ASSERT_TRUE(ending.writeCopy(2, doc, "bad.vlt", "/x/bad.vlt", &error));
        QFile record(ending.sessionFolder() + "/2.json");
        ASSERT_TRUE(record.open(QIODevice::WriteOnly));
        record.write("{\"title\": 12");   // cut short
        ASSERT_TRUE(ending.writeCopy(3, doc, "nopath.vlt", "/x/nopath.vlt", &error));
        QFile noPath(ending.sessionFolder() + "/3.json");
        ASSERT_TRUE(noPath.open(QIODevice::WriteOnly));
        noPath.write("{\"title\": \"nopath.vlt\"}");
        ending.closeKeepingCopies();
    }
    fw::RecoveryStore next(root, kCopySuffix);
    std::vector<fw::RecoveryCopy> copies = next.claimLeftOvers();
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_FALSE(copies[0].recordMissing);
    EXPECT_TRUE(copies[1].recordMissing);
    EXPECT_TRUE(copies[2].recordMissing) << "a record without the path";
    // Without its record a copy cannot be adopted, and stays where it is.
    QFile::remove(copies[2].copyPath.chopped(4) + ".json");
    EXPECT_FALSE(next.adopt(copies[2], 6));
    EXPECT_TRUE(QFileInfo::exists(copies[2].copyPath));
    next.discard(copies[2]);
    const QByteArray bytes = readAll(copies[1].copyPath);
    const QString aside = next.setAside(copies[1]);
    ASSERT_FALSE(aside.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(copies[1].copyPath));
    EXPECT_EQ(readAll(aside), bytes);
    EXPECT_EQ(QFileInfo(aside).absolutePath(), QDir(root).absoluteFilePath("damaged"));
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(aside).absolutePath() + "/" + QFileInfo(aside).completeBaseName() + ".json"));
    next.releaseClaimed();
    // The damaged folder is no session; the good copy waits for a later start.
    copies = fw::RecoveryStore(root, kCopySuffix).claimLeftOvers();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].title, "good.vlt");
}

TEST(RecoveryStore, ASessionWhoseLockCannotBeOpenedIsLeftAlone) {
    const QString root = freshFolder("lockless");
    TestItemDoc doc;
    doc.fill(2);
    QString error;
    QString session;
    {
        fw::RecoveryStore ending(root, kCopySuffix);
        ASSERT_TRUE(ending.writeCopy(1, doc, "a.vlt", "/x/a.vlt", &error));
        session = ending.sessionFolder();
        ending.closeKeepingCopies();
    }
    ASSERT_TRUE(QFile::remove(session + "/lock"));
    ASSERT_TRUE(QDir().mkdir(session + "/lock"));   // a folder where the lock file goes
    fw::RecoveryStore next(root, kCopySuffix);
    EXPECT_TRUE(next.claimLeftOvers().empty());
    EXPECT_TRUE(QFileInfo::exists(session + "/1.vlt"));
}

TEST(RecoveryStore, AKillDuringTheCopysOwnWriteLeavesThePreviousCopyWhole) {
    const QString root = freshFolder("midwrite");
    TestItemDoc first;
    first.fill(1000);
    const QByteArray firstBytes = savedBytes(first, "midwrite-first.vlt");
    Child writer([&](int ready) {
        fw::RecoveryStore store(root, kCopySuffix);
        QString error;
        if (!store.writeCopy(1, first, "scene.vlt", "/x/scene.vlt", &error)) return;
        TestItemDoc second;
        second.fill(200000);
        // The second copy stops for good part way through its bytes; the kill comes then.
        fw::SaveCalls stalling = fw::SaveCalls::system();
        int writes = 0;
        stalling.write = [ready, &writes, write = stalling.write](int fd, const void* data, std::size_t size) {
            if (writes++ > 0) {
                signalReady(ready);
                for (;;) ::pause();
            }
            return write(fd, data, size);
        };
        store.writeCopy(1, second, "scene.vlt", "/x/scene.vlt", &error, stalling);
    });
    ASSERT_TRUE(writer.waitReady());
    writer.end();

    fw::RecoveryStore next(root, kCopySuffix);
    const std::vector<fw::RecoveryCopy> copies = next.claimLeftOvers();
    ASSERT_EQ(copies.size(), 1u) << "the half-written temporary file is no copy";
    EXPECT_EQ(readAll(copies[0].copyPath), firstBytes);
    TestItemDoc loaded;
    ASSERT_TRUE(loaded.OnOpenDocument(copies[0].copyPath)) << loaded.LastError().toStdString();
    EXPECT_EQ(loaded.items.GetCount(), 1000);
    // Whatever the unfinished write left goes with the session.
    const QString session = QFileInfo(copies[0].copyPath).absolutePath();
    next.discard(copies[0]);
    next.releaseClaimed();
    EXPECT_FALSE(QFileInfo::exists(session));
}

TEST(RecoveryStore, AFailedWriteSaysWhyAndLeavesThePreviousCopy) {
    const QString root = freshFolder("failing");
    fw::RecoveryStore store(root, kCopySuffix);
    TestItemDoc doc;
    doc.fill(3);
    QString error;
    ASSERT_TRUE(store.writeCopy(1, doc, "s.vlt", "/x/s.vlt", &error));
    const QByteArray before = readAll(store.sessionFolder() + "/1.vlt");
    doc.fill(50);
    fw::SaveCalls fullDisk = fw::SaveCalls::system();
    fullDisk.write = [](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    EXPECT_FALSE(store.writeCopy(1, doc, "s.vlt", "/x/s.vlt", &error, fullDisk));
    EXPECT_TRUE(error.contains("No space left on device")) << error.toStdString();
    EXPECT_EQ(readAll(store.sessionFolder() + "/1.vlt"), before);

    // A record that cannot be written: no copy without it.
    ASSERT_TRUE(QDir().mkpath(store.sessionFolder() + "/2.json"));
    error.clear();
    EXPECT_FALSE(store.writeCopy(2, doc, "t.vlt", "/x/t.vlt", &error));
    EXPECT_TRUE(error.contains("2.json")) << error.toStdString();
    EXPECT_FALSE(store.hasCopy(2));

    // A folder that cannot be made.
    const QString blocker = freshFolder("blocker");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    fw::RecoveryStore nowhere(blocker + "/recovery", kCopySuffix);
    error.clear();
    EXPECT_FALSE(nowhere.writeCopy(1, doc, "s.vlt", "", &error));
    EXPECT_TRUE(error.contains(blocker)) << error.toStdString();
    EXPECT_FALSE(nowhere.isOpen());
}

}  // namespace
