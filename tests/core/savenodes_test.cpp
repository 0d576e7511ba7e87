// Saves to a name that holds no regular file: a device or a named pipe is
// written into as it is, as cp writes into one; a folder, a socket or a block
// device is refused with the reason; and what the name held is still there
// afterwards, never replaced by a file. Every node is made by the test in a
// folder of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <functional>
#include <iostream>
#include <optional>

#include "core/documentio.h"
#include "core/safesavefile.h"
#include "faultinjection.h"
#include "specialfiles.h"
#include "testitems.h"
#include "testsupport.h"

namespace {

using testsupport::kindBehind;
using testsupport::kindOf;
using testsupport::entriesOf;
using testsupport::freshFolder;
using testsupport::readAll;

void symlinkTo(const QString& target, const QString& link) {
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

// The bytes a save of `doc` gives in a regular file.
QByteArray bytesOf(TestItemDoc& doc) {
    const QString path = freshFolder("reference") + "/doc.vlt";
    EXPECT_TRUE(doc.OnSaveDocument(path)) << doc.LastError().toStdString();
    return readAll(path);
}

QString cannotSave(const QString& path, const QString& reason) {
    return QString("The file \"%1\" could not be saved: %2. The file on disk was left as it was.").arg(path, reason);
}

// A device node of the test's own, or the reason for a skip.
#define MAKE_NODE_OR_SKIP(path, kind, device)                                         \
    do {                                                                              \
        const QString whyNot = testsupport::makeNode((path), (kind), (device));      \
        if (!whyNot.isEmpty()) GTEST_SKIP() << whyNot.toStdString();                  \
    } while (0)

TEST(SaveIntoNodes, APipeGetsTheWholeSaveAndStaysAPipe) {
    const QString folder = freshFolder("pipe");
    TestItemDoc doc;
    doc.fill(30000);  // more than a pipe holds: the reader takes it as it comes
    const QByteArray want = bytesOf(doc);
    for (const bool throughALink : {false, true}) {
        SCOPED_TRACE(throughALink ? "through a link to the pipe" : "the pipe itself");
        const QString pipe = folder + "/pipe.vlt";
        const QString name = throughALink ? folder + "/link.vlt" : pipe;
        QFile::remove(pipe);
        QFile::remove(name);
        testsupport::PipeReader reader(pipe);
        ASSERT_TRUE(reader.whyNot().isEmpty()) << reader.whyNot().toStdString();
        if (throughALink) symlinkTo("pipe.vlt", name);
        doc.SetModifiedFlag(true);
        EXPECT_TRUE(doc.OnSaveDocument(name)) << doc.LastError().toStdString();
        EXPECT_EQ(reader.finish(), want);
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(kindOf(pipe), S_IFIFO);
        EXPECT_EQ(kindOf(name), throughALink ? S_IFLNK : S_IFIFO);
        EXPECT_EQ(entriesOf(folder), throughALink ? QStringList({"link.vlt", "pipe.vlt"}) : QStringList{"pipe.vlt"});
    }
}

TEST(SaveIntoNodes, ADeviceIsWrittenIntoAndStaysADevice) {
    const QString folder = freshFolder("device");
    MAKE_NODE_OR_SKIP(folder + "/null", S_IFCHR, testsupport::nullDevice());
    MAKE_NODE_OR_SKIP(folder + "/full", S_IFCHR, testsupport::fullDevice());
    symlinkTo("null", folder + "/to-null");
    const struct {
        const char* name;
        QString error;  // empty: saved
    } cases[] = {
        {"null", {}},
        {"to-null", {}},
        // The bytes went to the device, which refused the first of them.
        {"full", cannotSave(folder + "/full", "No space left on device at byte 0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestItemDoc doc;
        doc.fill(1000);
        doc.SetModifiedFlag(true);
        const QString path = folder + "/" + c.name;
        EXPECT_EQ(doc.OnSaveDocument(path), c.error.isEmpty());
        EXPECT_EQ(doc.LastError(), c.error);
        EXPECT_EQ(doc.IsModified(), !c.error.isEmpty());
        EXPECT_EQ(kindOf(folder + "/null"), S_IFCHR);
        EXPECT_EQ(kindOf(folder + "/full"), S_IFCHR);
        EXPECT_EQ(kindOf(folder + "/to-null"), S_IFLNK);
        EXPECT_EQ(entriesOf(folder), QStringList({"full", "null", "to-null"}));
    }
}

TEST(SaveIntoNodes, ADeviceThatMayNotBeWrittenIsRefusedWithTheSystemsReason) {
    const QString folder = freshFolder("device-read-only");
    const QString path = folder + "/null";
    const QString whyNot = testsupport::makeNode(path, S_IFCHR, testsupport::nullDevice(), 0444);
    if (!whyNot.isEmpty()) GTEST_SKIP() << whyNot.toStdString();
    TestItemDoc doc;
    doc.fill(3);
    const testsupport::WithoutPermissionOverride unprivileged;
    EXPECT_FALSE(doc.OnSaveDocument(path));
    EXPECT_EQ(doc.LastError(), cannotSave(path, "Permission denied"));
    EXPECT_EQ(kindOf(path), S_IFCHR);
    EXPECT_EQ(entriesOf(folder), QStringList{"null"});
}

// A socket, a block device or a folder takes no save: the reason, the name
// left as it was, nothing beside it.
TEST(SaveIntoNodes, ASocketABlockDeviceOrAFolderIsRefusedWithTheReason) {
    const QString folder = freshFolder("refused");
    const testsupport::BoundSocket socket(folder + "/socket");
    ASSERT_TRUE(socket.whyNot().isEmpty()) << socket.whyNot().toStdString();
    symlinkTo("socket", folder + "/to-socket");
    ASSERT_TRUE(QDir().mkdir(folder + "/folder"));
    symlinkTo("folder", folder + "/to-folder");
    const bool blockMade = testsupport::makeNode(folder + "/disk", S_IFBLK, testsupport::unusedBlockDevice()).isEmpty();
    const QString socketReason = "it is a socket, not a file (No such device or address)";
    const QString folderReason = "it is a folder, not a file (Is a directory)";
    // The document's save names a folder before it begins.
    const QString documentsFolderReason = "it is a folder, not a file";
    const struct {
        const char* name;
        mode_t kind;
        QString reason;
        QString documentsReason;
    } cases[] = {
        {"socket", S_IFSOCK, socketReason, socketReason},
        {"to-socket", S_IFLNK, socketReason, socketReason},
        {"folder", S_IFDIR, folderReason, documentsFolderReason},
        {"to-folder", S_IFLNK, folderReason, documentsFolderReason},
        {"disk", S_IFBLK, "it is a block device, not a file", "it is a block device, not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + "/" + c.name;
        if (std::string(c.name) == "disk" && !blockMade) {
            std::cout << "skipped: a block device: only root may make one\n";
            continue;
        }
        fw::SafeSaveFile file(path);
        EXPECT_FALSE(file.open());
        EXPECT_EQ(file.errorString(), c.reason);
        EXPECT_FALSE(file.writesDirectly());
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(kindOf(path), c.kind);
        TestItemDoc doc;
        doc.fill(3);
        doc.SetModifiedFlag(true);
        EXPECT_FALSE(doc.OnSaveDocument(path));
        // A folder is no file: the save says that none was made.
        QString documentsError = cannotSave(path, c.documentsReason);
        if (c.kind == S_IFDIR || std::string(c.name) == "to-folder")
            documentsError.replace("The file on disk was left as it was.", "No file was made.");
        EXPECT_EQ(doc.LastError(), documentsError);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(kindOf(path), c.kind);
    }
    QStringList want = {"folder", "socket", "to-folder", "to-socket"};
    if (blockMade) want.prepend("disk");
    EXPECT_EQ(entriesOf(folder), want);
    EXPECT_TRUE(entriesOf(folder + "/folder").isEmpty());
}

// A device or a pipe has nothing to sync, and says so (EINVAL, or EROFS);
// a device may have no sync at all (ENOTSUP). Any other fault of the sync,
// and a fault of the close, fails the save.
TEST(SaveIntoNodes, OnlyTheSyncsADeviceDoesNotSupportAreNoFailure) {
    const QString folder = freshFolder("pipe-sync");
    const auto syncSays = [](int error) {
        fw::SaveCalls calls = fw::SaveCalls::system();
        calls.sync = [error](int) {
            errno = error;
            return -1;
        };
        return calls;
    };
    fw::SaveCalls syncSucceeds = fw::SaveCalls::system();
    syncSucceeds.sync = [](int) {
        errno = EIO;
        return 0;
    };
    fw::SaveCalls closeFails = fw::SaveCalls::system();
    closeFails.close = [real = closeFails.close](int fd) {
        real(fd);
        errno = EIO;
        return -1;
    };
    const struct {
        const char* name;
        fw::SaveCalls calls;
        QString error;  // empty: saved
    } cases[] = {
        {"the system's own", fw::SaveCalls::system(), {}},
        // A success says nothing of errno, which may hold an earlier failure.
        {"a sync that succeeds over an old errno", syncSucceeds, {}},
        {"no sync for a pipe (EINVAL)", syncSays(EINVAL), {}},
        {"no sync for a pipe (EROFS)", syncSays(EROFS), {}},
        {"a device without a sync", syncSays(ENOTSUP), {}},
        {"a sync that fails", syncSays(EIO), "Input/output error"},
        {"a sync that is out of space", syncSays(ENOSPC), "No space left on device"},
        {"a close that fails", closeFails, "Input/output error"},
    };
    TestItemDoc doc;
    doc.fill(100);
    const QByteArray want = bytesOf(doc);
    const QString path = folder + "/pipe.vlt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        testsupport::PipeReader reader(path);
        QString error;
        EXPECT_EQ(fw::saveDocumentFile(doc, path, &error, c.calls), c.error.isEmpty());
        EXPECT_EQ(error, c.error.isEmpty() ? QString() : cannotSave(path, c.error));
        EXPECT_EQ(reader.finish(), want) << "the bytes went before the sync";
        EXPECT_EQ(kindOf(path), S_IFIFO);
        EXPECT_EQ(entriesOf(folder), QStringList{"pipe.vlt"});
    }
}

bool pipeSignalPending() {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

bool pipeSignalHeld() {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return sigismember(&mask, SIGPIPE) == 1;
}

// A reader that goes away part way makes the save fail with the reason, as
// a full disk does: the program goes on (a SIGPIPE would end it), with no
// signal left for it, held or pending, that it did not have before.
TEST(SaveIntoNodes, AReaderThatGoesAwayFailsTheSaveAndTheProgramGoesOn) {
    const QString folder = freshFolder("pipe-gone");
    const QString path = folder + "/pipe.vlt";
    TestItemDoc doc;
    doc.fill(100000);  // 600 kB: far more than a pipe holds before its reader takes any
    for (const bool alreadyPending : {false, true}) {
        SCOPED_TRACE(alreadyPending ? "a SIGPIPE of the program's own pending" : "no SIGPIPE pending");
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        if (alreadyPending) {
            // The program's own write into a pipe with no reader, with the
            // signal held, leaves one pending.
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            int ends[2];
            ASSERT_EQ(::pipe(ends), 0);
            ::close(ends[0]);
            EXPECT_EQ(::write(ends[1], "x", 1), -1);
            ::close(ends[1]);
            ASSERT_TRUE(pipeSignalPending());
        }
        QFile::remove(path);
        testsupport::PipeReader reader(path, 1);
        QString error;
        EXPECT_FALSE(fw::saveDocumentFile(doc, path, &error));
        EXPECT_TRUE(error.startsWith(QString("The file \"%1\" could not be saved: Broken pipe at byte ").arg(path)))
            << error.toStdString();
        EXPECT_EQ(reader.finish().size(), 1);
        EXPECT_EQ(kindOf(path), S_IFIFO);
        EXPECT_EQ(pipeSignalHeld(), alreadyPending);
        // The program's own signal is still there for it to take.
        EXPECT_EQ(pipeSignalPending(), alreadyPending);
        if (alreadyPending) {
            const timespec now = {};
            sigtimedwait(&pipe, nullptr, &now);
            pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
        }
    }
}

// Between the look at what the name holds and the open, a regular file took
// the pipe's place: written over without being cut, it would keep the end of
// its old bytes, so the save stops and leaves it.
// How many of this process's descriptors lead to `path`.
int descriptorsOf(const QString& path) {
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    const QDir descriptors("/proc/self/fd");
    for (const QFileInfo& fd : descriptors.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        count += fd.symLinkTarget() == target;
    return count;
}

TEST(SaveIntoNodes, APipeThatBecameAFileAsItWasOpenedIsLeftAsItIs) {
    const QString folder = freshFolder("pipe-swapped");
    const QString path = folder + "/pipe.vlt";
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const QByteArray old(10000, 'o');
    fw::SaveCalls swapped = fw::SaveCalls::system();
    swapped.openNode = [&, real = swapped.openNode](const char* name, int flags) {
        QFile::remove(path);
        testsupport::writeTempFile("swapped", old);
        QFile::rename(testsupport::tempDir() + "/swapped", path);
        return real(name, flags);
    };
    TestItemDoc doc;
    doc.fill(3);
    QString error;
    EXPECT_FALSE(fw::saveDocumentFile(doc, path, &error, swapped));
    EXPECT_EQ(error, cannotSave(path, "it changed into something else as it was opened"));
    // (Read only once it is a file: a pipe would hold the read.)
    ASSERT_EQ(kindOf(path), S_IFREG);
    EXPECT_EQ(readAll(path), old);
    EXPECT_EQ(entriesOf(folder), QStringList{"pipe.vlt"});

    // The file it found is let go at once, not held until the save goes.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    fw::SafeSaveFile file(path, swapped);
    EXPECT_FALSE(file.open());
    EXPECT_EQ(file.errorString(), "it changed into something else as it was opened");
    EXPECT_EQ(descriptorsOf(path), 0);
}

// With standard input closed, a pipe opened for a save takes descriptor 0,
// which is a descriptor like any other; with it open, a save into a pipe
// leaves it as it was.
TEST(SaveIntoNodes, APipeOnDescriptorZeroAndStandardInputLeftAlone) {
    const QString folder = freshFolder("pipe-fd-zero");
    const QString path = folder + "/pipe.vlt";
    const QByteArray bytes("the new contents");
    // Standard input is something here, whatever the test was started with.
    const QString inputFile = testsupport::writeTempFile("pipe-fd-zero-input", "input");
    if (::fcntl(STDIN_FILENO, F_GETFD) == -1) ::open(QFile::encodeName(inputFile).constData(), O_RDONLY);
    ASSERT_NE(::fcntl(STDIN_FILENO, F_GETFD), -1);
    for (const bool inputClosed : {true, false}) {
        SCOPED_TRACE(inputClosed ? "standard input closed" : "standard input open");
        QFile::remove(path);
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // A reader that is there at once, so that the save's open does not wait.
        const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        const int input = ::dup(STDIN_FILENO);
        if (inputClosed) ::close(STDIN_FILENO);
        struct stat before = {};
        const bool inputThere = ::fstat(STDIN_FILENO, &before) == 0;
        bool opened = false, committed = false;
        int toThePipe = 0;
        {
            fw::SafeSaveFile file(path);
            opened = file.open();
            toThePipe = descriptorsOf(path);
            committed = opened && file.write(bytes) == bytes.size() && file.commit();
        }
        struct stat after = {};
        const bool inputStill = ::fstat(STDIN_FILENO, &after) == 0;
        if (input >= 0) {
            ::dup2(input, STDIN_FILENO);
            ::close(input);
        }
        EXPECT_TRUE(opened);
        EXPECT_TRUE(committed);
        EXPECT_EQ(toThePipe, 2) << "the reader's end and the save's";
        char got[64] = {};
        EXPECT_EQ(::read(reader, got, sizeof got), bytes.size());
        EXPECT_EQ(QByteArray(got), bytes);
        ::close(reader);
        EXPECT_EQ(kindOf(path), S_IFIFO);
        if (!inputClosed) {
            ASSERT_TRUE(inputThere);
            EXPECT_TRUE(inputStill) << "standard input was closed by the save";
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_dev, before.st_dev);
        }
    }
}

// A node made under the name while a new file was being written stays: the
// new file is not renamed over it.
TEST(SaveIntoNodes, ANodeMadeWhileTheSaveWasWrittenIsNotReplaced) {
    const QString folder = freshFolder("made-since");
    std::optional<testsupport::BoundSocket> socket;
    const struct {
        const char* name;
        mode_t kind;
        std::function<QString(const QString&)> make;  // why not, for a skip
        const char* what;
    } cases[] = {
        {"a pipe", S_IFIFO,
         [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0 ? QString() : "mkfifo"; },
         "a named pipe"},
        {"a folder", S_IFDIR, [](const QString& p) { return QDir().mkdir(p) ? QString() : "mkdir"; }, "a folder"},
        {"a socket", S_IFSOCK,
         [&](const QString& p) {
             socket.emplace(p);
             return socket->whyNot();
         },
         "a socket"},
        {"a device", S_IFCHR,
         [](const QString& p) { return testsupport::makeNode(p, S_IFCHR, testsupport::nullDevice()); }, "a device"},
        {"a block device", S_IFBLK,
         [](const QString& p) { return testsupport::makeNode(p, S_IFBLK, testsupport::unusedBlockDevice()); },
         "a block device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + "/" + c.name;
        fw::SafeSaveFile file(path);
        ASSERT_TRUE(file.open()) << file.errorString().toStdString();
        EXPECT_FALSE(file.writesDirectly());
        EXPECT_EQ(file.write("new", 3), 3);
        if (const QString whyNot = c.make(path); !whyNot.isEmpty()) {
            std::cout << "skipped: " << c.name << ": " << whyNot.toStdString() << "\n";
            continue;
        }
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(file.errorString(),
                  QString("it has become %1 since the save began, which the save would have replaced").arg(c.what));
        EXPECT_EQ(kindOf(path), c.kind);
        EXPECT_FALSE(QFileInfo(path).isFile());
    }
    for (const QString& name : entriesOf(folder))
        EXPECT_NE(kindBehind(folder + "/" + name), S_IFREG) << name.toStdString() << " was left behind";
}

// Whether a save writes directly is known after each open, from what the
// name holds then: one save object opened on a pipe, and again once the pipe
// has gone, writes a new file the second time.
TEST(SaveIntoNodes, ASaveSaysWhetherItWritesDirectlyAtEachOpen) {
    const QString folder = freshFolder("directly");
    const QString path = folder + "/out";
    fw::SafeSaveFile file(path);
    {
        testsupport::PipeReader reader(path);
        ASSERT_TRUE(file.open());
        EXPECT_TRUE(file.writesDirectly());
        EXPECT_FALSE(file.inPlace());
        EXPECT_EQ(file.write("pipe", 4), 4);
        EXPECT_TRUE(file.commit());
        EXPECT_EQ(reader.finish(), "pipe");
    }
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(file.open());
    EXPECT_FALSE(file.writesDirectly());
    EXPECT_EQ(file.write("abc", 3), 3);
    EXPECT_TRUE(file.commit());
    EXPECT_EQ(readAll(path), "abc");
    EXPECT_EQ(kindOf(path), S_IFREG);
}

}  // namespace
