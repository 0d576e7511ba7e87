// A hundred documents opened and closed with their views, and a hundred runs
// of the properties dialog, give back the memory they took: the heap in use
// returns to where it was after a warm-up, and in the sanitizer build the
// leak checker finds nothing of the program's own.
#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmapCache>
#include <QTemporaryDir>

#include "apptestsupport.h"
#include "core/documentio.h"
#include "core/recoverystore.h"
#include "dialogs/spherepropdlg.h"
#include "dialogtestsupport.h"
#include "heapusage.h"
#include "resources/resource.h"
#include "scene/sphere.h"
#include "ui/desktop/recoverycopies.h"

namespace {

constexpr int kWarmUpRuns = 10;
constexpr int kRuns = 100;
// What the heap may have grown by over the hundred runs. One document that
// stayed behind would hold its 50 spheres (over 100 bytes each with their
// list entry, so more than 5 KB) and its view far more (its GL context and
// framebuffer); 100 of them are megabytes. What grows without a leak is the
// caches of Qt and Mesa settling (fonts, glyphs, shaders), which the warm-up
// has mostly filled: well below the 64 KB allowed, under 1 KB a run.
constexpr std::size_t kDocumentSlack = 64 * 1024;
// A dialog run that left its window or one control behind leaves far more
// than 1 KB; 100 runs of it would exceed this many times over.
constexpr std::size_t kDialogSlack = 64 * 1024;

// Deferred deletions and their follow-ups, until nothing is left to do.
void flushDeletions() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

// The heap in use with Qt's pixmap cache emptied first: it keeps scaled
// copies of icons on purpose, up to a limit of its own, and they are Qt's
// memory, not the program's.
std::size_t heapWithoutPixmapCache() {
    QPixmapCache::clear();
    return heapBytesInUse();
}

std::ptrdiff_t grewBy(std::size_t before, std::size_t after) {
    return static_cast<std::ptrdiff_t>(after) - static_cast<std::ptrdiff_t>(before);
}

class Leaks : public RunningApp {};

TEST_F(Leaks, AHundredDocumentsWithTheirViewsGiveBackTheirMemory) {
    const QTemporaryDir folder;
    const QString file = folder.path() + "/scene.vlt";
    {
        CVeltraneDoc doc;
        doc.OnNewDocument();
        QString error;
        ASSERT_TRUE(fw::saveDocumentFile(doc, file, &error)) << error.toStdString();
        doc.DeleteContents();
    }
    start();
    // New documents and opened files in turn, every third with a second
    // window; each drawn, picked in, and closed with File > Close.
    const auto run = [&](int i) {
        if (i % 2 == 0) {
            ASSERT_TRUE(frame()->routeCommand(ID_FILE_NEW));
        } else {
            ASSERT_NE(theApp.OpenDocumentFile(file), nullptr);
        }
        if (i % 3 == 0) {
            ASSERT_TRUE(frame()->routeCommand(ID_WINDOW_NEW));
        }
        CVeltraneView* view = activeView();
        ASSERT_NE(view, nullptr);
        picture(view);
        QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
        ASSERT_TRUE(frame()->routeCommand(ID_FILE_CLOSE));
        flushDeletions();
        ASSERT_TRUE(children().empty());
    };
    ASSERT_TRUE(frame()->routeCommand(ID_FILE_CLOSE));   // the start-up document
    flushDeletions();

    for (int i = 0; i < kWarmUpRuns; ++i) ASSERT_NO_FATAL_FAILURE(run(i));
    const std::size_t before = heapWithoutPixmapCache();
    for (int i = 0; i < kRuns; ++i) ASSERT_NO_FATAL_FAILURE(run(i));
    const std::size_t after = heapWithoutPixmapCache();
    std::printf("heap after %d documents: %+td bytes\n", kRuns, grewBy(before, after));
    EXPECT_LT(grewBy(before, after), static_cast<std::ptrdiff_t>(kDocumentSlack));
    EXPECT_FALSE(leaksFoundNow());
}

// Scenes read from recovery copies for the start-up question, and then not
// opened (the answer is Later), give back their memory: each of these
// holds 2000 spheres, some 250 KB.
TEST_F(Leaks, ScenesReadForTheRecoveryQuestionGiveBackTheirMemory) {
    constexpr int kSpheres = 2000;
    constexpr int kCopies = 5;
    const QString root = fw::RecoveryStore::defaultRoot("veltrane");
    // What a run that died with an unsaved scene leaves behind.
    const auto leaveCopy = [&] {
        CVeltraneDoc doc;
        doc.OnNewDocument();
        for (int i = 0; i < kSpheres; ++i) doc.AddSphere(i, 0.0, 0.0, 1.0, 0.0, 0.0, 0.5);
        fw::RecoveryStore died(root, ".vlt");
        QString error;
        EXPECT_TRUE(died.writeCopy(1, doc, "big", "", &error)) << error.toStdString();
        died.closeKeepingCopies();
        doc.DeleteContents();
    };
    const auto offerAndAnswerLater = [] {
        whenModalAppears([](QWidget* w) {
            for (QAbstractButton* b : qobject_cast<QMessageBox*>(w)->buttons())
                if (b->text() == "&Later") b->click();
        });
        EXPECT_EQ(theApp.recovery()->offerLeftOvers(), 0);
        flushDeletions();
    };
    start();
    leaveCopy();
    offerAndAnswerLater();  // the question's window, its fonts and texts
    for (int i = 0; i < kCopies; ++i) leaveCopy();
    const std::size_t before = heapWithoutPixmapCache();
    offerAndAnswerLater();
    const std::size_t after = heapWithoutPixmapCache();
    std::printf("heap after %d scenes read for the question: %+td bytes\n", kCopies, grewBy(before, after));
    EXPECT_LT(grewBy(before, after), static_cast<std::ptrdiff_t>(kDocumentSlack));
    EXPECT_FALSE(leaksFoundNow());
    theApp.shutdown();
    QDir(root).removeRecursively();  // no later start is asked about them
}

class DialogLeaks : public ::testing::Test {
protected:
    void SetUp() override { dialogtest::useProgramResources(); }
};

// Each way out of the dialog in turn: OK, Cancel, Escape, the close box, and
// a refused radius before Cancel.
TEST_F(DialogLeaks, AHundredRunsOfThePropertiesDialogGiveBackTheirMemory) {
    dialogtest::MessageBoxRecorder boxes;
    const auto run = [&](int i) {
        CSpherePropDlg dlg;
        dlg.m_red = i % 256;
        dlg.m_radius = 2.5;
        dialogtest::runModal(dlg, [&] {
            switch (i % 5) {
            case 0: dialogtest::clickButton(dlg, IDOK_BUTTON); break;
            case 1: dialogtest::clickButton(dlg, IDCANCEL_BUTTON); break;
            case 2: QTest::keyClick(&dlg, Qt::Key_Escape); break;
            case 3: dialogtest::pressCloseBox(dlg); break;
            default:
                dialogtest::typeInto(dialogtest::editOf(dlg, IDC_RADIUS), "no number");
                dialogtest::clickButton(dlg, IDOK_BUTTON);
                dialogtest::clickButton(dlg, IDCANCEL_BUTTON);
                break;
            }
        });
        flushDeletions();
    };
    for (int i = 0; i < kWarmUpRuns; ++i) run(i);
    const std::size_t before = heapWithoutPixmapCache();
    for (int i = 0; i < kRuns; ++i) run(i);
    const std::size_t after = heapWithoutPixmapCache();
    std::printf("heap after %d dialog runs: %+td bytes\n", kRuns, grewBy(before, after));
    EXPECT_EQ(boxes.count(), (kWarmUpRuns + kRuns) / 5);
    EXPECT_LT(grewBy(before, after), static_cast<std::ptrdiff_t>(kDialogSlack));
    EXPECT_FALSE(leaksFoundNow());
}

}  // namespace
