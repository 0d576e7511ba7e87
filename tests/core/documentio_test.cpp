// Reading and writing document files: clear messages for files that cannot be
// read, and saves that replace the old file only once the new one is whole.
#include "core/documentio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>

#include "faultinjection.h"
#include "testitems.h"
#include "testsupport.h"

namespace {

using testsupport::freshFolder;
using testsupport::readAll;

TEST(LoadDocumentFile, FilesThatCannotBeReadGetAClearMessageAndLeaveTheDocumentEmpty) {
    const QString folder = freshFolder("unreadable");
    const QString unreadable = folder + "/locked.vlt";
    QFile::copy(testsupport::writeTempFile("seed.vlt", QByteArray::fromHex("0000")), unreadable);
    QFile::setPermissions(unreadable, QFileDevice::WriteOwner);
    // Root's override would read it anyway: the refusal must be the file's own.
    const testsupport::WithoutPermissionOverride unprivileged;

    const struct {
        const char* name;
        QString path;
        const char* reason;
    } cases[] = {
        {"missing", folder + "/nothing-here.vlt", "it does not exist"},
        {"folder", folder, "it is a folder, not a file"},
        {"unreadable", unreadable, "Permission denied"},
        {"cut short", testsupport::writeTempFile("short.vlt", QByteArray::fromHex("0300FFFF0400")),
         "unexpected end of file at byte 6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestItemDoc doc;
        doc.fill(2);
        EXPECT_FALSE(doc.OnOpenDocument(c.path));
        EXPECT_TRUE(doc.items.IsEmpty());
        const QString expected = QString("The file \"%1\" could not be opened: ").arg(c.path);
        EXPECT_TRUE(doc.LastError().startsWith(expected)) << doc.LastError().toStdString();
        EXPECT_TRUE(doc.LastError().contains(c.reason)) << doc.LastError().toStdString();
    }
}

TEST(SaveDocumentFile, WritesTheWholeDocumentAndReplacesTheOldFile) {
    const QString folder = freshFolder("save");
    const QString path = folder + "/items.vlt";
    TestItemDoc doc;
    doc.fill(3);
    ASSERT_TRUE(doc.OnSaveDocument(path)) << doc.LastError().toStdString();
    doc.fill(100000);
    ASSERT_TRUE(doc.OnSaveDocument(path)) << doc.LastError().toStdString();

    TestItemDoc loaded;
    ASSERT_TRUE(loaded.OnOpenDocument(path)) << loaded.LastError().toStdString();
    ASSERT_EQ(loaded.items.GetCount(), 100000u);
    EXPECT_EQ(loaded.items.GetTail()->value, 99999);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"items.vlt"});
}

