// Saves keep what the old file had: its other names (hard links), owner and
// group, mode, access lists and extended attributes, on a real file system,
// with users of the test's own in child processes. Where renaming a new file
// into place would lose any of these, the save goes into the file itself, and
// the old contents wait in a private copy until the new ones are synced.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "childprocess.h"
#include "core/documentio.h"
#include "core/safesavefile.h"
#include "faultinjection.h"
#include "testitems.h"
#include "testsupport.h"

namespace {

using testsupport::readAll;

// Ids no account on the machine has, so the test's files belong to no one real.
constexpr uid_t kOwner = 46421;
constexpr uid_t kNeighbour = 46422;
constexpr gid_t kOwnersGroup = 46421;
constexpr gid_t kNeighboursGroup = 46422;
constexpr gid_t kOtherGroup = 46424;
constexpr uid_t kListedUser = 46425;  // the user an access list names
const char* const kNote = "user.veltrane.note";
const char* const kEmptyNote = "user.veltrane.empty";
constexpr int kOldItems = 3;
constexpr int kNewItems = 20000;
constexpr int kManyItems = 300000;  // 1.8 MB: several chunks of the archive

const char* const kNeedsRoot = "only root can give a file another owner and start a process as another user";

QByteArray path8(const QString& path) { return QFile::encodeName(path); }

// Runs a tool of the acl and attr packages; its output.
QByteArray tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    const bool done = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    EXPECT_TRUE(done) << program.toStdString() << " " << args.join(' ').toStdString() << ": "
                      << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

QByteArray accessList(const QString& path) {
    return tool("getfacl", {"--omit-header", "--absolute-names", "--numeric", path});
}

// The test's two attributes, as "name=value" for each one the file has.
QByteArray note(const QString& path) {
    QByteArray notes;
    for (const char* name : {kNote, kEmptyNote}) {
        char value[64] = {};
        const ssize_t n = ::getxattr(path8(path).constData(), name, value, sizeof value);
        if (n >= 0) notes += QByteArray(name) + "=" + QByteArray(value, static_cast<int>(n)) + ";";
    }
    return notes;
}

// What a save must keep, and the inode, which tells the two ways apart.
struct FileState {
    ino_t inode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    nlink_t links = 0;
    QByteArray acl;
    QByteArray note;
};

FileState stateOf(const QString& path) {
    struct stat st = {};
    EXPECT_EQ(::stat(path8(path).constData(), &st), 0) << path.toStdString();
    return {st.st_ino, st.st_uid, st.st_gid, st.st_mode & 07777, st.st_nlink, accessList(path), note(path)};
}

bool takesUserAttributes(const QString& folder) {
    return ::setxattr(path8(folder).constData(), kNote, "x", 1, 0) == 0 &&
           ::removexattr(path8(folder).constData(), kNote) == 0;
}

// A folder every test user may enter (the suite's own temporary folder is
// root's alone), on a file system that keeps user attributes: the temporary
// folder's, or where the test runs when that one does not (a tmpfs before
// Linux 6.6).
const QString& sharedTop() {
    static const std::unique_ptr<QTemporaryDir> top = [] {
        auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/veltrane-owners-XXXXXX");
        if (!takesUserAttributes(dir->path()))
            dir = std::make_unique<QTemporaryDir>(QDir::currentPath() + "/veltrane-owners-XXXXXX");
        ::chmod(path8(dir->path()).constData(), 0755);
        return dir;
    }();
    static const QString path = top->path();
    return path;
}

QString sharedFolder(const QString& name, mode_t mode) {
    const QString path = sharedTop() + "/" + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    ::chmod(path8(path).constData(), mode);
    return path;
}

// Who saves: root in this process, or a user in a child process that takes
// that identity for good before it saves.
struct Saver {
    bool root = true;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};
const Saver kRoot;

// Saves a document of `items` items as `who`; the error, empty on success.
QString saveAs(const Saver& who, const QString& path, int items) {
    if (who.root) {
        TestItemDoc doc;
        doc.fill(items);
        QString error;
        return fw::saveDocumentFile(doc, path, &error) ? QString() : error;
    }
    int out[2];
    if (::pipe(out) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        QString error = "could not become the user";
        if (::setgroups(who.groups.size(), who.groups.data()) == 0 && ::setgid(who.gid) == 0 &&
            ::setuid(who.uid) == 0) {
            TestItemDoc doc;
            doc.fill(items);
            if (fw::saveDocumentFile(doc, path, &error)) error.clear();
        }
        const QByteArray bytes = error.toUtf8();
        const bool told = ::write(out[1], bytes.constData(), static_cast<std::size_t>(bytes.size())) == bytes.size();
        _exit(told ? 0 : 1);
    }
    ::close(out[1]);
    QByteArray error;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) error.append(buffer, static_cast<int>(n));
    ::close(out[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the saving process failed";
    return QString::fromUtf8(error);
}

int itemsIn(const QString& path) {
    TestItemDoc doc;
    EXPECT_TRUE(doc.OnOpenDocument(path)) << doc.LastError().toStdString();
    return static_cast<int>(doc.items.GetCount());
}

// A name no other test saves to, so that its backup copies are told apart.
const char* const kOwnName = "keeps.vlt";

QStringList leftInTemporaryFolder() {
    return QDir(QDir::tempPath()).entryList({QString(kOwnName) + ".old-*"}, QDir::Files | QDir::Hidden | QDir::System);
}

using testsupport::freshFolder;

// Saves a scene of `items` items as `file` and gives it a second name,
// second.vlt beside it, so that a save goes into the file itself.
bool saveWithSecondName(const QString& file, int items) {
    const QString second = QFileInfo(file).absolutePath() + "/second.vlt";
    return saveAs(kRoot, file, items).isEmpty() && ::link(path8(file).constData(), path8(second).constData()) == 0;
}

void expectOk(int result, const char* what) { EXPECT_EQ(result, 0) << what << ": " << std::strerror(errno); }

TEST(SaveKeeps, NamesOwnerGroupModeAccessListsAndAttributes) {
    if (::geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
    if (!takesUserAttributes(sharedTop()))
        GTEST_SKIP() << "neither the temporary folder's file system nor this one keeps user attributes";
    const Saver neighbour{false, kNeighbour, kNeighboursGroup, {}};
    const Saver ownerAlone{false, kOwner, kOwnersGroup, {}};
    const Saver ownerInOtherGroup{false, kOwner, kOwnersGroup, {kOtherGroup}};
    const auto own = [](uid_t uid, gid_t gid, mode_t mode) {
        return [=](const QString& file) {
            expectOk(::chown(path8(file).constData(), uid, gid), "chown");
            expectOk(::chmod(path8(file).constData(), mode), "chmod");
        };
    };
    const auto link = [](const QString& file) {
        expectOk(::link(path8(file).constData(), path8(file + ".second").constData()), "link");
    };
    const auto listAndNote = [](const QString& file) {
        tool("setfacl", {"-m", QString("u:%1:rw-").arg(kListedUser), file});
        tool("setfattr", {"-n", kNote, "-v", "kept", file});
        tool("setfattr", {"-n", kEmptyNote, file});  // an attribute with an empty value
    };
    const struct {
        const char* name;
        mode_t folderMode;
        std::function<void(const QString& file)> prepare;
        Saver who;
        bool inPlace;
    } cases[] = {
        {"a second hard link", 0777, link, kRoot, true},
        {"another owner, saved by root", 0777, own(kOwner, kOwnersGroup, 0644), kRoot, false},
        {"another owner in root's group, saved by root", 0777, own(kOwner, 0, 0644), kRoot, false},
        {"another owner, saved by a user who may write it", 0777, own(kOwner, kOwnersGroup, 0666), neighbour, true},
        {"a group the saver is not in", 0777, own(kOwner, kOtherGroup, 0664), ownerAlone, true},
        {"a group the saver is in", 0777, own(kOwner, kOtherGroup, 0640), ownerInOtherGroup, false},
        {"a folder that takes no new files", 0755, own(kNeighbour, kNeighboursGroup, 0640), neighbour, true},
        {"an access list and an attribute", 0777, listAndNote, kRoot, false},
        {"an access list and an attribute, in place", 0777,
         [&](const QString& file) {
             listAndNote(file);
             link(file);
         },
         kRoot, true},
        {"a folder whose default access list a new file would get", 0777,
         [](const QString& file) {
             tool("setfacl", {"-d", "-m", QString("u:%1:rwx").arg(kListedUser), QFileInfo(file).absolutePath()});
         },
         kRoot, false},
        {"a file with an access list of its own in such a folder", 0777,
         [&](const QString& file) {
             listAndNote(file);
             tool("setfacl", {"-d", "-m", QString("u:%1:rwx").arg(kOwner), QFileInfo(file).absolutePath()});
         },
         kRoot, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = sharedFolder("keeps", 0777);
        const QString file = folder + "/" + kOwnName;
        ASSERT_EQ(saveAs(kRoot, file, kOldItems), QString());
        c.prepare(file);
        ::chmod(path8(folder).constData(), c.folderMode);
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        const FileState before = stateOf(file);

        EXPECT_EQ(saveAs(c.who, file, kNewItems), QString());

        const FileState after = stateOf(file);
        EXPECT_EQ(itemsIn(file), kNewItems);
        EXPECT_EQ(after.inode == before.inode, c.inPlace) << "in place, or a new file renamed into place";
        EXPECT_EQ(after.owner, before.owner);
        EXPECT_EQ(after.group, before.group);
        EXPECT_EQ(after.mode, before.mode);
        EXPECT_EQ(after.links, before.links);
        EXPECT_EQ(after.acl, before.acl);
        EXPECT_EQ(after.note, before.note);
        if (names.contains(QString(kOwnName) + ".second")) {
            EXPECT_EQ(readAll(file + ".second"), readAll(file));
        }
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), names) << "nothing left beside";
        EXPECT_EQ(leftInTemporaryFolder(), QStringList()) << "no backup copy left";
    }
}

// Attributes at the edges of what the system holds: a value of the largest
// size Linux allows (on a tmpfs of the test's own, where one fits), and an
// new file that comes with an attribute the old one has too, and an old file
// that another program removes while the save runs, whose new file then has
// what any new file in its folder gets (here the folder's default access
// list), nothing taken away.
TEST(SaveKeeps, AttributesAtTheEdgesOfWhatTheSystemHolds) {
    {
        SCOPED_TRACE("a value of 64 KiB");
        const testsupport::SmallFileSystem small(1024 * 1024);
        if (small.whyNot().isEmpty()) {
            const QString file = small.path() + "/scene.vlt";
            ASSERT_EQ(saveAs(kRoot, file, kOldItems), QString());
            const QByteArray value(65536, 'v');
            if (::setxattr(path8(file).constData(), kNote, value.constData(), std::size_t(value.size()), 0) == 0) {
                ASSERT_EQ(saveAs(kRoot, file, kNewItems), QString());
                QByteArray kept(65536, '\0');
                EXPECT_EQ(::getxattr(path8(file).constData(), kNote, kept.data(), std::size_t(kept.size())),
                          ssize_t(value.size()));
                EXPECT_EQ(kept, value);
            }
        }
    }
    if (takesUserAttributes(sharedTop())) {
        // As a security module labels each new file: the old file's value replaces it.
        SCOPED_TRACE("a new file that comes with an attribute of its own");
        const QString file = sharedFolder("labelled", 0755) + "/scene.vlt";
        ASSERT_EQ(saveAs(kRoot, file, kOldItems), QString());
        ASSERT_EQ(::setxattr(path8(file).constData(), kNote, "kept", 4, 0), 0);
        fw::SaveCalls calls = fw::SaveCalls::system();
        calls.create = [real = calls.create](const char* path, int flags, mode_t mode) {
            const int fd = real(path, flags, mode);
            if (fd >= 0) ::fsetxattr(fd, kNote, "label", 5, 0);
            return fd;
        };
        TestItemDoc doc;
        doc.fill(kNewItems);
        QString error;
        ASSERT_TRUE(fw::saveDocumentFile(doc, file, &error, calls)) << error.toStdString();
        EXPECT_EQ(note(file), QByteArray(kNote) + "=kept;");
    }
    SCOPED_TRACE("the old file removed while the save runs");
    const QString folder = sharedFolder("removed-meanwhile", 0755);
    const QString file = folder + "/scene.vlt";
    ASSERT_EQ(saveAs(kRoot, file, kOldItems), QString());
    const QString listed = QString("user:%1:rwx").arg(kListedUser);
    tool("setfacl", {"-d", "-m", QString("u:%1:rwx").arg(kListedUser), folder});
    fw::SaveCalls calls = fw::SaveCalls::system();
    calls.write = [file, real = calls.write](int fd, const void* data, std::size_t size) {
        QFile::remove(file);
        return real(fd, data, size);
    };
    TestItemDoc doc;
    doc.fill(kNewItems);
    QString error;
    ASSERT_TRUE(fw::saveDocumentFile(doc, file, &error, calls)) << error.toStdString();
    EXPECT_EQ(itemsIn(file), kNewItems);
    EXPECT_TRUE(accessList(file).contains(listed.toUtf8())) << accessList(file).toStdString();
}

// The cases above without root: a second name still keeps the scene, and
// the mode, access list and attribute stay, whoever runs the suite.
TEST(SaveKeeps, ASecondNameSeesTheSavedScene) {
    const QString folder = testsupport::tempDir() + "/second-name";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString file = folder + "/scene.vlt";
    ASSERT_EQ(saveAs(kRoot, file, kOldItems), QString());
    ASSERT_EQ(::link(path8(file).constData(), path8(folder + "/other.vlt").constData()), 0);
    ASSERT_EQ(saveAs(kRoot, folder + "/other.vlt", kNewItems), QString());
    EXPECT_EQ(itemsIn(file), kNewItems);
    EXPECT_EQ(readAll(file), readAll(folder + "/other.vlt"));
}

// The system's calls, with the first write failing (EIO) after `before`.
fw::SaveCalls failingFirstWrite(std::function<void()> before) {
    fw::SaveCalls calls = fw::SaveCalls::system();
    calls.write = [before](int, const void*, std::size_t) -> ssize_t {
        before();
        errno = EIO;
        return -1;
    };
    return calls;
}

// With nowhere for the backup copy (neither the file's folder nor the
// temporary folder takes a new file), a save in place is refused before it
// writes a byte.
TEST(SaveKeeps, ASaveInPlaceWithNowhereForItsBackupIsRefused) {
    const QString folder = testsupport::tempDir() + "/no-backup";
    const QString temporary = testsupport::tempDir() + "/no-backup-tmp";
    for (const QString& f : {folder, temporary}) {
        QDir(f).removeRecursively();
        QDir().mkpath(f);
    }
    const QString file = folder + "/scene.vlt";
    ASSERT_EQ(saveAs(kRoot, file, kOldItems), QString());
    const QByteArray old = readAll(file);
    for (const QString& f : {folder, temporary}) QFile::setPermissions(f, QFile::ReadOwner | QFile::ExeOwner);
    const QByteArray savedTemporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", temporary.toLocal8Bit());
    QString error;
    {
        const testsupport::WithoutPermissionOverride unprivileged;
        error = saveAs(kRoot, file, kNewItems);
    }
    qputenv("TMPDIR", savedTemporary);
    if (savedTemporary.isEmpty()) qunsetenv("TMPDIR");
    for (const QString& f : {folder, temporary})
        QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(error, QString("The file \"%1\" could not be saved: Permission denied. The file on disk was left as it was.")
                         .arg(file));
    EXPECT_EQ(readAll(file), old);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"scene.vlt"});
    EXPECT_TRUE(QDir(temporary).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
}

// How many of this process's descriptors lead to `path`.
int descriptorsOf(const QString& path) {
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    const QDir descriptors("/proc/self/fd");
    for (const QFileInfo& fd : descriptors.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        count += fd.symLinkTarget() == target;
    return count;
}

// A save in place that cannot copy the old bytes aside lets go of the file
// at once; one that succeeds has nothing left to put back.
TEST(SaveKeeps, ASaveInPlaceHoldsTheFileOnlyWhileItWrites) {
    const QString folder = freshFolder("in-place-hold");
    const QString file = folder + "/scene.vlt";
    ASSERT_TRUE(saveWithSecondName(file, kOldItems)) << file.toStdString();
    const QByteArray old = readAll(file);
    fw::SaveCalls noCopy = fw::SaveCalls::system();
    noCopy.create = [](const char*, int, mode_t) {
        errno = EACCES;
        return -1;
    };
    {
        fw::SafeSaveFile refused(file, noCopy);
        EXPECT_FALSE(refused.open());
        EXPECT_EQ(refused.errorString(), "Permission denied");
        EXPECT_EQ(descriptorsOf(file), 0);
    }
    EXPECT_EQ(readAll(file), old);

    const QByteArray bytes("new bytes, shorter than the old");
    fw::SafeSaveFile saved(file);
    ASSERT_TRUE(saved.open());
    ASSERT_TRUE(saved.inPlace());
    ASSERT_EQ(saved.write(bytes), bytes.size());
    EXPECT_TRUE(saved.commit());
    EXPECT_EQ(saved.keptCopy(), QString());
    EXPECT_EQ(descriptorsOf(file), 0);
    EXPECT_EQ(readAll(file), bytes);
    EXPECT_EQ(readAll(folder + "/second.vlt"), bytes);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"scene.vlt", "second.vlt"}));
}

