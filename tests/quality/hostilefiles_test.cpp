// The real program against odd file systems and settings: a recent-file list
// full of garbage or of files that are gone; opening a folder, an unreadable
// file, an empty one, a link loop, a named pipe, or a file that vanishes
// between the dialog and the open; saving into a folder that is gone. Each is reported clearly,
// and nothing open is lost or changed.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>

#include "apptestsupport.h"
#include "filenameanswers.h"
#include "testsupport.h"
#include "core/documentio.h"
#include "faultinjection.h"
#include "resources/resource.h"

namespace {

const char* const kCompany = "Local AppWizard-Generated Applications";
const char* const kApplication = "Veltrane";
constexpr int kRecentCapacity = 4;
constexpr int kVeryLongName = 100000;

QString settingsPath() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, kCompany, kApplication).fileName();
}

void writeSettings(const QByteArray& text) {
    const QString path = settingsPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

QString writeScene(const QString& path) {
    CVeltraneDoc doc;
    doc.OnNewDocument();
    QString error;
    EXPECT_TRUE(fw::saveDocumentFile(doc, path, &error)) << error.toStdString();
    doc.DeleteContents();
    return path;
}

using testsupport::readAll;

class OddFiles : public RunningApp {
protected:
    void SetUp() override { QFile::remove(settingsPath()); }
    void TearDown() override {
        guitest::answerFileNames(theApp, nullptr);
        RunningApp::TearDown();
        QFile::remove(settingsPath());
    }
    QString path(const QString& name) const { return dir.path() + "/" + name; }
    QTemporaryDir dir;
};

// Whatever the settings held, the list the program keeps holds plain,
// distinct absolute paths, as many as it has room for.
void expectAPlausibleList(const QStringList& files) {
    EXPECT_LE(files.size(), kRecentCapacity);
    for (const QString& f : files) {
        EXPECT_TRUE(QFileInfo(f).isAbsolute()) << f.left(80).toStdString();
        EXPECT_FALSE(f.contains(QChar(0)));
        EXPECT_EQ(files.count(f), 1);
    }
}

TEST_F(OddFiles, GarbageInTheRecentFileListIsLeftOutAndGoneFilesAreReported) {
    const QString existing = writeScene(path("kept.vlt"));
    const QString gone = path("gone/scene.vlt");
    const QString folder = dir.path();
    const QString longName = "/" + QString(kVeryLongName, 'a') + ".vlt";
    const struct {
        const char* name;
        QByteArray settings;
        QStringList kept;
    } cases[] = {
        {"relative, a broken variant, a gone file, a real one",
         "[Recent%20File%20List]\nFile1=relative/scene.vlt\nFile2=\"@Variant(\\0\\0\\0\\x7f\\xff\\xff)\"\nFile3=" +
             gone.toUtf8() + "\nFile4=" + existing.toUtf8() + "\n",
         {gone, existing}},
        {"bytes, a NUL inside, a name too long for the system, a folder",
         "[Recent%20File%20List]\nFile1=@ByteArray(\\x1\\x2)\nFile2=/tmp/a\\0b.vlt\nFile3=" + longName.toUtf8() +
             "\nFile4=" + folder.toUtf8() + "\n",
         {longName, folder}},
        {"a repeat, other types, more entries than room",
         "[Recent%20File%20List]\nFile1=" + existing.toUtf8() + "\nFile2=" + existing.toUtf8() +
             "\nFile3=@Rect(1 2 3 4)\nFile4=@Size(5 6)\nFile5=" + gone.toUtf8() + "\n",
         {existing}},
        {"no settings file at all but bytes", QByteArray("\x00\xff\xfe[\n=\x01\n[Recent", 14), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(c.settings);
        start();
        EXPECT_EQ(theApp.recentFiles().files(), c.kept);
        expectAPlausibleList(theApp.recentFiles().files());

        // Out of range: nothing happens.
        theApp.OnFileMru(-1);
        theApp.OnFileMru(kRecentCapacity);
        EXPECT_EQ(children().size(), 1u);

        // Each entry from the menu: the gone ones are reported and dropped,
        // a folder is reported, a real file opens.
        const QStringList entries = theApp.recentFiles().files();
        for (const QString& entry : entries) {
            const int index = static_cast<int>(theApp.recentFiles().files().indexOf(entry));
            ASSERT_GE(index, 0);
            const std::size_t windows = children().size();
            QString report;
            const bool opens = QFileInfo(entry).isFile();
            if (!opens) answerMessageBox(QMessageBox::Ok, &report);
            ASSERT_TRUE(frame()->routeCommand(ID_FILE_MRU_FILE1 + index));
            settle();
            cancelModalAnswer();
            if (opens) {
                EXPECT_EQ(children().size(), windows + 1);
                continue;
            }
            EXPECT_EQ(children().size(), windows);
            EXPECT_FALSE(report.isEmpty());
            if (!QFileInfo::exists(entry)) {
                EXPECT_TRUE(report.contains("no longer exists")) << report.left(200).toStdString();
                EXPECT_FALSE(theApp.recentFiles().files().contains(entry));
            } else {
                EXPECT_TRUE(report.contains("folder")) << report.left(200).toStdString();
            }
        }
        expectAPlausibleList(theApp.recentFiles().files());
        // The program goes on.
        ASSERT_TRUE(frame()->routeCommand(ID_FILE_NEW));
        EXPECT_EQ(docOf(children().back())->m_sphereList.GetCount(), 50u);
        theApp.shutdown();
    }
}

// Open > a file that cannot be a scene for the file system's sake: the
// report names it and says why; no window opens; the open document and the
// recent files stay as they were.
class OpeningOddFiles : public OddFiles {
protected:
    void SetUp() override {
        OddFiles::SetUp();
        start();
        before = frame()->activeDocument();
        before->SetModifiedFlag(true);
        recent = theApp.recentFiles().files();
    }
    void TearDown() override {
        before->SetModifiedFlag(false);
        OddFiles::TearDown();
    }

    void expectRefused(const QString& file, const char* reason, const std::function<void()>& beforeTheOpen = {}) {
        guitest::answerFileNames(theApp, [&](bool save, const QString&) {
            EXPECT_FALSE(save);
            if (beforeTheOpen) beforeTheOpen();
            return file;
        });
        QString report;
        answerMessageBox(QMessageBox::Ok, &report);
        ASSERT_TRUE(frame()->routeCommand(ID_FILE_OPEN));
        settle();
        cancelModalAnswer();
        EXPECT_TRUE(report.contains(QFileInfo(file).fileName().left(40))) << report.left(200).toStdString();
        EXPECT_TRUE(report.contains(reason)) << report.left(200).toStdString();
        EXPECT_EQ(children().size(), 1u);
        EXPECT_EQ(frame()->activeDocument(), before);
        EXPECT_TRUE(before->IsModified());
        EXPECT_EQ(static_cast<CVeltraneDoc*>(before)->m_sphereList.GetCount(), 50u);
        EXPECT_EQ(theApp.recentFiles().files(), recent);
    }

    fw::Document* before = nullptr;
    QStringList recent;
};

TEST_F(OpeningOddFiles, FoldersLinksEmptyFilesAndFilesThatVanish) {
    QDir(dir.path()).mkdir("folder.vlt");
    QFile(path("empty.vlt")).open(QIODevice::WriteOnly);
    QFile::link(path("loop-b.vlt"), path("loop-a.vlt"));
    QFile::link(path("loop-a.vlt"), path("loop-b.vlt"));
    QFile::link(path("nowhere/x.vlt"), path("dangling.vlt"));
    writeScene(path("vanishing.vlt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.vlt")).constData(), 0600), 0);
    const struct {
        const char* name;
        QString path;
        const char* reason;
        std::function<void()> beforeTheOpen;
    } cases[] = {
        {"a folder", path("folder.vlt"), "it is a folder, not a file", nullptr},
        {"empty", path("empty.vlt"), "It ends at byte 0, too soon", nullptr},
        {"a link loop", path("loop-a.vlt"), "it does not exist", nullptr},
        {"a named pipe nothing writes to", path("pipe.vlt"), "It ends at byte 0, too soon", nullptr},
        {"a link to nothing", path("dangling.vlt"), "it does not exist", nullptr},
        {"a name too long", path(QString(kVeryLongName, 'n') + ".vlt"), "it does not exist", nullptr},
        {"gone between the dialog and the open", path("vanishing.vlt"), "it does not exist",
         [&] { QFile::remove(path("vanishing.vlt")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(c.path, c.reason, c.beforeTheOpen);
    }
}

TEST_F(OpeningOddFiles, AFileWithoutReadPermission) {
    writeScene(path("locked.vlt"));
    ASSERT_TRUE(QFile::setPermissions(path("locked.vlt"), {}));
    const testsupport::WithoutPermissionOverride unprivileged;
    if (QFile(path("locked.vlt")).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "a file of mode 000 stays readable to this process (root with its override kept)";
    expectRefused(path("locked.vlt"), "Permission denied");
}

// Save into a folder removed after the file was opened: the report names the
// folder, the document keeps its changes and its modified mark, and Save As
// somewhere else keeps them for good. Save As into a folder that is not
// there is refused the same way.
TEST_F(OddFiles, SavingIntoAFolderThatIsGoneKeepsTheChanges) {
    start();
    QDir(dir.path()).mkdir("project");
    const QString original = writeScene(path("project/scene.vlt"));
    auto* doc = static_cast<CVeltraneDoc*>(theApp.OpenDocumentFile(original));
    ASSERT_NE(doc, nullptr);
    doc->ChangeSphere(0, [](SphereValues& v) { v.radius = 4.5; });
    doc->SetModifiedFlag(true);
    ASSERT_TRUE(QDir(path("project")).removeRecursively());

    QString report;
    answerMessageBox(QMessageBox::Ok, &report);
    frame()->routeCommand(ID_FILE_SAVE);
    settle();
    EXPECT_TRUE(report.contains(path("project"))) << report.toStdString();
    EXPECT_TRUE(report.contains("does not exist")) << report.toStdString();
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), QFileInfo(original).absoluteFilePath());
    EXPECT_FALSE(QFileInfo::exists(path("project")));

    // Save As into another folder that is not there either.
    guitest::answerFileNames(theApp, [&](bool save, const QString&) {
        EXPECT_TRUE(save);
        return path("elsewhere/scene.vlt");
    });
    report.clear();
    answerMessageBox(QMessageBox::Ok, &report);
    frame()->routeCommand(ID_FILE_SAVE_AS);
    settle();
    EXPECT_TRUE(report.contains(path("elsewhere"))) << report.toStdString();
    EXPECT_TRUE(doc->IsModified());

    // And into one that is: the change is kept.
    guitest::answerFileNames(theApp, [&](bool, const QString&) { return path("rescued.vlt"); });
    ASSERT_TRUE(frame()->routeCommand(ID_FILE_SAVE_AS));
    EXPECT_FALSE(doc->IsModified());
    CVeltraneDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path("rescued.vlt")));
    EXPECT_EQ(reopened.m_sphereList.GetHead()->m_radius, 4.5);
    EXPECT_EQ(readAll(path("rescued.vlt")).size(), 2949);
    reopened.DeleteContents();
}

}  // namespace