TEST(SaveDocumentFile, RefusesAMissingFolderAndAFolderInThePlaceOfTheFile) {
    const QString folder = freshFolder("save-places");
    const struct {
        const char* name;
        QString path;
        QString reason;
    } cases[] = {
        {"missing folder", folder + "/gone/scene.vlt", QString("the folder \"%1/gone\" does not exist").arg(folder)},
        {"folder", folder, "it is a folder, not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestItemDoc doc;
        doc.fill(2);
        EXPECT_FALSE(doc.OnSaveDocument(c.path));
        // There was no file of that name, and none is made.
        EXPECT_EQ(doc.LastError().toStdString(),
                  QString("The file \"%1\" could not be saved: %2. No file was made.").arg(c.path, c.reason).toStdString());
    }
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

// What a save over an old file left behind.
struct SaveOutcome {
    bool saved = false;
    QString error;
    QStringList files;  // the folder's entries afterwards
    bool oldKept = false;
    bool modified = false;
};

constexpr int kOldItems = 5;
constexpr int kNewItems = 300000;  // 1.8 MB: several chunks of the archive
constexpr qint64 kChunk = static_cast<qint64>(fw::Archive::kBufferSize);

using Save = std::function<bool(TestItemDoc& doc, const QString& path, QString* error)>;

// Saves a large, modified document over a small old file at folder/scene.vlt
// through `save`, calling `before` just before it.
SaveOutcome saveOver(const QString& folder, const Save& save, const std::function<void()>& before = {}) {
    const QString path = folder + "/scene.vlt";
    TestItemDoc doc;
    doc.fill(kOldItems);
    SaveOutcome outcome;
    if (!doc.OnSaveDocument(path)) {
        outcome.error = "the old file could not be written: " + doc.LastError();
        return outcome;
    }
    const QByteArray old = readAll(path);
    doc.fill(kNewItems);
    doc.SetModifiedFlag(true);
    if (before) before();
    outcome.saved = save(doc, path, &outcome.error);
    outcome.files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    outcome.oldKept = readAll(path) == old;
    outcome.modified = doc.IsModified();
    return outcome;
}

qsizetype openDescriptors() { return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System).size(); }

bool throughTheDocument(TestItemDoc& doc, const QString& path, QString* error) {
    const bool saved = doc.OnSaveDocument(path);
    *error = doc.LastError();
    return saved;
}

Save through(const fw::SaveCalls& calls) {
    return [calls](TestItemDoc& doc, const QString& path, QString* error) {
        return fw::saveDocumentFile(doc, path, error, calls);
    };
}

// The save failed and said why in the system's words; the old file is there
// byte for byte, with nothing beside it, and the document keeps its changes.
// `others` are more names in the folder, which must have been left too.
void expectRefused(const SaveOutcome& outcome, const QString& path, const QString& reason,
                   const QStringList& others = {}) {
    EXPECT_FALSE(outcome.saved);
    EXPECT_TRUE(outcome.error.startsWith(QString("The file \"%1\" could not be saved: %2").arg(path, reason)))
        << outcome.error.toStdString();
    EXPECT_TRUE(outcome.error.endsWith(". The file on disk was left as it was.")) << outcome.error.toStdString();
    EXPECT_FALSE(outcome.error.contains("Unknown error")) << outcome.error.toStdString();
    EXPECT_TRUE(outcome.oldKept);
    EXPECT_EQ(outcome.files, QStringList{"scene.vlt"} + others);
    EXPECT_TRUE(outcome.modified);
}

// Makes the save go into the file itself: a second name for it.
void secondName(const QString& folder) {
    ASSERT_EQ(::link(QFile::encodeName(folder + "/scene.vlt").constData(),
                     QFile::encodeName(folder + "/second.vlt").constData()),
              0);
}

// The system's calls, but the file lies on a device that takes `capacity`
// bytes more and then refuses every write with `error`, as a disk that fills
// up does: the write that reaches the end is cut short there.
fw::SaveCalls deviceHolding(qint64 capacity, int error) {
    fw::SaveCalls calls = fw::SaveCalls::system();
    auto left = std::make_shared<qint64>(capacity);
    calls.write = [left, error, real = calls.write](int fd, const void* data, std::size_t size) -> ssize_t {
        if (*left == 0) {
            errno = error;
            return -1;
        }
        const ssize_t n = real(fd, data, static_cast<std::size_t>(std::min<qint64>(*left, qint64(size))));
        if (n > 0) *left -= n;
        return n;
    };
    return calls;
}

// The system's calls with `step` set to fail with `error` after doing its
// real work (a close that fails has closed the file all the same).
template <class Member>
fw::SaveCalls failing(Member step, int error) {
    fw::SaveCalls calls = fw::SaveCalls::system();
    calls.*step = [error, real = calls.*step](auto... args) {
        real(args...);
        errno = error;
        return -1;
    };
    return calls;
}

// A save that fails at any system call leaves the old file byte for byte,
// leaves no temporary file behind, and says why in the system's words, with
// the byte where writing stopped.
TEST(SaveDocumentFile, AFailingSystemCallKeepsTheOldFileAndSaysWhy) {
    fw::SaveCalls takesNothing = fw::SaveCalls::system();
    // errno means nothing unless a call fails: here it is left as an
    // interrupted call would leave it, and must not make the writer try again.
    takesNothing.write = [](int, const void*, std::size_t) -> ssize_t {
        errno = EINTR;
        return 0;
    };
    fw::SaveCalls renameRefused = fw::SaveCalls::system();
    renameRefused.rename = [](const char*, const char*) {
        errno = EBUSY;
        return -1;
    };
    // Each through a new file renamed into place, and into the file itself,
    // whose old bytes come back from the backup copy (a save in place renames nothing).
    for (const bool inPlace : {false, true}) {
        // Made afresh: a device's capacity is used up by a save.
        const struct {
            const char* name;
            fw::SaveCalls calls;
            QString reason;
        } cases[] = {
            {"full after one byte", deviceHolding(1, ENOSPC), "No space left on device at byte 1."},
            {"full part way through the first chunk", deviceHolding(1000, ENOSPC), "No space left on device at byte 1000."},
            {"full part way through the third chunk", deviceHolding(2 * kChunk + 5000, ENOSPC),
             QString("No space left on device at byte %1.").arg(2 * kChunk + 5000)},
            {"full exactly at the end of a chunk", deviceHolding(kChunk, ENOSPC),
             QString("No space left on device at byte %1.").arg(kChunk)},
            {"too large from the first byte", deviceHolding(0, EFBIG), "File too large at byte 0."},
            {"a device that takes nothing and says nothing", takesNothing, "the device took no more bytes at byte 0."},
            {"the sync fails", failing(&fw::SaveCalls::sync, EIO), "Input/output error."},
            {"the close fails", failing(&fw::SaveCalls::close, EDQUOT), "Disk quota exceeded."},
            {"the rename fails", renameRefused, "Device or resource busy."},
        };
        for (const auto& c : cases) {
            if (inPlace && std::string(c.name) == "the rename fails") continue;
            SCOPED_TRACE(std::string(c.name) + (inPlace ? ", in place" : ", renamed"));
            const QString folder = freshFolder("save-faults");
            const qsizetype descriptors = openDescriptors();
            const SaveOutcome outcome = saveOver(folder, through(c.calls), [&] {
                if (inPlace) secondName(folder);
            });
            if (inPlace) {
                expectRefused(outcome, folder + "/scene.vlt", c.reason, {"second.vlt"});
                EXPECT_EQ(readAll(folder + "/second.vlt"), readAll(folder + "/scene.vlt"));
                EXPECT_EQ(QFileInfo(folder + "/scene.vlt").size(), QFileInfo(folder + "/second.vlt").size());
            } else {
                expectRefused(outcome, folder + "/scene.vlt", c.reason);
            }
            EXPECT_EQ(openDescriptors(), descriptors) << "a failed save left its file open";
        }
    }
}

// With descriptor 0 free (a program started with standard input closed),
// the temporary file gets it: a failed save must close it all the same.
TEST(SaveDocumentFile, AFailedSaveClosesItsFileEvenOnDescriptorZero) {
    const int input = ::dup(STDIN_FILENO);
    ASSERT_GE(input, 0);
    ::close(STDIN_FILENO);
    const QString folder = freshFolder("save-fd-zero");
    const SaveOutcome outcome = saveOver(folder, through(deviceHolding(1000, ENOSPC)));
    const bool zeroFree = ::fcntl(STDIN_FILENO, F_GETFD) == -1;
    ::dup2(input, STDIN_FILENO);
    ::close(input);
    expectRefused(outcome, folder + "/scene.vlt", "No space left on device at byte 1000.");
    EXPECT_TRUE(zeroFree) << "the failed save left descriptor 0 open";
}

// A device may take part of a write (down to a single byte) and then the
// rest: the file must come out whole all the same, byte for byte what a plain
// save writes.
TEST(SaveDocumentFile, WritesCutShortOrInterruptedAreCarriedOnToTheEnd) {
    static constexpr std::size_t kMostAtOnce = 4097;
    fw::SaveCalls calls = fw::SaveCalls::system();
    auto callsMade = std::make_shared<int>(0);
    calls.write = [callsMade, real = calls.write](int fd, const void* data, std::size_t size) -> ssize_t {
        ++*callsMade;
        if (*callsMade % 3 == 0) {
            errno = EINTR;
            return -1;
        }
        return real(fd, data, std::min(size, *callsMade % 3 == 1 ? std::size_t{1} : kMostAtOnce));
    };
    const QString folder = freshFolder("save-short");
    TestItemDoc doc;
    doc.fill(kNewItems);
    QString error;
    ASSERT_TRUE(doc.OnSaveDocument(folder + "/plain.vlt")) << doc.LastError().toStdString();
    ASSERT_TRUE(fw::saveDocumentFile(doc, folder + "/short.vlt", &error, calls)) << error.toStdString();
    EXPECT_GT(*callsMade, 100);
    EXPECT_EQ(readAll(folder + "/short.vlt"), readAll(folder + "/plain.vlt"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"plain.vlt", "short.vlt"}));
}

