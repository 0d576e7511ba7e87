// Reading and writing document files: clear messages for files that cannot be
// read, and saves that replace the old file only once the new one is whole.
#include "core/documentio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "testitems.h"
#include "testsupport.h"

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A folder of the test's own, so that stray temporary files are seen.
QString freshFolder(const QString& name) {
    const QString path = testsupport::tempDir() + "/" + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

TEST(LoadDocumentFile, FilesThatCannotBeReadGetAClearMessageAndLeaveTheDocumentEmpty) {
    const QString folder = freshFolder("unreadable");
    const QString unreadable = folder + "/locked.vlt";
    QFile::copy(testsupport::writeTempFile("seed.vlt", QByteArray::fromHex("0000")), unreadable);
    QFile::setPermissions(unreadable, QFileDevice::WriteOwner);
    const bool canTestPermissions = geteuid() != 0;  // permissions do not stop root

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
        if (QString(c.name) == "unreadable" && !canTestPermissions) continue;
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
        EXPECT_EQ(doc.LastError(),
                  QString("The file \"%1\" could not be saved: %2. The file on disk was left as it was.")
                      .arg(c.path, c.reason));
    }
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

// A save that fails at any step leaves the old file byte for byte, leaves no
// temporary file behind, and says why.
TEST(SaveDocumentFile, FailingAtAnyStepKeepsTheOldFileAndReportsWhy) {
    const struct {
        const char* name;
        fw::SaveStep step;
        std::size_t chunk;  // for Write: which chunk fails, from 0
    } cases[] = {
        {"open", fw::SaveStep::Open, 0},
        {"first chunk", fw::SaveStep::Write, 0},
        {"third chunk", fw::SaveStep::Write, 2},
        {"commit", fw::SaveStep::Commit, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = freshFolder("save-faults");
        const QString path = folder + "/scene.vlt";
        TestItemDoc doc;
        doc.fill(5);
        ASSERT_TRUE(doc.OnSaveDocument(path));
        const QByteArray before = readAll(path);

        doc.fill(300000);  // 1.8 MB: several chunks
        std::vector<qint64> chunkOffsets;
        const fw::SaveFaultHook faults = [&](fw::SaveStep step, qint64 offset) -> QString {
            if (step == fw::SaveStep::Write) chunkOffsets.push_back(offset);
            const bool failHere = step == c.step && (step != fw::SaveStep::Write || chunkOffsets.size() == c.chunk + 1);
            return failHere ? QStringLiteral("No space left on device") : QString();
        };
        QString error;
        EXPECT_FALSE(fw::saveDocumentFile(doc, path, &error, faults));
        EXPECT_TRUE(error.startsWith(QString("The file \"%1\" could not be saved: No space left on device").arg(path)))
            << error.toStdString();
        EXPECT_TRUE(error.endsWith("The file on disk was left as it was.")) << error.toStdString();
        EXPECT_EQ(readAll(path), before);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"scene.vlt"});
        if (c.step == fw::SaveStep::Write) {
            // The chunks before the failing one really went out, and the
            // message names the byte the failing one started at.
            ASSERT_EQ(chunkOffsets.size(), c.chunk + 1);
            EXPECT_EQ(chunkOffsets.front(), 0);
            EXPECT_TRUE(error.contains(QString("at byte %1.").arg(chunkOffsets.back()))) << error.toStdString();
        }
    }
}

}  // namespace
