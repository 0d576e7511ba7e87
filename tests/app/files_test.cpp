#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include "apptestsupport.h"
#include "testsupport.h"
#include "core/documentio.h"
#include "resources/resource.h"
#include "ui/doctemplate.h"

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// A scene file written by the program's own writer: one red sphere at the
/// origin and a camera moved from the default.
QString writeScene(const QString& path, float transX = 0.5f) {
    CVeltraneDoc doc;
    doc.OnNewDocument();
    for (CSphere* s : doc.m_sphereList) s->m_y = 100.0;   // out of sight
    CSphere* origin = doc.m_sphereList.GetHead();
    origin->m_x = origin->m_y = 0.0;
    origin->m_red = 1.0, origin->m_blue = 0.0;
    doc.m_transX = transX;
    doc.m_rotSpeed = 0.25f;
    QString error;
    EXPECT_TRUE(fw::saveDocumentFile(doc, path, &error)) << error.toStdString();
    doc.DeleteContents();
    return path;
}

class Files : public RunningApp {
protected:
    void TearDown() override {
        theApp.promptFileName = nullptr;
        RunningApp::TearDown();
    }
    QString path(const QString& name) const { return dir.path() + "/" + name; }
    CVeltraneDoc* activeDoc() { return static_cast<CVeltraneDoc*>(frame()->activeDocument()); }
    QTemporaryDir dir;
};

bool isRed(QRgb c) { return qRed(c) > 100 && qGreen(c) == 0 && qBlue(c) == 0; }

TEST_F(Files, AFileOnTheCommandLineOpensInAWindowWithItsCameraAndSpheres) {
    const QString file = writeScene(path("red.vlt"));
    start({file});
    ASSERT_EQ(children().size(), 1u) << "no new document besides the file";
    CVeltraneDoc* doc = docOf(children().front());
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("red.vlt"));
    EXPECT_FALSE(doc->IsModified());
    CVeltraneView* view = viewOf(children().front());
    EXPECT_EQ(view->m_transX, 0.5f);
    EXPECT_EQ(view->m_rotSpeed, 0.25f);
    // On screen once the window has painted by itself. The camera moved
    // right by half a unit: the red sphere sits right of centre.
    auto redRightOfCentre = [](const QImage& i) {
        return countPixels(i, around({i.width() / 2 + 10, i.height() / 2}, 40), isRed);
    };
    const QImage image = guitest::waitForScreen(view, [&](const QImage& i) { return redRightOfCentre(i) > 30; });
    EXPECT_GT(redRightOfCentre(image), 30);
    EXPECT_EQ(countPixels(image, image.rect(), isBlue), 0);
}

TEST_F(Files, WindowsOpenedWhileTheMainWindowIsUpStartFromTheDocumentsCamera) {
    start();
    const QString file = writeScene(path("camera.vlt"), 0.75f);
    ASSERT_TRUE(theApp.OpenDocumentFile(file));
    settle();
    CVeltraneView* opened = activeView();
    EXPECT_EQ(opened->m_transX, 0.75f);
    EXPECT_EQ(opened->m_transZ, -15.0f);
    EXPECT_EQ(static_cast<CVeltraneDoc*>(opened->GetDocument())->m_transX, 0.75f);

    opened->m_transX = 2.0f;
    picture(opened);   // the document takes the camera of the view painted last
    ASSERT_TRUE(frame()->routeCommand(ID_WINDOW_NEW));
    settle();
    EXPECT_EQ(activeView()->m_transX, 2.0f);
    EXPECT_EQ(activeView()->m_rotSpeed, 0.25f);

    theApp.OnFileNew();
    settle();
    EXPECT_EQ(activeView()->m_transZ, -15.0f);
    EXPECT_EQ(activeView()->m_rotSpeed, 1.0f / 3.0f);
}