// The same through a real file system: a file-size limit (the kernel cuts the
// write that crosses it short, then refuses), a folder or a file made
// read-only, with root's override dropped so that the refusal is real.
TEST(SaveDocumentFile, RealFileSystemFaultsKeepTheOldFileAndSayWhy) {
    constexpr std::size_t kLimit = 65536;
    const struct {
        const char* name;
        std::function<void(const QString& folder)> before;  // after the old file is written
        std::function<void(const QString& folder)> undo;
        bool dropOverride;
        bool limitSize;
        QString reason;
    } cases[] = {
        {"a file-size limit", nullptr, nullptr, false, true, QString("File too large at byte %1.").arg(kLimit)},
        // The save goes into the file itself, which the limit cuts short:
        // the old bytes come back from the copy in the temporary folder.
        {"a read-only folder and a file-size limit",
         [](const QString& f) { QFile::setPermissions(f, QFile::ReadOwner | QFile::ExeOwner); },
         [](const QString& f) { QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); },
         true, true, QString("File too large at byte %1.").arg(kLimit)},
        {"a read-only folder and file", [](const QString& f) {
             QFile::setPermissions(f + "/scene.vlt", QFile::ReadOwner);
             QFile::setPermissions(f, QFile::ReadOwner | QFile::ExeOwner);
         },
         [](const QString& f) { QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); },
         true, false, "Permission denied."},
        {"a read-only file", [](const QString& f) { QFile::setPermissions(f + "/scene.vlt", QFile::ReadOwner); },
         nullptr, true, false, "Permission denied."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = freshFolder("save-real");
        const SaveOutcome outcome = saveOver(
            folder,
            [&](TestItemDoc& doc, const QString& path, QString* error) {
                std::optional<testsupport::WithoutPermissionOverride> unprivileged;
                std::optional<testsupport::FileSizeLimit> limit;
                if (c.dropOverride) unprivileged.emplace();
                if (c.limitSize) limit.emplace(kLimit);
                return throughTheDocument(doc, path, error);
            },
            [&] {
                if (c.before) c.before(folder);
            });
        if (c.undo) c.undo(folder);
        expectRefused(outcome, folder + "/scene.vlt", c.reason);
    }
}

