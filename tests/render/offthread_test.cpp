// Large scenes drawn off the user-interface thread, in the real program: the
// program answers while a frame is drawn, the last frame shows the last
// camera, a pick uses the rectangles of the frame on screen, and an accepted
// Properties edit reaches the screen on every path (drawn in the paint,
// drawn by the render threads from the display list and instanced).
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSettings>
#include <algorithm>
#include <cmath>
#include <string>
#include <thread>

#include "apptestsupport.h"
#include "render/offscreenrender.h"
#include "render/renderservice.h"
#include "resources/resource.h"
#include "ui/dialogs/dialog.h"

namespace {

// The first frame of a grid may take many times the machine's patience for
// a small one (a large scene on a slow machine, under the sanitizers too);
// each later frame of it as many times as long as the first took, at least
// the machine's patience. A wait also ends once nothing is drawn or painted
// any more (guitest::waitUntilSettled).
const int kFirstFramePatienceMs = 8 * guitest::kPatienceMs;
constexpr int kFramesOfPatience = 10;

class OffThread : public RunningApp {
protected:
    /// The new document's spheres replaced by `count` blue ones on a grid
    /// that fills the middle of the view, apart enough that none covers
    /// another's yellow square.
    void useGrid(int count) {
        start();
        fillGrid(count);
    }
    void fillGrid(int count) {
        view = activeView();
        doc = view->GetDocument();
        doc->DeleteContents();
        const int columns = std::max(2, static_cast<int>(std::ceil(std::sqrt(count * 4.0 / 3.0))));
        const int rows = (count + columns - 1) / columns;
        const double spacing = 8.0 / (columns - 1);
        for (int i = 0; i < count; ++i)
            doc->AddSphere(-4.0 + spacing * (i % columns),
                           -spacing * (rows - 1) / 2.0 + spacing * (i / columns), 0.0, 0.0,
                           0.0, 1.0, spacing / 3.0);
        view->Invalidate();
        QElapsedTimer first;
        first.start();
        framePatienceMs = kFirstFramePatienceMs;
        ASSERT_TRUE(waitForFrame()) << "the first frame of " << count << " spheres";
        framePatienceMs = std::max(guitest::kPatienceMs, int(kFramesOfPatience * first.elapsed()));
    }

    bool drawing() const { return view->cursor().shape() == Qt::BusyCursor; }
    bool cameraOnScreen() const {
        return doc->m_transX == view->m_transX && doc->m_transY == view->m_transY &&
               doc->m_transZ == view->m_transZ && doc->m_rotX == view->m_rotX && doc->m_rotY == view->m_rotY;
    }
    /// Until the view shows a frame of its own camera and draws no other;
    /// false as soon as the view neither draws nor paints any more without.
    bool waitForFrame() {
        return guitest::waitUntilSettled(
            view, [&] { return !drawing() && cameraOnScreen() && !doc->m_sphereList.GetHead()->GetRect().isEmpty(); },
            [&] { return drawing(); }, framePatienceMs);
    }
    /// The screen, until it shows what `accept` takes or settles on another
    /// picture with no frame drawn.
    QImage screenOnceDrawn(const std::function<bool(const QImage&)>& accept) {
        return guitest::waitForScreen(view, accept, framePatienceMs, [&] { return drawing(); });
    }
    void move(Qt::MouseButtons held, QPoint at) {
        QMouseEvent e(QEvent::MouseMove, QPointF(at), view->mapToGlobal(QPointF(at)), Qt::NoButton, held,
                      Qt::NoModifier);
        QApplication::sendEvent(view, &e);
    }
    /// The first sphere whose rectangle (the frame on screen's) holds the
    /// device point, as a pick walks them.
    const CSphere* firstAt(Point p) const {
        for (const CSphere* s : doc->m_sphereList)
            if (s->GetRect().contains(p)) return s;
        return nullptr;
    }
    /// Where the middle of the sphere at list position `index` lies, in points.
    QPoint logicalCentreOf(int index) const {
        const Rect r = (*(doc->m_sphereList.begin() + index))->GetRect();
        const qreal ratio = view->devicePixelRatioF();
        return QPoint(int(((r.left + r.right) / 2) / ratio), int(((r.top + r.bottom) / 2) / ratio));
    }
    /// The frame of the document's camera, drawn headless by the scene's
    /// own drawing code on this thread (which then holds no context of the
    /// view's: a thread has one current context at a time).
    QImage reference() {
        const qreal ratio = view->devicePixelRatioF();
        view->doneCurrent();
        OffscreenRenderer renderer;
        std::string error;
        EXPECT_TRUE(renderer.create(int(view->width() * ratio), int(view->height() * ratio), &error)) << error;
        renderer.drawFrame(*doc);
        const std::vector<std::uint8_t> rgba = renderer.pixels();
        return QImage(rgba.data(), renderer.gl().width(), renderer.gl().height(), QImage::Format_RGBA8888)
            .convertToFormat(QImage::Format_RGB32);
    }