TEST_F(Files, SaveAsThroughTheDialogAddsTheExtensionAndClearsTheModifiedMark) {
    start();
    CVeltraneDoc* doc = activeDoc();
    doc->SetModifiedFlag(true);
    const QString typed = path("scene");
    whenModalAppears([typed](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->nameFilters().join(";").contains("Veltrane Files (*.vlt)"));
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->setText(typed);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    ASSERT_TRUE(frame()->routeCommand(ID_FILE_SAVE_AS));
    EXPECT_TRUE(QFile::exists(typed + ".vlt"));
    EXPECT_EQ(readAll(typed + ".vlt").size(), 2949);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("scene.vlt"));
    EXPECT_EQ(theApp.recentFiles().files().value(0), QFileInfo(typed + ".vlt").canonicalFilePath());
}

TEST_F(Files, AFailedSaveSaysWhyKeepsTheOldFileAndTheModifiedMark) {
    start();
    const QString file = writeScene(path("kept.vlt"));
    const QByteArray before = readAll(file);
    ASSERT_TRUE(theApp.OpenDocumentFile(file));
    CVeltraneDoc* doc = activeDoc();
    doc->m_sphereList.GetHead()->m_radius = 7.0;
    doc->SetModifiedFlag(true);
    // The folder goes away under the open document.
    QFile::rename(file, path("elsewhere.vlt"));
    QDir(dir.path()).rename(".", dir.path());   // no-op: keep the folder
    const QString gone = path("missing-folder/kept.vlt");
    doc->SetPathName(gone);
    QString report;
    answerMessageBox(QMessageBox::Ok, &report);
    frame()->routeCommand(ID_FILE_SAVE);
    EXPECT_TRUE(report.contains("kept.vlt")) << report.toStdString();
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(readAll(path("elsewhere.vlt")), before);
}

TEST_F(Files, OpeningAFileThatIsOpenAlreadyShowsItsWindow) {
    start();
    const QString file = writeScene(path("twice.vlt"));
    fw::Document* first = theApp.OpenDocumentFile(file);
    ASSERT_NE(first, nullptr);
    frame()->mdiArea()->setActiveSubWindow(children().front());
    EXPECT_EQ(theApp.OpenDocumentFile(file), first);
    EXPECT_EQ(children().size(), 2u);
    EXPECT_EQ(frame()->activeDocument(), first);
}

TEST_F(Files, AFailedOpenLeavesNoWindowAndTouchesNoOtherDocument) {
    start();
    CVeltraneDoc* other = activeDoc();
    other->SetModifiedFlag(true);
    QByteArray bytes = readAll(writeScene(path("whole.vlt")));
    const QString bad = testsupport::writeTempFile("cut.vlt", bytes.left(1000));
    QString report;
    answerMessageBox(QMessageBox::Ok, &report);
    EXPECT_EQ(theApp.OpenDocumentFile(bad), nullptr);
    EXPECT_TRUE(report.contains("cut.vlt")) << report.toStdString();
    EXPECT_TRUE(report.contains("end of file")) << report.toStdString();
    EXPECT_EQ(children().size(), 1u);
    EXPECT_EQ(theApp.docTemplates().front()->documents().size(), 1u);
    EXPECT_TRUE(other->IsModified());
    EXPECT_EQ(other->m_sphereList.GetCount(), 50u);
}

TEST_F(Files, RecentFilesKeepTheNewestFourAndDropAMissingOne) {
    start();
    QStringList files;
    for (int i = 0; i < 5; ++i) files << writeScene(path(QStringLiteral("r%1.vlt").arg(i)));
    for (const QString& f : files) ASSERT_TRUE(theApp.OpenDocumentFile(f));
    const QStringList expected{files[4], files[3], files[2], files[1]};
    EXPECT_EQ(theApp.recentFiles().files(), expected);
    QSettings stored(QSettings::IniFormat, QSettings::UserScope, "Local AppWizard-Generated Applications", "Veltrane");
    EXPECT_EQ(stored.value("Recent File List/File1").toString(), files[4]);
    EXPECT_FALSE(stored.contains("Recent File List/File5"));

    QFile::remove(files[3]);
    QString report;
    answerMessageBox(QMessageBox::Ok, &report);
    ASSERT_TRUE(frame()->routeCommand(ID_FILE_MRU_FILE1 + 1));
    EXPECT_TRUE(report.contains("r3.vlt")) << report.toStdString();
    EXPECT_EQ(theApp.recentFiles().files(), (QStringList{files[4], files[2], files[1]}));
}