// With standard input closed, the file saved into takes descriptor 0 and the
// old contents are read back through it when a write fails; an empty old
// file is kept aside and saved over like any other.
TEST(SaveKeeps, InPlaceOnDescriptorZeroAndOverAnEmptyFile) {
    const QString folder = freshFolder("in-place-edges");
    const QString file = folder + "/scene.vlt";
    ASSERT_TRUE(saveWithSecondName(file, kOldItems)) << file.toStdString();
    const QByteArray old = readAll(file);
    const int input = ::dup(STDIN_FILENO);
    ASSERT_GE(input, 0);
    ::close(STDIN_FILENO);
    QString error;
    bool saved = true;
    {
        TestItemDoc doc;
        doc.fill(kNewItems);
        saved = fw::saveDocumentFile(doc, file, &error, failingFirstWrite([] {}));
    }
    const bool zeroFree = ::fcntl(STDIN_FILENO, F_GETFD) == -1;
    ::dup2(input, STDIN_FILENO);
    ::close(input);
    EXPECT_FALSE(saved);
    EXPECT_EQ(error, QString("The file \"%1\" could not be saved: Input/output error at byte 0. The file on disk was "
                             "left as it was.")
                         .arg(file));
    EXPECT_EQ(readAll(file), old);
    EXPECT_TRUE(zeroFree);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"scene.vlt", "second.vlt"}));

    // An empty file with a second name.
    QFile(file).resize(0);
    ASSERT_EQ(readAll(folder + "/second.vlt"), QByteArray());
    EXPECT_EQ(saveAs(kRoot, file, kOldItems), QString());
    EXPECT_EQ(readAll(folder + "/second.vlt"), old);
}