    CVeltraneView* view = nullptr;
    CVeltraneDoc* doc = nullptr;
    int framePatienceMs = kFirstFramePatienceMs;
};

TEST_F(OffThread, TheProgramAnswersWhileAFrameIsDrawnAndTheLastFrameShowsTheLastCamera) {
    useGrid(100000);
    const float startX = view->m_transX;
    // A pan to the right and up, then a release: one frame of the last camera
    // is drawn while the program goes on.
    const QPoint from(view->width() / 2, view->height() / 2);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 30; ++i) move(Qt::LeftButton, from + QPoint(2 * i, -i));
    QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(60, -30));
    ASSERT_NE(view->m_transX, startX);
    QApplication::processEvents();
    ASSERT_TRUE(drawing()) << "the frame of the new camera is being drawn";

    // The File menu opens, by a click on the menu bar, while that frame is
    // still drawn.
    QMenuBar* bar = frame()->menuBar();
    QAction* file = bar->actions().value(0);
    ASSERT_NE(file, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file).center());
    bool drawingWhenOpen = false;
    EXPECT_TRUE(guitest::waitUntil([&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        drawingWhenOpen = drawing();
        return menu && menu->isVisible();
    }));
    EXPECT_TRUE(drawingWhenOpen) << "the menu did not wait for the frame";
    if (QWidget* menu = QApplication::activePopupWidget()) QTest::keyClick(menu, Qt::Key_Escape);

    ASSERT_TRUE(waitForFrame());
    EXPECT_EQ(doc->m_transX, view->m_transX) << "the document holds the camera of the last frame";
    EXPECT_EQ(doc->m_transY, view->m_transY);
    // The screen shows that frame, pixel for pixel as the scene's own
    // headless drawing gives it.
    const QImage want = reference();
    EXPECT_EQ(screenOnceDrawn([&](const QImage& i) { return i == want; }), want);
}

// What no frame shows reaches the document at the next paint, as when the
// paint draws: a right double-click toggles the axis a save writes, with no
// new frame to wait for.
TEST_F(OffThread, TheAxisToggleReachesTheDocumentAtTheNextPaintWithoutANewFrame) {
    useGrid(1000);
    const int before = doc->m_bAxisY;
    ASSERT_EQ(view->m_bAxisY, before);
    const QPoint at(view->width() / 2, view->height() / 2);
    QTest::mouseDClick(view, Qt::RightButton, {}, at);
    ASSERT_NE(view->m_bAxisY, before) << "the double-click toggled the view's axis";
    view->m_camera.rotSpeed *= 2;
    view->m_camera.transSpeed *= 2;
    view->Invalidate();
    EXPECT_TRUE(guitest::becomes([&] { return doc->m_bAxisY; }, view->m_bAxisY));
    EXPECT_EQ(doc->m_rotSpeed, view->m_rotSpeed);
    EXPECT_EQ(doc->m_transSpeed, view->m_transSpeed);
    EXPECT_FALSE(drawing()) << "nothing the picture shows changed";
}

