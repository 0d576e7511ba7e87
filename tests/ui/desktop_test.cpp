#include <QDirIterator>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include "resources/resources.h"
#include "ui/desktopintegration.h"
#include "ui/doctemplate.h"
#include "ui/singleinstance.h"
#include "uitestsupport.h"

namespace {

QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// A data directory of the test's own, in place of the user's for its life.
class Desktop : public ShellApp {
protected:
    void SetUp() override {
        previous_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", data_.path().toLocal8Bit());
    }
    void TearDown() override {
        ShellApp::TearDown();
        qputenv("XDG_DATA_HOME", previous_);
    }
    QString data(const QString& relative) const { return data_.filePath(relative); }

    /// Saves the active document under `name` in the test's folder and closes its window.
    QString saveScene(const QString& name) {
        const QString path = files_.filePath(name);
        theApp.promptFileName = [path](bool, const QString&) { return path; };
        frame()->routeCommand(ID_FILE_SAVE_AS);
        theApp.promptFileName = nullptr;
        closeAllWindows();
        return path;
    }

    QTemporaryDir data_;
    QTemporaryDir files_;
    QByteArray previous_;
};

TEST_F(Desktop, StartUpRegistersTheDocumentTypeUnderTheUsersDataDirectory) {
    startFresh();
    ASSERT_EQ(fw::userDataDir(), data_.path());

    // The MIME type, from the document string, is the one the program installs.
    const QString mime = data("mime/packages/veltrane.xml");
    ASSERT_TRUE(QFile::exists(mime));
    EXPECT_EQ(contentsOf(mime), contentsOf(veltrane_resources::MimePackagePath));
    const QString xml = QString::fromUtf8(contentsOf(mime));
    EXPECT_TRUE(xml.contains("type=\"application/x-veltrane-document\""));
    EXPECT_TRUE(xml.contains("<glob pattern=\"*.vlt\"/>"));
    EXPECT_TRUE(xml.contains("<comment>Veltrane.Document</comment>"));
    EXPECT_EQ(fw::mimeTypeFor("Veltrane.Document"), veltrane_resources::DocumentMimeType);

    // The desktop entry runs this program on one file of that type.
    const QStringList entry = QString::fromUtf8(contentsOf(data("applications/veltrane.desktop"))).split('\n');
    EXPECT_TRUE(entry.contains("[Desktop Entry]"));
    EXPECT_TRUE(entry.contains("Exec=" + QCoreApplication::applicationFilePath() + " %f"));
    EXPECT_TRUE(entry.contains("MimeType=application/x-veltrane-document;"));
    EXPECT_TRUE(entry.contains("Icon=veltrane"));

    // The icons of both, as embedded.
    int icons = 0;
    QDirIterator it(QStringLiteral(":/desktop/icons"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = data("icons/" + source.mid(QStringLiteral(":/desktop/icons/").size()));
        EXPECT_EQ(contentsOf(target), contentsOf(source)) << target.toStdString();
        ++icons;
    }
    EXPECT_GE(icons, 5);
    EXPECT_TRUE(QFile::exists(data("icons/hicolor/48x48/apps/veltrane.png")));
    EXPECT_TRUE(QFile::exists(data("icons/hicolor/32x32/mimetypes/application-x-veltrane-document.png")));

    // Where the desktop's tool is installed, its database knows the type.
    if (!QStandardPaths::findExecutable("update-mime-database").isEmpty()) {
        EXPECT_TRUE(QFile::exists(data("mime/application/x-veltrane-document.xml")));
    }
}

TEST_F(Desktop, FilesAreWrittenOnceAndOnlyRewrittenWhenDifferent) {
    startFresh();
    const fw::DocTemplate& docTemplate = *theApp.docTemplates().front();
    const fw::DesktopRegistration registration =
        fw::registrationFor(docTemplate, "veltrane", QCoreApplication::applicationFilePath(),
                            veltrane_resources::DesktopEntryPath, ":/desktop/icons");
    EXPECT_TRUE(fw::registerDocumentType(registration, data_.path()).isEmpty());

    // A second start finds everything in place and writes nothing.
    // Its time is set far back, so that any rewrite shows in it.
    const QString entry = data("applications/veltrane.desktop");
    const QDateTime written(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    {
        QFile f(entry);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
    }
    theApp.shutdown();
    startFresh();
    EXPECT_EQ(QFileInfo(entry).lastModified().toUTC(), written);

    // A file changed by someone else is put right, and only that one.
    {
        QFile f(entry);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Desktop Entry]\nExec=elsewhere\n");
    }
    QFile::remove(data("icons/hicolor/16x16/apps/veltrane.png"));
    const QStringList again = fw::registerDocumentType(registration, data_.path());
    EXPECT_EQ(again, QStringList({entry, data("icons/hicolor/16x16/apps/veltrane.png")}));
    EXPECT_TRUE(QString::fromUtf8(contentsOf(entry)).contains("Exec=" + QCoreApplication::applicationFilePath()));
}

TEST_F(Desktop, ProgramPathsAreQuotedInTheExecLineWhereNeeded) {
    fw::DesktopRegistration r;
    r.typeId = "Veltrane.Document";
    r.program = "/opt/my apps/100%/veltrane";
    const QString entry = QString::fromUtf8(fw::desktopEntry(r));
    EXPECT_TRUE(entry.contains("Exec=\"/opt/my apps/100%%/veltrane\" %f")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("MimeType=application/x-veltrane-document;"));
}

TEST_F(Desktop, AFileDroppedOnTheMainWindowOpensAsADocument) {
    startFresh();
    const QString path = saveScene("dropped.vlt");
    ASSERT_TRUE(children().empty());

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const QPoint where = frame()->mdiArea()->geometry().center();
    QDragEnterEvent enter(where, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(where, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame(), &drop);
    settle();
    ASSERT_EQ(children().size(), 1u);
    EXPECT_EQ(docOf(children().front())->GetPathName(), QFileInfo(path).canonicalFilePath());

    // Something that is not a file is turned away.
    QMimeData text;
    text.setText("not a file");
    QDragEnterEvent refused(where, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    refused.setAccepted(false);
    QApplication::sendEvent(frame(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

/// Runs the real program and lets this process's event loop run meanwhile,
/// so the instance in here can answer it.
int runProgram(const QStringList& args, QByteArray* out = nullptr, const QProcessEnvironment& env = {}) {
    QProcess program;
    if (!env.isEmpty()) program.setProcessEnvironment(env);
    program.start(VELTRANE_BINARY, args);
    if (!program.waitForStarted()) return -1;
    if (!guitest::waitUntil([&] { return program.state() == QProcess::NotRunning; })) {
        program.kill();
        program.waitForFinished();
        return -2;
    }
    if (out) *out = program.readAllStandardOutput();
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -3;
}

TEST_F(Desktop, ASecondStartHandsItsFileToTheRunningInstanceAndEnds) {
    startFresh();
    const QString path = saveScene("handed.vlt");
    ASSERT_TRUE(children().empty());
    // The socket is this user's alone.
    const QFileInfo socket(fw::SingleInstance::socketPath(theApp.appName()));
    ASSERT_TRUE(socket.exists());
    EXPECT_TRUE(socket.absolutePath() == qEnvironmentVariable("XDG_RUNTIME_DIR"));
    EXPECT_EQ(socket.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());

    EXPECT_EQ(runProgram({path}), 0);
    EXPECT_TRUE(guitest::becomes([] { return children().size(); }, std::size_t(1)));
    EXPECT_EQ(docOf(children().front())->GetPathName(), QFileInfo(path).canonicalFilePath());
    EXPECT_TRUE(frame()->isVisible());
}

TEST(ProgramVersion, PrintsTheVersionBlockWithoutADisplayAndEndsWithStatusZero) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    QByteArray out;
    ASSERT_EQ(runProgram({"--version"}, &out, env), 0);
    const QString text = QString::fromUtf8(out);
    const fw::VersionResource* v = fw::resources().version;
    ASSERT_NE(v, nullptr);
    for (const char* value : {v->fileVersion, v->productVersion, v->companyName, v->fileDescription, v->internalName,
                              v->originalFilename, v->productName, v->legalCopyright})
        EXPECT_TRUE(text.contains(QString::fromUtf8(value))) << value << "\n" << text.toStdString();
    EXPECT_TRUE(text.startsWith("Veltrane 1.0.0.1\n")) << text.toStdString();
}

}  // namespace