// A full disk part way through a save in place, on a real small file
// system: the old bytes come back under both names, byte for byte.
TEST(SaveKeeps, AFullDiskInPlacePutsTheOldBytesBack) {
    const testsupport::SmallFileSystem small(256 * 1024);
    if (!small.whyNot().isEmpty()) GTEST_SKIP() << small.whyNot().toStdString();
    const QString folder = small.path() + "/in-place";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + "/scene.vlt";
    ASSERT_TRUE(saveWithSecondName(file, kOldItems)) << file.toStdString();
    const QByteArray old = readAll(file);

    const QString error = saveAs(kRoot, file, kManyItems);
    EXPECT_TRUE(error.startsWith(QString("The file \"%1\" could not be saved: No space left on device at byte ").arg(file)))
        << error.toStdString();
    EXPECT_TRUE(error.endsWith("The file on disk was left as it was.")) << error.toStdString();
    EXPECT_EQ(readAll(file), old);
    EXPECT_EQ(readAll(folder + "/second.vlt"), old);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"scene.vlt", "second.vlt"}));
}


// When the old bytes cannot go back (the file was made read-only under the
// save), they stay in the private copy, and the message says where: after a
// failed write, and after a failed sync at the commit.
TEST(SaveKeeps, OldBytesThatCannotGoBackStayInAPrivateCopyTheMessageNames) {
    const auto makeReadOnly = [](const QString& file) { QFile::setPermissions(file, QFile::ReadOwner); };
    const struct {
        const char* name;
        bool atSync;
        const char* reason;
    } cases[] = {
        {"a write fails", false, "Input/output error at byte 0"},
        {"the sync fails", true, "Input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = freshFolder("cannot-go-back");
        const QString file = folder + "/scene.vlt";
        ASSERT_TRUE(saveWithSecondName(file, kOldItems)) << file.toStdString();
        const QByteArray old = readAll(file);

        fw::SaveCalls calls = fw::SaveCalls::system();
        if (c.atSync) {
            calls.sync = [&](int) {
                makeReadOnly(file);
                errno = EIO;
                return -1;
            };
        } else {
            calls = failingFirstWrite([&] { makeReadOnly(file); });
        }
        QString error;
        {
            const testsupport::WithoutPermissionOverride unprivileged;
            TestItemDoc doc;
            doc.fill(kNewItems);
            EXPECT_FALSE(fw::saveDocumentFile(doc, file, &error, calls));
        }
        const QStringList copies = QDir(folder).entryList({"scene.vlt.old-*"}, QDir::Files | QDir::Hidden);
        ASSERT_EQ(copies.size(), 1);
        const QString copy = folder + "/" + copies.first();
        EXPECT_EQ(error, QString("The file \"%1\" could not be saved: %2. Its old contents could not be put back "
                                 "either: they are kept in \"%3\".")
                             .arg(file, c.reason, copy));
        EXPECT_EQ(readAll(copy), old);
        EXPECT_EQ(stateOf(copy).mode, 0600u) << "private";
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    }
}

// What the copy of the old bytes met: whether the save's own writes have
// begun, and each file synced through the copy's sync before they did.
struct CopyTrace {
    QString folder;
    bool writing = false;
    int calls = 0;  // the calls a fault counts, for faults that come and go
    std::vector<std::pair<bool, ino_t>> syncedBefore;  // (a folder, its inode)
};

// A descriptor another part of the program holds (the lowest free one),
// until letGo() closes it, once.
std::shared_ptr<int> heldElsewhere() { return std::make_shared<int>(::open("/dev/null", O_RDONLY | O_CLOEXEC)); }
void letGo(int& held) {
    if (held >= 0) ::close(held);
    held = -1;
}

// Every step of the copy of the old bytes meets a device's faults. Reads
// and writes cut short or interrupted carry on to the end; a fault while the
// copy is made refuses the save before the file is touched; a fault while the
// bytes go back leaves them in the copy, which the message names. The copy and
// its folder are synced before the file's first new byte is written.
TEST(SaveKeeps, TheCopyOfTheOldBytesMeetsTheDevicesFaults) {
    using Trace = std::shared_ptr<CopyTrace>;
    const struct {
        const char* name;
        std::function<void(fw::SaveCalls& calls, Trace trace)> fault;
        bool writeFails;  // the save's first write fails (EIO): the old bytes go back
        bool saved;
        const char* reason;
        bool kept;                 // the old bytes stay in the copy
        bool inputClosed = false;  // standard input closed: descriptor 0 is free
    } cases[] = {
        {"reads and writes cut short and interrupted, aside and back",
         [](fw::SaveCalls& calls, Trace trace) {
             const auto how = [trace] { return ++trace->calls % 3; };
             calls.readAt = [how, real = calls.readAt](int fd, void* data, std::size_t size, off_t at) -> ssize_t {
                 const int step = how();
                 if (step == 0) {
                     errno = EINTR;
                     return -1;
                 }
                 return real(fd, data, std::min<std::size_t>(size, step == 1 ? 1 : 4097), at);
             };
             calls.writeAt = [how, real = calls.writeAt](int fd, const void* data, std::size_t size,
                                                         off_t at) -> ssize_t {
                 const int step = how();
                 if (step == 0) {
                     errno = EINTR;
                     return -1;
                 }
                 return real(fd, data, std::min<std::size_t>(size, step == 1 ? 1 : 4097), at);
             };
         },
         true, false, "Input/output error at byte 0", false},
        {"the old file cannot be read",
         [](fw::SaveCalls& calls, Trace) {
             calls.readAt = [](int, void*, std::size_t, off_t) -> ssize_t {
                 errno = EIO;
                 return -1;
             };
         },
         false, false, "Input/output error", false},
        // errno as an interrupted call left it: no reason to try again.
        {"the copy's device takes nothing and says nothing",
         [](fw::SaveCalls& calls, Trace) {
             calls.writeAt = [](int, const void*, std::size_t, off_t) -> ssize_t {
                 errno = EINTR;
                 return 0;
             };
         },
         false, false, "No space left on device", false},
        {"the copy may grow no more after its first bytes",
         [](fw::SaveCalls& calls, Trace trace) {
             calls.writeAt = [trace, real = calls.writeAt](int fd, const void* data, std::size_t size,
                                                           off_t at) -> ssize_t {
                 if (++trace->calls > 1) {
                     errno = EFBIG;
                     return -1;
                 }
                 return real(fd, data, std::min<std::size_t>(size, 1000), at);
             };
         },
         false, false, "File too large", false},
        {"the copy cannot be synced",
         [](fw::SaveCalls& calls, Trace) {
             calls.syncCopy = [](int) {
                 errno = EIO;
                 return -1;
             };
         },
         false, false, "Input/output error", false},
        {"the new length cannot be set",
         [](fw::SaveCalls& calls, Trace trace) {
             calls.truncate = [trace, real = calls.truncate](int fd, off_t length) {
                 if (++trace->calls == 1) {
                     errno = EIO;
                     return -1;
                 }
                 return real(fd, length);
             };
         },
         false, false, "Input/output error", false},
        {"the old bytes cannot go back",
         [](fw::SaveCalls& calls, Trace trace) {
             calls.writeAt = [trace, real = calls.writeAt](int fd, const void* data, std::size_t size,
                                                           off_t at) -> ssize_t {
                 if (trace->writing) {
                     errno = EIO;
                     return -1;
                 }
                 return real(fd, data, size, at);
             };
         },
         true, false, "Input/output error at byte 0", true},
        {"the old length cannot be set back",
         [](fw::SaveCalls& calls, Trace) {
             calls.truncate = [](int, off_t) {
                 errno = EIO;
                 return -1;
             };
         },
         true, false, "Input/output error at byte 0", true},
        {"the old bytes cannot be synced back",
         [](fw::SaveCalls& calls, Trace trace) {
             calls.syncCopy = [trace, real = calls.syncCopy](int fd) {
                 if (trace->writing) {
                     errno = EIO;
                     return -1;
                 }
                 return real(fd);
             };
         },
         true, false, "Input/output error at byte 0", true},
        // The file saved into had descriptor 0 and is closed first: the
        // copy, not to be opened, leaves 0 to the file the bytes go back to.
        {"the copy cannot be opened to go back, on descriptor zero",
         [](fw::SaveCalls& calls, Trace trace) {
             calls.write = [trace, real = calls.write](int fd, const void* data, std::size_t size) {
                 for (const QString& name : QDir(trace->folder).entryList({"scene.vlt.old-*"}, QDir::Files))
                     ::chmod(path8(trace->folder + "/" + name).constData(), 0);
                 return real(fd, data, size);
             };
         },
         true, false, "Input/output error at byte 0", true, true},
        // Descriptor 0 held elsewhere in the program while the file is
        // opened, and let go of while the copy is made: the copy, or the
        // folder synced, gets it.
        {"the copy gets descriptor zero",
         [](fw::SaveCalls& calls, Trace) {
             calls.create = [elsewhere = heldElsewhere(), real = calls.create](const char* path, int flags,
                                                                                 mode_t mode) {
                 letGo(*elsewhere);
                 return real(path, flags, mode);
             };
         },
         false, true, "", false, true},
        {"the copy's folder gets descriptor zero",
         [](fw::SaveCalls& calls, Trace) {
             calls.readAt = [elsewhere = heldElsewhere(), real = calls.readAt](int fd, void* data, std::size_t size,
                                                                                 off_t at) {
                 letGo(*elsewhere);
                 return real(fd, data, size, at);
             };
         },
         false, true, "", false, true},
        {"nothing fails", [](fw::SaveCalls&, Trace) {}, false, true, "", false},
        {"nothing fails, on descriptor zero", [](fw::SaveCalls&, Trace) {}, false, true, "", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = freshFolder("copy-faults");
        const QString file = folder + "/scene.vlt";
        ASSERT_TRUE(saveWithSecondName(file, kNewItems)) << file.toStdString();  // more than one read of the copy
        const QByteArray old = readAll(file);

        const int input = c.inputClosed ? ::dup(STDIN_FILENO) : -1;
        if (c.inputClosed) ::close(STDIN_FILENO);
        auto trace = std::make_shared<CopyTrace>();
        trace->folder = folder;
        fw::SaveCalls calls = fw::SaveCalls::system();
        calls.write = [trace, fails = c.writeFails, real = calls.write](int fd, const void* data,
                                                                        std::size_t size) -> ssize_t {
            trace->writing = true;
            if (fails) {
                errno = EIO;
                return -1;
            }
            return real(fd, data, size);
        };
        c.fault(calls, trace);
        calls.syncCopy = [trace, sync = calls.syncCopy](int fd) {
            struct stat st = {};
            if (!trace->writing && ::fstat(fd, &st) == 0)
                trace->syncedBefore.push_back({S_ISDIR(st.st_mode), st.st_ino});
            return sync(fd);
        };
        QString error;
        bool saved = false;
        {
            const testsupport::WithoutPermissionOverride unprivileged;
            TestItemDoc doc;
            doc.fill(kOldItems);
            saved = fw::saveDocumentFile(doc, file, &error, calls);
        }
        const bool zeroFree = ::fcntl(STDIN_FILENO, F_GETFD) == -1;
        if (input >= 0) {
            ::dup2(input, STDIN_FILENO);
            ::close(input);
        }
        EXPECT_EQ(saved, c.saved) << error.toStdString();
        if (c.inputClosed) {
            EXPECT_TRUE(zeroFree) << "a file of the save left open on descriptor 0";
        }

        const QStringList copies = QDir(folder).entryList({"scene.vlt.old-*"}, QDir::Files | QDir::Hidden);
        EXPECT_EQ(copies.size(), c.kept ? 1 : 0);
        EXPECT_EQ(leftInTemporaryFolder(), QStringList());
        EXPECT_EQ(readAll(folder + "/second.vlt"), readAll(file)) << "one file under both names";
        if (c.saved) {
            EXPECT_EQ(itemsIn(file), kOldItems);
        } else if (c.kept && !copies.isEmpty()) {
            const QString copy = folder + "/" + copies.first();
            EXPECT_EQ(error, QString("The file \"%1\" could not be saved: %2. Its old contents could not be put back "
                                     "either: they are kept in \"%3\".")
                                 .arg(file, c.reason, copy));
            EXPECT_EQ(readAll(copy), old);
        } else {
            EXPECT_EQ(error, QString("The file \"%1\" could not be saved: %2. The file on disk was left as it was.")
                                 .arg(file, c.reason));
            EXPECT_EQ(readAll(file), old) << "byte for byte";
        }
        if (trace->writing) {
            // Made and named for good before the file itself changes.
            struct stat top = {};
            ASSERT_EQ(::stat(path8(folder).constData(), &top), 0);
            const auto& synced = trace->syncedBefore;
            EXPECT_EQ(std::count(synced.begin(), synced.end(), std::make_pair(true, top.st_ino)), 1) << "its folder";
            EXPECT_EQ(std::count_if(synced.begin(), synced.end(), [](const auto& s) { return !s.first; }), 1)
                << "the copy";
        }
    }
}

// The new file is given the old one's owner and group only where they
// differ: where they match, a chown the file system refuses must not send the
// save into the file itself. Also when the new file has descriptor 0. Where
// they differ and cannot be set, the save goes into the old file.
TEST(SaveKeeps, TheOwnerIsSetOnlyWhereItWouldChange) {
    const struct {
        const char* name;
        bool otherOwner;  // the old file is another user's (needs root)
        bool inputClosed;
        bool refused;     // the chown is refused, as a file system that keeps no owners refuses
        int chowns;
        bool inPlace;
    } cases[] = {
        {"the saver's own file", false, false, true, 0, false},
        {"the saver's own file, on descriptor zero", false, true, true, 0, false},
        {"another owner's file", true, false, false, 1, false},
        {"another owner's file, on descriptor zero", true, true, false, 1, false},
        // The new file is given up, closed, for a save into the old one.
        {"another owner's file whose owner cannot be set", true, false, true, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherOwner && ::geteuid() != 0) continue;  // only root can give a file to another user
        const QString folder = freshFolder("owner-set");
        const QString file = folder + "/scene.vlt";
        ASSERT_EQ(saveAs(kRoot, file, kOldItems), QString());
        if (c.otherOwner) expectOk(::chown(path8(file).constData(), kOwner, kOwnersGroup), "chown");
        struct stat before = {};
        ASSERT_EQ(::stat(path8(file).constData(), &before), 0);

        auto chowns = std::make_shared<int>(0);
        fw::SaveCalls calls = fw::SaveCalls::system();
        calls.chown = [chowns, refuse = c.refused, real = calls.chown](int fd, uid_t owner, gid_t group) {
            ++*chowns;
            if (refuse) {
                errno = EPERM;
                return -1;
            }
            return real(fd, owner, group);
        };
        const qsizetype descriptors = QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System).size();
        const int input = c.inputClosed ? ::dup(STDIN_FILENO) : -1;
        if (c.inputClosed) ::close(STDIN_FILENO);
        QString error;
        bool saved = false;
        {
            TestItemDoc doc;
            doc.fill(kNewItems);
            saved = fw::saveDocumentFile(doc, file, &error, calls);
        }
        if (input >= 0) {
            ::dup2(input, STDIN_FILENO);
            ::close(input);
        }
        EXPECT_TRUE(saved) << error.toStdString();
        EXPECT_EQ(*chowns, c.chowns);
        struct stat after = {};
        ASSERT_EQ(::stat(path8(file).constData(), &after), 0);
        EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace) << "in place, or a new file renamed into place";
        EXPECT_EQ(QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System).size(), descriptors)
            << "a file of the save left open";
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(itemsIn(file), kNewItems);
    }
}

