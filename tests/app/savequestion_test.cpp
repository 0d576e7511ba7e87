// The Save question's Return under GNOME: there the buttons stand in
// GNOME's order, Discard first, and a box with no default button of its own
// starts with the focus on Discard. The question names Save its default, so
// a user who changed a scene, closes it and presses Return keeps the change.
// The program runs in a child process of the test, which the test starts
// with GNOME's desktop named, as a GNOME session starts it.
#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include "apptestsupport.h"
#include "childprocess.h"
#include "core/documentio.h"
#include "resources/resource.h"

namespace {

const char* const kRoleVariable = "VELTRANE_TEST_ROLE";
const char* const kRole = "gnome-save-question";
const char* const kRoleFile = "VELTRANE_TEST_ROLE_FILE";

// The default scene, its first sphere blue.
void writeScene(const QString& path) {
    CVeltraneDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    QString error;
    EXPECT_TRUE(fw::saveDocumentFile(doc, path, &error)) << error.toStdString();
    doc.DeleteContents();
}

TEST(SaveQuestionUnderGnome, ReturnSavesTheChangedScene) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/changed.vlt";
    writeScene(file);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kRoleVariable, kRole);
    env.insert(kRoleFile, file);
    env.insert("XDG_CURRENT_DESKTOP", "GNOME");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SaveQuestionRole.*"});
    ASSERT_TRUE(program.waitForStarted());
    if (!program.waitForFinished(4 * guitest::kPatienceMs)) testsupport::killChild(program);
    const QString output = QString::fromLocal8Bit(program.readAll());
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << output.toStdString();

    CVeltraneDoc saved;
    ASSERT_TRUE(saved.OnOpenDocument(file)) << saved.LastError().toStdString();
    // Home picked the first sphere on screen, which Properties made red.
    int red = 0;
    for (const CSphere* s : saved.m_sphereList) red += s->m_red == 1.0 && s->m_blue == 0.0;
    EXPECT_EQ(red, 1) << "Return did not save the change\n" << output.toStdString();
    saved.DeleteContents();
}

// The program's side, run by the test above: opens the scene, makes its
// first sphere red through Properties, closes it and answers the question
// with Return as the X server delivers a key to the window with the focus.
TEST(SaveQuestionRole, ChangeCloseAndReturn) {
    if (qEnvironmentVariable(kRoleVariable) != kRole) GTEST_SKIP() << "run by SaveQuestionUnderGnome";
    ASSERT_TRUE(theApp.start({qEnvironmentVariable(kRoleFile)}));
    fw::MdiFrame* frame = theApp.mainFrame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, guitest::kPatienceMs));
    auto* view = static_cast<CVeltraneView*>(frame->activeView());
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view, Qt::Key_Home);
    ASSERT_NE(view->m_pSelected, nullptr) << "Home picks the first sphere on screen";
    ASSERT_TRUE(acceptRedThroughProperties(frame));
    ASSERT_TRUE(frame->activeDocument()->IsModified());

    bool asked = false;
    whenModalAppears([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        asked = true;
        // GNOME's order: what the desktop asks for reached the program.
        QAbstractButton* save = box->button(QMessageBox::Save);
        QAbstractButton* discard = box->button(QMessageBox::Discard);
        ASSERT_TRUE(save && discard);
        EXPECT_LT(discard->x(), save->x()) << "the buttons stand in GNOME's order";
        box->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(box, guitest::kPatienceMs));
        if (QWidget* focus = QApplication::focusWidget())
            std::printf("the focus is on %s\n", qPrintable(focus->property("text").toString()));
        QProcess key;
        key.start("xdotool", {"key", "Return"});
        key.waitForFinished(guitest::kPatienceMs);
        releaseReturnKey();
        QPointer<QMessageBox> open(box);
        if (!guitest::waitUntil([&] { return !open || !open->isVisible(); })) {
            ADD_FAILURE() << "Return did not answer the question";
            open->done(QMessageBox::Cancel);
        }
    });
    frame->routeCommand(ID_FILE_CLOSE);
    cancelModalAnswer();
    EXPECT_TRUE(asked);
    theApp.shutdown();
}

}  // namespace