TEST_F(Files, ClosingAModifiedDocumentHonoursTheAnswer) {
    start();
    struct Case {
        QMessageBox::StandardButton answer;
        bool closed;
        bool saved;
    } cases[] = {{QMessageBox::Cancel, false, false}, {QMessageBox::Discard, true, false}, {QMessageBox::Save, true, true}};
    for (const Case& c : cases) {
        if (children().empty()) theApp.OnFileNew();
        settle();
        fw::Document* doc = frame()->activeDocument();
        doc->SetModifiedFlag(true);
        const QString target = path(QStringLiteral("closed-%1.vlt").arg(int(c.answer)));
        theApp.promptFileName = [target](bool, const QString&) { return target; };
        answerMessageBox(c.answer);
        frame()->routeCommand(ID_FILE_CLOSE);
        settle();
        EXPECT_EQ(children().empty(), c.closed) << int(c.answer);
        EXPECT_EQ(QFile::exists(target), c.saved) << int(c.answer);
    }
}

// A document window closed by its close box: another window of a modified
// document closes without asking; the last one asks, keeps everything on
// Cancel, and on Discard closes and takes its document along.
TEST_F(Files, ClosingAWindowOfAModifiedDocumentAsksOnlyForTheLast) {
    start();
    ASSERT_TRUE(frame()->routeCommand(ID_WINDOW_NEW));
    settle();
    ASSERT_EQ(children().size(), 2u);
    fw::Document* doc = frame()->activeDocument();
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag(true);
    const std::vector<fw::Document*>& documents = theApp.docTemplates().front()->documents();

    QString asked;
    answerMessageBox(QMessageBox::Cancel, &asked);
    children().back()->close();
    settle();
    cancelModalAnswer();
    EXPECT_TRUE(asked.isEmpty()) << asked.toStdString();
    ASSERT_EQ(children().size(), 1u);

    answerMessageBox(QMessageBox::Cancel, &asked);
    children().front()->close();
    settle();
    EXPECT_EQ(asked.toStdString(), "Save changes to " + doc->GetTitle().toStdString() + "?");
    ASSERT_EQ(children().size(), 1u) << "Cancel keeps the window";
    EXPECT_EQ(documents.size(), 1u);
    EXPECT_TRUE(doc->IsModified());

    answerMessageBox(QMessageBox::Discard);
    children().front()->close();
    settle();
    EXPECT_TRUE(children().empty());
    EXPECT_TRUE(documents.empty()) << "the last window takes its document along";
}

// The real program, as a user starts it with a damaged file.
TEST(ProgramFiles, ABadFileOnTheCommandLineEndsTheProgramNonZero) {
    const QString bad = testsupport::writeTempFile("bad.vlt", QByteArray(40, '\x01'));
    QProcess program;
    program.start(VELTRANE_BINARY, {bad});
    ASSERT_TRUE(program.waitForStarted());
    // Dismiss the report as soon as it shows.
    ASSERT_TRUE(guitest::waitUntil([&] {
        if (program.state() == QProcess::NotRunning) return true;
        for (const QString& id : visibleWindowsOf(program).mid(0, 1)) {
            QProcess key;
            key.start("xdotool", {"key", "--window", id, "Return"});
            key.waitForFinished(guitest::kPatienceMs);
            releaseReturnKey();
        }
        return false;
    })) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(program.exitCode(), 0);
    EXPECT_TRUE(program.readAllStandardError().contains("bad.vlt"));
}

}  // namespace