// A new file is left in the group its folder gives it (a folder that hands
// down its group): there is no old file whose group it should take.
TEST(SaveKeeps, ANewFileKeepsTheGroupItsFolderGivesIt) {
    if (::geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
    const QString folder = freshFolder("group-folder");
    expectOk(::chown(path8(folder).constData(), static_cast<uid_t>(-1), kOwnersGroup), "chown");
    expectOk(::chmod(path8(folder).constData(), 02775), "chmod");
    auto chowns = std::make_shared<int>(0);
    fw::SaveCalls calls = fw::SaveCalls::system();
    calls.chown = [chowns, real = calls.chown](int fd, uid_t owner, gid_t group) {
        ++*chowns;
        return real(fd, owner, group);
    };
    const QString file = folder + "/scene.vlt";
    TestItemDoc doc;
    doc.fill(kNewItems);
    QString error;
    EXPECT_TRUE(fw::saveDocumentFile(doc, file, &error, calls)) << error.toStdString();
    EXPECT_EQ(*chowns, 0);
    struct stat made = {};
    ASSERT_EQ(::stat(path8(file).constData(), &made), 0);
    EXPECT_EQ(made.st_gid, kOwnersGroup);
    EXPECT_EQ(itemsIn(file), kNewItems);
}

// A folder that refuses the new file (no permission) still lets the save go
// into the old file; any other reason the new file cannot be made fails the
// save and leaves the old file as it was.
TEST(SaveKeeps, OnlyARefusedPermissionSendsTheSaveIntoTheOldFile) {
    const struct {
        int error;
        bool saved;
    } cases[] = {{EACCES, true}, {EPERM, true}, {ENOSPC, false}, {EROFS, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        const QString folder = freshFolder("temporary-refused");
        const QString file = folder + "/scene.vlt";
        ASSERT_EQ(saveAs(kRoot, file, kOldItems), QString());
        const QByteArray old = readAll(file);
        fw::SaveCalls calls = fw::SaveCalls::system();
        // The new file is refused; the copy of the old bytes aside is made.
        calls.create = [error = c.error, real = calls.create](const char* path, int flags, mode_t mode) {
            if (std::strstr(path, ".old-")) return real(path, flags, mode);
            errno = error;
            return -1;
        };
        TestItemDoc doc;
        doc.fill(kNewItems);
        QString message;
        EXPECT_EQ(fw::saveDocumentFile(doc, file, &message, calls), c.saved) << message.toStdString();
        if (c.saved) {
            EXPECT_EQ(itemsIn(file), kNewItems);
        } else {
            EXPECT_EQ(message, QString("The file \"%1\" could not be saved: %2. The file on disk was left as it was.")
                                   .arg(file, QString::fromLocal8Bit(std::strerror(c.error))));
            EXPECT_EQ(readAll(file), old);
        }
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"scene.vlt"});
    }
}