TEST_F(OffThread, APickRightAfterADragUsesTheRectanglesOfTheFrameOnScreen) {
    useGrid(20000);
    const float shownX = doc->m_transX;
    const qreal ratio = view->devicePixelRatioF();
    // A pan far to the left, and a click before the program has had a chance
    // to show any frame of it: the press is tested against what the screen
    // shows, not against where the new camera will put the spheres.
    const QPoint from(view->width() / 2, view->height() / 2);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 20; ++i) move(Qt::LeftButton, from - QPoint(5 * i, 0));
    QTest::mouseRelease(view, Qt::LeftButton, {}, from - QPoint(100, 0));
    const QPoint click(view->width() / 2, view->height() / 2);
    const Point device{int(click.x() * ratio), int(click.y() * ratio)};
    const CSphere* shown = firstAt(device);
    ASSERT_NE(shown, nullptr) << "the frame on screen has a sphere under the click";
    ASSERT_EQ(doc->m_transX, shownX) << "no frame of the new camera is shown yet";
    QTest::mouseClick(view, Qt::LeftButton, {}, click);
    EXPECT_EQ(view->m_pSelected, shown);
    EXPECT_EQ(shown->IsSelected(), 1);

    // Once the new camera's frame is on screen, its rectangles are the ones.
    ASSERT_TRUE(waitForFrame());
    const CSphere* now = firstAt(device);
    ASSERT_NE(now, shown) << "the pan moved the spheres under the point";
    QTest::mouseClick(view, Qt::LeftButton, {}, click);
    EXPECT_EQ(view->m_pSelected, now);
}

