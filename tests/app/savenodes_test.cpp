// A document saved where the name holds no regular file, in the real
// program: into a named pipe the scene goes as it is, and the pipe stays; a
// socket takes no save, and the error box says why. The settings file in
// the same case: what stands in its place stays, and the program neither
// waits on a pipe there nor replaces it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSettings>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "apptestsupport.h"
#include "core/documentio.h"
#include "filenameanswers.h"
#include "specialfiles.h"
#include "testsupport.h"

#include <iostream>

namespace {

using testsupport::kindOf;

class SaveNodes : public RunningApp {
protected:
    void SetUp() override {
        start();
        doc = static_cast<CVeltraneDoc*>(frame()->activeDocument());
        ASSERT_NE(doc, nullptr);
        doc->SetModifiedFlag(true);
    }
    void TearDown() override {
        guitest::answerFileNames(theApp, nullptr);
        RunningApp::TearDown();
    }
    /// Save As, answered with `name`.
    void saveAs(const QString& name) {
        guitest::answerFileNames(theApp, [name](bool save, const QString&) {
            EXPECT_TRUE(save);
            return name;
        });
        ASSERT_TRUE(frame()->routeCommand(ID_FILE_SAVE_AS));
        settle();
    }
    QString path(const QString& name) const { return dir.path() + "/" + name; }

    QTemporaryDir dir;
    CVeltraneDoc* doc = nullptr;
};

TEST_F(SaveNodes, SaveAsIntoANamedPipeWritesTheSceneAndLeavesThePipe) {
    QString error;
    ASSERT_TRUE(fw::saveDocumentFile(*doc, path("reference.vlt"), &error)) << error.toStdString();
    const QByteArray want = testsupport::readAll(path("reference.vlt"));
    const QString pipe = path("pipe.vlt");
    testsupport::PipeReader reader(pipe);
    ASSERT_TRUE(reader.whyNot().isEmpty()) << reader.whyNot().toStdString();
    QString report;
    answerMessageBox(QMessageBox::Ok, &report);
    saveAs(pipe);
    cancelModalAnswer();
    EXPECT_EQ(reader.finish(), want);
    EXPECT_TRUE(report.isEmpty()) << report.toStdString();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(kindOf(pipe), S_IFIFO);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList({"pipe.vlt", "reference.vlt"}));
}

TEST_F(SaveNodes, SaveAsOntoASocketShowsWhyAndKeepsTheChanges) {
    const QString name = path("socket.vlt");
    const testsupport::BoundSocket socket(name);
    ASSERT_TRUE(socket.whyNot().isEmpty()) << socket.whyNot().toStdString();
    QString report;
    answerMessageBox(QMessageBox::Ok, &report);
    saveAs(name);
    cancelModalAnswer();
    EXPECT_TRUE(report.contains(QString("The file \"%1\" could not be saved: it is a socket, not a file (No such "
                                        "device or address). The file on disk was left as it was.")
                                    .arg(name)))
        << report.toStdString();
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(kindOf(name), S_IFSOCK);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList{"socket.vlt"});
}

// The settings file's place holds a link to a device, a named pipe or a
// socket of the test's own: the program starts (a watchdog lets a read held
// by the pipe go, and says so), keeps its recent files while it runs, and
// leaves the name as it was when it ends.
TEST(SettingsNodes, WhatStandsInTheSettingsFilesPlaceIsLeftAsItIs) {
    const QString file =
        QSettings(QSettings::IniFormat, QSettings::UserScope, "Local AppWizard-Generated Applications", "Veltrane")
            .fileName();
    QTemporaryDir aside;
    const QString kept = aside.filePath("kept.ini");
    const bool hadOne = QFile::rename(file, kept);
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QString null = aside.filePath("null");
    std::optional<testsupport::BoundSocket> socket;
    const struct {
        const char* name;
        mode_t kind;
        std::function<QString()> make;  // why not, for a skip
    } cases[] = {
        {"a link to a device", S_IFLNK,
         [&] {
             const QString whyNot = testsupport::makeNode(null, S_IFCHR, testsupport::nullDevice());
             return whyNot.isEmpty() && !QFile::link(null, file) ? QString("no link") : whyNot;
         }},
        {"a named pipe", S_IFIFO,
         [&] { return ::mkfifo(QFile::encodeName(file).constData(), 0600) == 0 ? QString() : QString("no pipe"); }},
        {"a socket", S_IFSOCK,
         [&] {
             socket.emplace(file);
             return socket->whyNot();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        if (const QString whyNot = c.make(); !whyNot.isEmpty()) {
            std::cout << "skipped: " << c.name << ": " << whyNot.toStdString() << "\n";
            continue;
        }
        std::atomic<bool> started{false};
        std::atomic<bool> released{false};
        std::thread watchdog([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(guitest::kPatienceMs);
            while (!started.load() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            while (!started.load()) {
                released = true;
                const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) ::close(fd);
                std::this_thread::yield();
            }
        });
        const bool up = theApp.start({});
        started = true;
        watchdog.join();
        EXPECT_TRUE(up);
        EXPECT_FALSE(released.load()) << "the start-up waited on the pipe";
        EXPECT_NE(theApp.settings()->fileName(), file);
        const QString scene = aside.filePath("scene.vlt");
        CVeltraneDoc doc;
        doc.OnNewDocument();
        ASSERT_TRUE(doc.OnSaveDocument(scene));
        doc.DeleteContents();
        ASSERT_TRUE(theApp.OpenDocumentFile(scene));
        EXPECT_EQ(theApp.recentFiles().files().value(0), QFileInfo(scene).canonicalFilePath());
        theApp.shutdown();
        EXPECT_EQ(kindOf(file), c.kind);
        if (c.kind == S_IFLNK) {
            EXPECT_EQ(kindOf(null), S_IFCHR);
        }
    }
    QFile::remove(file);
    if (hadOne) QFile::rename(kept, file);
}

}  // namespace
