// A document saved where the name holds no regular file, in the real
// program: into a named pipe the scene goes as it is, and the pipe stays; a
// socket takes no save, and the error box says why.
#include <sys/stat.h>

#include <QTemporaryDir>

#include "apptestsupport.h"
#include "core/documentio.h"
#include "filenameanswers.h"
#include "specialfiles.h"
#include "testsupport.h"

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

}  // namespace