// A disk that fills part way: a small tmpfs of the test's own.
TEST(SaveDocumentFile, AFullFileSystemKeepsTheOldFileAndSaysWhy) {
    constexpr std::size_t kFileSystemSize = 256 * 1024;
    const testsupport::SmallFileSystem small(kFileSystemSize);
    if (!small.whyNot().isEmpty()) GTEST_SKIP() << small.whyNot().toStdString();
    expectRefused(saveOver(small.path(), throughTheDocument), small.path() + "/scene.vlt",
                  "No space left on device at byte ");
}

// A save replaces the file, not what leads to it: the old file's permissions
// stay, a new file gets those any new file gets, and a save through a
// symbolic link replaces the link's target and keeps the link.
TEST(SaveDocumentFile, KeepsPermissionsAndSavesThroughALinkIntoItsTarget) {
    const QString folder = freshFolder("save-keeps");
    TestItemDoc doc;
    doc.fill(3);
    const QString kept = folder + "/kept.vlt";
    ASSERT_TRUE(doc.OnSaveDocument(kept));
    const auto ownerReadWriteGroupRead = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(kept, ownerReadWriteGroupRead));
    doc.fill(4);
    ASSERT_TRUE(doc.OnSaveDocument(kept)) << doc.LastError().toStdString();
    EXPECT_EQ(QFile::permissions(kept) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              ownerReadWriteGroupRead);

    const mode_t mask = ::umask(0);
    ::umask(mask);
    const QString fresh = folder + "/fresh.vlt";
    ASSERT_TRUE(doc.OnSaveDocument(fresh));
    struct stat made = {};
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0666 & ~mask);

    const QString link = folder + "/link.vlt";
    ASSERT_TRUE(QFile::link(kept, link));
    doc.fill(5);
    ASSERT_TRUE(doc.OnSaveDocument(link)) << doc.LastError().toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    TestItemDoc loaded;
    ASSERT_TRUE(loaded.OnOpenDocument(kept));
    EXPECT_EQ(loaded.items.GetCount(), 5u);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"fresh.vlt", "kept.vlt", "link.vlt"}));

    // Links that go round in a loop lead to no file: the save replaces the
    // link it was given, and the other link stays.
    ASSERT_TRUE(QFile::link(folder + "/loop-b.vlt", folder + "/loop-a.vlt"));
    ASSERT_TRUE(QFile::link(folder + "/loop-a.vlt", folder + "/loop-b.vlt"));
    ASSERT_TRUE(doc.OnSaveDocument(folder + "/loop-a.vlt")) << doc.LastError().toStdString();
    EXPECT_FALSE(QFileInfo(folder + "/loop-a.vlt").isSymLink());
    EXPECT_TRUE(QFileInfo(folder + "/loop-b.vlt").isSymLink());
    ASSERT_TRUE(loaded.OnOpenDocument(folder + "/loop-b.vlt")) << loaded.LastError().toStdString();
    EXPECT_EQ(loaded.items.GetCount(), 5u);

    // A link that leads into such a loop: the save replaces the link the
    // user named, never one inside the loop.
    ASSERT_TRUE(QFile::link(folder + "/loop-a.vlt", folder + "/lead.vlt"));
    ASSERT_TRUE(QFile::remove(folder + "/loop-a.vlt"));
    ASSERT_TRUE(QFile::link(folder + "/loop-b.vlt", folder + "/loop-a.vlt"));
    doc.fill(6);
    ASSERT_TRUE(doc.OnSaveDocument(folder + "/lead.vlt")) << doc.LastError().toStdString();
    EXPECT_FALSE(QFileInfo(folder + "/lead.vlt").isSymLink());
    EXPECT_TRUE(QFileInfo(folder + "/loop-a.vlt").isSymLink());
    EXPECT_TRUE(QFileInfo(folder + "/loop-b.vlt").isSymLink());
    ASSERT_TRUE(loaded.OnOpenDocument(folder + "/lead.vlt")) << loaded.LastError().toStdString();
    EXPECT_EQ(loaded.items.GetCount(), 6u);
}

