// A real drag over a large scene in the running program: the picture on
// screen changes while the button is held, a press during the drag picks by
// the frame on screen, and once the hand rests the picture is the exact one,
// pixel for pixel what `veltrane-scene render` draws of the saved scene,
// whose camera is the one on screen.
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>

#include "apptestsupport.h"
#include "framerects.h"
#include "core/documentio.h"
#include "resources/resource.h"

namespace {

constexpr int kSpheres = 100000;
// Long enough for an exact frame of the scene in a debug build under the
// sanitizers on a busy machine; waits end as soon as their condition holds.
constexpr int kFramePatienceMs = 120000;

class DragFrames : public RunningApp {
protected:
    void SetUp() override {
        start();
        view = activeView();
        doc = view->GetDocument();
        doc->DeleteContents();
        doc->SetDefaults();
        const int columns = static_cast<int>(std::ceil(std::sqrt(kSpheres * 4.0 / 3.0)));
        const int rows = (kSpheres + columns - 1) / columns;
        const double spacing = 8.0 / (columns - 1);
        for (int i = 0; i < kSpheres; ++i)
            doc->AddSphere(-4.0 + spacing * (i % columns),
                           -spacing * (rows - 1) / 2.0 + spacing * (i / columns),
                           -spacing * (i % 3), (i % 7) / 6.0, 0.5, 1.0, spacing / 3.0);
        ASSERT_TRUE(atRest()) << "the first frame";
    }

    bool busy() const { return view->cursor().shape() == Qt::BusyCursor; }
    /// Until the view has painted since now and draws nothing more.
    bool atRest() {
        PaintCounter paints(view);
        view->Invalidate();
        return guitest::waitUntil([&] { return paints.paints > 0 && !busy(); }, kFramePatienceMs);
    }
    void move(Qt::MouseButtons held, QPoint at) {
        QMouseEvent e(QEvent::MouseMove, QPointF(at), view->mapToGlobal(QPointF(at)), Qt::NoButton, held,
                      Qt::NoModifier);
        QApplication::sendEvent(view, &e);
    }
    /// Every sphere's rectangle for the document's camera (the camera of the
    /// frame on screen).
    std::vector<Rect> rectsOfTheDocumentsCamera() { return framerects::seenWith(*doc, *doc, view); }
    int indexOf(const CSphere* sphere) const { return framerects::indexOf(*doc, sphere); }

    CVeltraneView* view = nullptr;
    CVeltraneDoc* doc = nullptr;
};

TEST_F(DragFrames, ThePictureFollowsTheHandAPickUsesTheFrameOnScreenAndTheRestingPictureIsExact) {
    const QPoint from(view->width() / 2, view->height() / 2);
    QImage last = guitest::onScreen(view);

    // A right drag (dolly) and then a pan-free turn: the picture changes
    // while the button is held, move after move.
    QTest::mousePress(view, Qt::RightButton, {}, from);
    int changes = 0;
    QPoint at = from;
    for (int step = 0; step < 3; ++step) {
        at += QPoint(0, -6);
        move(Qt::RightButton, at);
        // A frame still being drawn is no reason to give up, however long the machine takes.
        const QImage now = guitest::waitForScreen(
            view, [&](const QImage& i) { return i != last; }, kFramePatienceMs, [&] { return busy(); });
        if (now != last) ++changes;
        last = now;
    }
    EXPECT_EQ(changes, 3) << "every move of the drag reached the screen while the button was held";

    // A left press during the drag turns it into a rotation and picks, by
    // the rectangles of the frame on screen: the document's camera is that
    // frame's.
    const std::vector<Rect> rects = rectsOfTheDocumentsCamera();
    const qreal ratio = view->devicePixelRatioF();
    int expected = -1;
    QPoint press;
    for (std::size_t i = rects.size() / 2; i < rects.size() && expected < 0; ++i) {
        const QPoint logical(int(((rects[i].left + rects[i].right) / 2) / ratio),
                             int(((rects[i].top + rects[i].bottom) / 2) / ratio));
        if (!view->rect().adjusted(4, 4, -4, -4).contains(logical)) continue;
        const Point device{int(std::floor(logical.x() * ratio)), int(std::floor(logical.y() * ratio))};
        for (std::size_t k = 0; k < rects.size(); ++k)
            if (rects[k].contains(device)) {
                expected = static_cast<int>(k);
                break;
            }
        press = logical;
    }
    ASSERT_GE(expected, 0);
    QTest::mousePress(view, Qt::LeftButton, {}, press);
    ASSERT_NE(view->m_pSelected, nullptr);
    EXPECT_EQ(indexOf(view->m_pSelected), expected) << "the pick is the sphere the frame on screen shows there";
    move(Qt::LeftButton | Qt::RightButton, press + QPoint(9, 6));
    QTest::mouseRelease(view, Qt::LeftButton, {}, press + QPoint(9, 6));
    // The pick cleared by a press on empty space, which also pans; then the
    // hand holds still, the button still down.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(1, 1));
    ASSERT_EQ(view->m_pSelected, nullptr);
    PaintCounter paints(view);
    move(Qt::LeftButton, QPoint(16, -4));

    // At rest, with nothing more asked of the view: the exact picture of the
    // saved scene comes by itself, with the camera on screen.
    ASSERT_TRUE(guitest::waitUntil([&] { return paints.paints > 0 && !busy(); }, kFramePatienceMs))
        << "the frame of the resting camera comes by itself";
    QTemporaryDir dir;
    const QString file = dir.filePath("dragged.vlt");
    QString error;
    ASSERT_TRUE(fw::saveDocumentFile(*doc, file, &error)) << error.toStdString();
    CVeltraneDoc saved;
    ASSERT_TRUE(fw::loadDocumentFile(saved, saved, file, &error)) << error.toStdString();
    EXPECT_EQ(saved.m_transX, view->m_transX);
    EXPECT_EQ(saved.m_transY, view->m_transY);
    EXPECT_EQ(saved.m_transZ, view->m_transZ);
    EXPECT_EQ(saved.m_rotX, view->m_rotX);
    EXPECT_EQ(saved.m_rotY, view->m_rotY);
    EXPECT_EQ(saved.m_rotZ, view->m_rotZ);
    saved.DeleteContents();

    const int w = int(std::lround(view->width() * ratio)), h = int(std::lround(view->height() * ratio));
    const QString png = dir.filePath("dragged.png");
    QProcess tool;
    tool.start(VELTRANE_SCENE_TOOL, {"render", file, "-o", png, "--size", QStringLiteral("%1x%2").arg(w).arg(h)});
    ASSERT_TRUE(tool.waitForFinished(kFramePatienceMs));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const QImage want = QImage(png).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(want.size(), QSize(w, h));
    EXPECT_EQ(guitest::waitForScreen(view, [&](const QImage& i) { return i == want; }, kFramePatienceMs), want)
        << "the picture at rest is the tool's picture of the saved scene";
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(16, -4));
}

}  // namespace