// A save in place that is cut off (the process killed part way) leaves the
// old contents in the backup copy beside the file, where the README sends
// the user.
TEST(SaveKeeps, ASaveInPlaceCutOffLeavesTheOldBytesBesideTheFile) {
    const QString folder = freshFolder("cut-off");
    const QString file = folder + "/scene.vlt";
    ASSERT_TRUE(saveWithSecondName(file, kOldItems)) << file.toStdString();
    const QByteArray old = readAll(file);

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t saver = ::fork();
    if (saver == 0) {
        fw::SaveCalls calls = fw::SaveCalls::system();
        calls.write = [&, real = calls.write, writes = 0](int fd, const void* data, std::size_t size) mutable {
            if (writes++ == 1) {
                (void)!::write(ready[1], "!", 1);
                for (;;) ::pause();
            }
            return real(fd, data, size);
        };
        TestItemDoc doc;
        doc.fill(kManyItems);
        QString error;
        fw::saveDocumentFile(doc, file, &error, calls);
        _exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    const bool midway = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    EXPECT_TRUE(testsupport::killChild(saver));
    ASSERT_TRUE(midway) << "the save did not reach its second write";

    EXPECT_NE(readAll(file), old) << "the file holds part of the new contents";
    const QStringList copies = QDir(folder).entryList({"scene.vlt.old-*"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readAll(folder + "/" + copies.first()), old);
    // Named as the README says: the file's name, "old-" and six letters or digits.
    EXPECT_TRUE(QRegularExpression("^scene\\.vlt\\.old-[A-Za-z0-9]{6}$").match(copies.first()).hasMatch())
        << copies.first().toStdString();
}

// A new file's name is taken afresh while the one tried exists already (a
// leftover, or another program's file), up to a hundred names; any other
// refusal ends the save at once. Every name is the file's, a dot and six
// letters or digits.
TEST(SaveKeeps, ATakenNameIsTriedAgainUpToAHundredTimes) {
    const QString folder = testsupport::tempDir() + "/taken";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const struct {
        const char* name;
        int refusals;
        int error;
        bool saved;
        int tries;
        const char* reason;
    } cases[] = {
        {"99 names taken", 99, EEXIST, true, 100, ""},
        {"100 names taken", 100, EEXIST, false, 100, "File exists"},
        {"a refusal of another kind", 1, EACCES, false, 1, "Permission denied"},
    };
    const QRegularExpression form("/new\\.vlt\\.[A-Za-z0-9]{6}$");
    QSet<QChar> used;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto names = std::make_shared<QStringList>();
        fw::SaveCalls calls = fw::SaveCalls::system();
        calls.create = [&c, names, real = calls.create](const char* path, int flags, mode_t mode) {
            names->append(QString::fromLocal8Bit(path));
            if (names->size() <= c.refusals) {
                errno = c.error;
                return -1;
            }
            return real(path, flags, mode);
        };
        TestItemDoc doc;
        doc.fill(kOldItems);
        QString error;
        EXPECT_EQ(fw::saveDocumentFile(doc, folder + "/new.vlt", &error, calls), c.saved) << error.toStdString();
        if (!c.saved) {
            // A new file: none was there, and none is left.
            EXPECT_EQ(error, QString("The file \"%1/new.vlt\" could not be saved: %2. No file was made.")
                                 .arg(folder, c.reason));
        }
        EXPECT_EQ(names->size(), c.tries);
        for (const QString& name : *names) {
            EXPECT_TRUE(form.match(name).hasMatch()) << name.toStdString();
            for (const QChar ch : name.right(6)) used.insert(ch);
        }
        EXPECT_EQ(names->size(), QSet<QString>(names->begin(), names->end()).size()) << "a new name each time";
        QFile::remove(folder + "/new.vlt");
    }
    // Drawn from every letter and digit: over 1200 draws, one of the 62 left
    // out by chance is less likely than one in a million.
    EXPECT_EQ(used.size(), 62);
}

// While the new contents are written they are the user's alone, whatever
// the old file's mode, which they get only once whole; a new file is made
// as any new file is.
TEST(SaveKeeps, NewContentsArePrivateUntilWhole) {
    const QString folder = testsupport::tempDir() + "/private";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const mode_t mask = ::umask(022);
    const struct {
        const char* name;
        bool replacing;
        mode_t whileWritten;
        mode_t after;
    } cases[] = {
        {"over a file others may read", true, 0600, 0664},
        {"a new file", false, 0644, 0644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = folder + "/scene.vlt";
        QFile::remove(file);
        if (c.replacing) {
            ASSERT_EQ(saveAs(kRoot, file, kOldItems), QString());
            ASSERT_EQ(::chmod(path8(file).constData(), 0664), 0);
        }
        auto seen = std::make_shared<std::vector<mode_t>>();
        fw::SaveCalls calls = fw::SaveCalls::system();
        calls.write = [seen, real = calls.write](int fd, const void* data, std::size_t size) {
            struct stat st = {};
            ::fstat(fd, &st);
            seen->push_back(st.st_mode & 07777);
            return real(fd, data, size);
        };
        TestItemDoc doc;
        doc.fill(kNewItems);
        QString error;
        ASSERT_TRUE(fw::saveDocumentFile(doc, file, &error, calls)) << error.toStdString();
        ASSERT_FALSE(seen->empty());
        EXPECT_EQ(*std::min_element(seen->begin(), seen->end()), c.whileWritten);
        EXPECT_EQ(*std::max_element(seen->begin(), seen->end()), c.whileWritten);
        EXPECT_EQ(stateOf(file).mode, c.after);
    }
    ::umask(mask);
}

}  // namespace