// Windows and documents come and go while frames are drawn: nothing of a
// closed view or document is used after it is gone (the sanitizer run of
// this test proves it), and what stays goes on drawing.
TEST_F(OffThread, WindowsAndDocumentsComeAndGoWhileFramesAreDrawn) {
    useGrid(100000);
    doc->SetModifiedFlag(false);
    const QPoint from(view->width() / 2, view->height() / 2);
    auto pan = [&](CVeltraneView* v) {
        QTest::mousePress(v, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 5; ++i) {
            QMouseEvent e(QEvent::MouseMove, QPointF(from + QPoint(4 * i, 0)),
                          v->mapToGlobal(QPointF(from + QPoint(4 * i, 0))), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
            QApplication::sendEvent(v, &e);
        }
        QTest::mouseRelease(v, Qt::LeftButton, {}, from + QPoint(20, 0));
        v->repaint();   // the paint that asks for the frame
    };
    // A second view of the same scene, both drawing.
    pan(view);
    ASSERT_TRUE(frame()->routeCommand(fw::cmd::WindowNew));
    settle();
    ASSERT_EQ(children().size(), 2u);
    CVeltraneView* second = viewOf(children()[0]) == view ? viewOf(children()[1]) : viewOf(children()[0]);
    pan(second);
    // The first view goes while its frame is drawn; a new scene comes.
    for (fw::MdiChild* child : children())
        if (viewOf(child) == view) child->close();
    settle();
    ASSERT_EQ(children().size(), 1u);
    ASSERT_TRUE(frame()->routeCommand(fw::cmd::FileNew));
    settle();
    ASSERT_EQ(children().size(), 2u);
    // The large scene's last window closes with its frame in flight.
    pan(second);
    for (fw::MdiChild* child : children())
        if (viewOf(child) == second) child->close();
    settle();
    ASSERT_EQ(children().size(), 1u);
    // The new scene is drawn as ever.
    view = activeView();
    ASSERT_NE(view, nullptr);
    doc = view->GetDocument();
    EXPECT_EQ(doc->m_sphereList.GetCount(), 50u);
    const QImage want = reference();
    EXPECT_EQ(screenOnceDrawn([&](const QImage& i) { return i == want; }), want);
}

// A press that clears the pick, or picks another sphere, in a scene the
// render threads draw: the paint right after it shows the old square gone
// (the frame on screen gives back what it kept under it) and the new one
// drawn, before any frame of the new pick; the next frame draws the squares
// exactly. Pixels read back from the view's own framebuffer.
struct ClearingPress {
    const char* name;
    bool onAnother;   // else on empty space
};

class APressOverTheFrameOnScreen : public OffThread, public ::testing::WithParamInterface<ClearingPress> {
protected:
    /// Where the sphere a click at `click` picks lies, in device pixels.
    QRect squareAround(QPoint click) const {
        const qreal ratio = view->devicePixelRatioF();
        const QPoint at = click * ratio;
        const CSphere* picked = firstAt(Point{at.x(), at.y()});
        if (!picked) return {};
        const Rect r = picked->GetRect();
        return QRect(QPoint((r.left + r.right) / 2 - 16, (r.top + r.bottom) / 2 - 16), QSize(33, 33));
    }
};

TEST_P(APressOverTheFrameOnScreen, ShowsTheClearedSquareGoneAtTheNextPaint) {
    // Past the size drawn in the paint, with squares of a few pixels a side.
    useGrid(static_cast<int>(CVeltraneView::kDrawnOffThreadFrom) + 100);
    const qreal ratio = view->devicePixelRatioF();
    const QPoint pick = logicalCentreOf(200);
    const CSphere* first = firstAt(Point{int(pick.x() * ratio), int(pick.y() * ratio)});
    ASSERT_NE(first, nullptr);
    const QRect nearFirst = squareAround(pick);
    QTest::mouseClick(view, Qt::LeftButton, {}, pick);
    ASSERT_EQ(view->m_pSelected, first);
    ASSERT_TRUE(waitForFrame());
    QImage want = reference();
    ASSERT_EQ(screenOnceDrawn([&](const QImage& i) { return i == want; }), want) << "the frame with the square";
    ASSERT_GT(countPixels(want, nearFirst, isYellow), 4);

    const QPoint press = GetParam().onAnother ? logicalCentreOf(450) : QPoint(2, 2);
    const CSphere* second = firstAt(Point{int(press.x() * ratio), int(press.y() * ratio)});
    ASSERT_EQ(second != nullptr, GetParam().onAnother);
    const QRect nearPress = second ? squareAround(press) : QRect(press * ratio - QPoint(16, 16), QSize(33, 33));
    ASSERT_FALSE(nearPress.intersects(nearFirst));
    ASSERT_EQ(countPixels(want, nearPress, isYellow), 0);
    QTest::mouseClick(view, Qt::LeftButton, {}, press);
    ASSERT_EQ(view->m_pSelected, second);
    ASSERT_EQ(first->IsSelected(), 0);
    // The next paint, before any frame of the new pick can be shown.
    const QImage next = picture(view);
    ASSERT_TRUE(drawing()) << "the frame of the new pick is still to come";
    EXPECT_EQ(countPixels(next, nearFirst, isYellow), 0) << "the cleared square is gone at once";
    if (GetParam().onAnother) {
        EXPECT_GT(countPixels(next, nearPress, isYellow), 4) << "the new square shows at once";
    } else {
        want = reference();
        EXPECT_TRUE(next == want) << "pixel for pixel the frame without the square";
    }

    ASSERT_TRUE(waitForFrame());
    want = reference();
    EXPECT_EQ(screenOnceDrawn([&](const QImage& i) { return i == want; }), want)
        << "the next frame draws the squares as every frame does";
}

INSTANTIATE_TEST_SUITE_P(Presses, APressOverTheFrameOnScreen,
                         ::testing::Values(ClearingPress{"OnEmptySpace", false}, ClearingPress{"OnAnotherSphere", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The three ways a frame is drawn: in the paint, by the render threads one
// sphere at a time, by the render threads with one instanced draw.
class PropertiesOnEveryPath : public OffThread, public ::testing::WithParamInterface<int> {};

TEST_P(PropertiesOnEveryPath, AnAcceptedColourShowsOnScreenWithNoOtherEvent) {
    const int count = GetParam();
    useGrid(count);
    const qreal ratio = view->devicePixelRatioF();
    const QPoint click = logicalCentreOf(count / 2);
    const QPoint at = click * ratio;
    const CSphere* target = firstAt(Point{at.x(), at.y()});
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(view, Qt::LeftButton, {}, click);
    ASSERT_EQ(view->m_pSelected, target);
    const QRect near(at - QPoint(16, 16), QSize(33, 33));
    auto red = [](QRgb c) { return qRed(c) > 200 && qGreen(c) == 0 && qBlue(c) == 0; };
    // The pick's mark is on screen first.
    QImage image = screenOnceDrawn([&](const QImage& i) { return countPixels(i, near, isYellow) > 4; });
    ASSERT_GT(countPixels(image, near, isYellow), 4);
    ASSERT_EQ(countPixels(image, near, red), 0);

    ASSERT_TRUE(acceptRedThroughProperties(frame())) << "the dialog came and was accepted";
    ASSERT_EQ(target->m_red, 1.0);
    image = screenOnceDrawn([&](const QImage& i) { return countPixels(i, near, red) > 4; });
    EXPECT_GT(countPixels(image, near, red), 4) << "the accepted colour is on screen";
    ASSERT_TRUE(waitForFrame());
    const QImage want = reference();
    EXPECT_EQ(screenOnceDrawn([&](const QImage& i) { return i == want; }), want)
        << "the screen shows the frame the scene's own headless drawing gives";
}

INSTANTIATE_TEST_SUITE_P(Sizes, PropertiesOnEveryPath,
                         ::testing::Values(50, static_cast<int>(CVeltraneView::kDrawnOffThreadFrom) + 200, 3000));

// The render threads' count from the settings file: a number from 1 to 16
// is kept, anything else (none, 0, too many, not a number) chooses from the
// cores. Seen from outside: a frame of two runs' spheres is drawn in two
// runs, or in one with one context.
struct ThreadsCase {
    const char* name;
    const char* value;   // null: no setting
    bool automatic;      // else one context
};

class RenderThreadsSetting : public OffThread, public ::testing::WithParamInterface<ThreadsCase> {
protected:
    static QSettings settings() {
        return QSettings(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                         QCoreApplication::applicationName());
    }
    void TearDown() override {
        settings().remove(QStringLiteral("Render/Threads"));
        OffThread::TearDown();
    }
};

TEST_P(RenderThreadsSetting, ChoosesHowManyContextsDrawAFrame) {
    start();
    {
        QSettings s = settings();
        if (GetParam().value) s.setValue(QStringLiteral("Render/Threads"), QString::fromLatin1(GetParam().value));
        else s.remove(QStringLiteral("Render/Threads"));
    }
    // Two runs at most (of kMinSpheresPerRun each): two when the cores
    // choose, on any machine of two cores or more.
    fillGrid(static_cast<int>(2 * RenderService::kMinSpheresPerRun));
    const int chosen = std::min(2, RenderService::contextsFor(0, true, std::thread::hardware_concurrency()));
    EXPECT_EQ(RenderService::shared().stats().lastRuns, GetParam().automatic ? chosen : 1);
}

INSTANTIATE_TEST_SUITE_P(Values, RenderThreadsSetting,
                         ::testing::Values(ThreadsCase{"none", nullptr, true}, ThreadsCase{"one", "1", false},
                                           ThreadsCase{"zero", "0", true}, ThreadsCase{"seventeen", "17", true},
                                           ThreadsCase{"negative", "-1", true}, ThreadsCase{"words", "two", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