// The save file on its own: once a write has stopped part way, nothing more
// goes out and the commit is refused, whoever wrote to it and went on.
TEST(SafeSaveFile, AWriteThatStopsPartWayFailsTheCommit) {
    const QString folder = freshFolder("save-file");
    const QString path = folder + "/out.vlt";
    fw::SafeSaveFile file(path, deviceHolding(10, ENOSPC));
    ASSERT_TRUE(file.open()) << file.errorString().toStdString();
    const QByteArray bytes(100, 'x');
    EXPECT_EQ(file.write(bytes), 10);
    EXPECT_EQ(file.errorString(), "No space left on device");
    EXPECT_EQ(file.write(bytes.left(5)), -1);
    EXPECT_FALSE(file.commit());
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.errorString(), "No space left on device");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A device that fails once and would then take more (a passing fault): the
// file has a hole in it now, so no later write may reach the device, and the
// commit is refused.
TEST(SafeSaveFile, NothingMoreIsWrittenAfterAFailedWrite) {
    const struct {
        const char* name;
        ssize_t firstResult;
        int firstError;
        const char* reason;
    } cases[] = {
        {"an error", -1, EIO, "Input/output error"},
        {"nothing taken, no error", 0, 0, "the device took no more bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = freshFolder("save-file-once");
        fw::SaveCalls calls = fw::SaveCalls::system();
        auto writes = std::make_shared<int>(0);
        calls.write = [&c, writes, real = calls.write](int fd, const void* data, std::size_t size) -> ssize_t {
            if (++*writes == 1) {
                errno = c.firstError;
                return c.firstResult;
            }
            return real(fd, data, size);
        };
        fw::SafeSaveFile file(folder + "/out.vlt", calls);
        ASSERT_TRUE(file.open()) << file.errorString().toStdString();
        EXPECT_EQ(file.write("abc", 3), -1);
        EXPECT_EQ(file.write("def", 3), -1);
        EXPECT_EQ(*writes, 1);
        EXPECT_EQ(file.errorString(), c.reason);
        EXPECT_FALSE(file.commit());
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

// The commit itself ends the file: closed, and after a failed step the
// temporary file is gone at once, not only when the object goes.
TEST(SafeSaveFile, ACommitClosesTheFileAndAFailedOneRemovesItAtOnce) {
    const QString folder = freshFolder("save-file-commit");
    fw::SaveCalls refused = fw::SaveCalls::system();
    refused.rename = [](const char*, const char*) {
        errno = EXDEV;
        return -1;
    };
    // Another program takes the temporary name the moment it is free: its
    // file is not the save's to remove.
    fw::SaveCalls nameTaken = fw::SaveCalls::system();
    nameTaken.rename = [real = nameTaken.rename](const char* from, const char* to) {
        const int result = real(from, to);
        QFile theirs(QString::fromLocal8Bit(from));
        if (theirs.open(QIODevice::WriteOnly)) theirs.write("theirs");
        return result;
    };
    const struct {
        const char* name;
        fw::SaveCalls calls;
        bool committed;
        QStringList files;
    } cases[] = {
        {"committed", fw::SaveCalls::system(), true, {"out.vlt"}},
        {"rename refused", refused, false, {}},
        {"the temporary name taken at once by another program", nameTaken, true, {"out.vlt", "out.vlt.*"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(folder + "/" + name);
        fw::SafeSaveFile file(folder + "/out.vlt", c.calls);
        ASSERT_TRUE(file.open());
        ASSERT_EQ(file.write("abc", 3), 3);
        EXPECT_EQ(file.commit(), c.committed);
        EXPECT_FALSE(file.isOpen());
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        ASSERT_EQ(files.size(), c.files.size()) << files.join(' ').toStdString();
        for (qsizetype i = 0; i < files.size(); ++i)
            EXPECT_TRUE(QDir::match(c.files[i], files[i])) << files[i].toStdString();
        if (files.size() > 1) {
            EXPECT_EQ(readAll(folder + "/" + files[1]), QByteArray("theirs"));
        }
    }

    // A failed commit removed its temporary file: one another program makes
    // under that name afterwards is not the save's to remove either.
    auto tried = std::make_shared<QString>();
    fw::SaveCalls refusedAndSaid = refused;
    refusedAndSaid.rename = [tried, real = refused.rename](const char* from, const char* to) {
        *tried = QString::fromLocal8Bit(from);
        return real(from, to);
    };
    {
        fw::SafeSaveFile file(folder + "/late.vlt", refusedAndSaid);
        ASSERT_TRUE(file.open());
        ASSERT_EQ(file.write("abc", 3), 3);
        EXPECT_FALSE(file.commit());
        QFile theirs(*tried);
        ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
        theirs.write("theirs");
    }
    EXPECT_EQ(readAll(*tried), QByteArray("theirs"));
}

// A document too large for the memory left: the open and the save fail with
// a plain reason, and a failed save keeps the old file.
TEST(DocumentFiles, RunningOutOfMemoryIsReportedPlainly) {
    struct TooLarge : TestItemDoc {
        void Serialize(fw::Archive&) override { throw std::bad_alloc(); }
    };
    const QString folder = freshFolder("out-of-memory");
    const QString path = folder + "/scene.vlt";
    TestItemDoc old;
    old.fill(kOldItems);
    ASSERT_TRUE(old.OnSaveDocument(path));
    const QByteArray before = readAll(path);

    TooLarge doc;
    EXPECT_FALSE(doc.OnSaveDocument(path));
    EXPECT_EQ(doc.LastError(), QString("The file \"%1\" could not be saved: there is not enough memory to hold it. "
                                       "The file on disk was left as it was.")
                                   .arg(path));
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"scene.vlt"});

    EXPECT_FALSE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.LastError(),
              QString("The file \"%1\" could not be opened: there is not enough memory to hold it.").arg(path));
}

// A kind of file that has a name but does not say which failures mean
// another kind of file: every failure to read is a damaged file of it.
class NamedKindDoc : public TestItemDoc {
public:
    QString FileKindName() const override { return "Test file"; }
};

TEST(DocumentFiles, AKindThatKnowsNoOtherKindReportsEveryFailureAsADamagedFile) {
    TestItemDoc saved;
    saved.fill(3);
    const QString whole = testsupport::tempDir() + "/named-kind.vlt";
    ASSERT_TRUE(saved.OnSaveDocument(whole));
    const QByteArray bytes = testsupport::readAll(whole);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"cut short", bytes.left(bytes.size() - 2)},
        {"not of this program", QByteArray("[Desktop Entry]\nName=Other\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = testsupport::writeTempFile("named-kind-damaged.vlt", c.bytes);
        NamedKindDoc doc;
        QString error;
        EXPECT_FALSE(fw::loadDocumentFile(doc, doc, path, &error));
        EXPECT_TRUE(error.startsWith(QString("The file \"%1\" could not be opened: ").arg(path)))
            << error.toStdString();
        EXPECT_FALSE(error.contains("is not a Test file")) << error.toStdString();
    }
}

}  // namespace
