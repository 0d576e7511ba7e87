// Two views of one scene side by side, showing different cameras, in the
// real program: a press picks the sphere drawn under the pointer in the view
// pressed, whatever the other view painted since; the document (and so a
// save) holds the camera of the view that painted last, and activating a
// window, by a right click or by its title bar, is no paint of its view.
// At each size: drawn in the paint, and by the render threads.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QTemporaryDir>
#include <cmath>
#include <ostream>

#include "apptestsupport.h"
#include "cameravalues.h"
#include "framerects.h"
#include "core/documentio.h"
#include "resources/resource.h"

namespace {

// Long enough for a frame of the largest scene here on a busy machine under
// the sanitizers; every wait ends as soon as its condition holds.
constexpr int kFramePatienceMs = 60000;

using CameraState = CameraValues;

class TwoViews : public RunningApp, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        file = dir.filePath("grid.vlt");
        writeGrid(GetParam());
        start({file});
        ASSERT_TRUE(frame()->routeCommand(ID_WINDOW_NEW));
        ASSERT_TRUE(frame()->routeCommand(ID_WINDOW_TILE_HORZ));
        settle();
        const auto list = children();
        ASSERT_EQ(list.size(), 2u);
        a = viewOf(list[0]);
        b = viewOf(list[1]);
        doc = docOf(list[0]);
        ASSERT_EQ(doc, docOf(list[1]));
        ASSERT_FALSE(list[0]->geometry().intersects(list[1]->geometry())) << "side by side";
        ASSERT_TRUE(shown(a) && shown(b)) << "both views show a frame of their own camera";
    }

    /// Spheres on a grid across the middle of the view, small enough that
    /// a pan of a few pixels moves a sphere from under the pointer.
    void writeGrid(int count) {
        CVeltraneDoc grid;
        grid.OnNewDocument();
        grid.DeleteContents();
        const int columns = std::max(2, static_cast<int>(std::ceil(std::sqrt(count * 4.0 / 3.0))));
        const int rows = (count + columns - 1) / columns;
        const double spacing = 8.0 / (columns - 1);
        for (int i = 0; i < count; ++i)
            grid.AddSphere(-4.0 + spacing * (i % columns),
                           -spacing * (rows - 1) / 2.0 + spacing * (i / columns), 0.0, 0.0,
                           0.0, 1.0, spacing / 4.0);
        QString error;
        ASSERT_TRUE(fw::saveDocumentFile(grid, file, &error)) << error.toStdString();
        grid.DeleteContents();
    }

    static bool busy(const CVeltraneView* v) { return v->cursor().shape() == Qt::BusyCursor; }
    /// Until the view has no frame in flight and has painted since `paints` grew.
    static bool shown(CVeltraneView* v) {
        PaintCounter paints(v);
        v->Invalidate();
        return guitest::waitUntil([&] { return paints.paints > 0 && !busy(v); }, kFramePatienceMs);
    }

    static QWindow* windowOf(CVeltraneView* v) { return v->window()->windowHandle(); }
    static QPoint inWindow(CVeltraneView* v, QPoint p) { return v->mapTo(v->window(), p); }
    static void drag(CVeltraneView* v, Qt::MouseButton button, QPoint from, QPoint by) {
        QTest::mousePress(windowOf(v), button, {}, inWindow(v, from));
        QTest::mouseMove(windowOf(v), inWindow(v, from + by));
        QTest::mouseRelease(windowOf(v), button, {}, inWindow(v, from + by));
    }
    static QPoint middle(const CVeltraneView* v) { return {v->width() / 2, v->height() / 2}; }

    std::vector<Rect> rectsSeenBy(CVeltraneView* v) { return framerects::seenWith(*doc, *v, v); }
    static int firstHolding(const std::vector<Rect>& rects, Point p) { return framerects::firstHolding(rects, p); }
    int indexOf(const CSphere* sphere) const { return framerects::indexOf(*doc, sphere); }

    /// A point (in logical pixels of `v`) at the centre of a sphere `v`
    /// shows, under which `other` shows another sphere or none.
    QPoint pointPickingApart(CVeltraneView* v, const std::vector<Rect>& mine, const std::vector<Rect>& theirs,
                             int* expected) {
        const qreal ratio = v->devicePixelRatioF();
        for (std::size_t i = mine.size() / 3; i < mine.size(); ++i) {
            const Point centre{(mine[i].left + mine[i].right) / 2, (mine[i].top + mine[i].bottom) / 2};
            const QPoint logical(int(centre.x / ratio), int(centre.y / ratio));
            const Point device{int(std::floor(logical.x() * ratio)), int(std::floor(logical.y() * ratio))};
            if (logical.x() < 4 || logical.y() < 4 || logical.x() > v->width() - 4 || logical.y() > v->height() - 4)
                continue;
            const int here = firstHolding(mine, device);
            if (here >= 0 && here != firstHolding(theirs, device)) {
                *expected = here;
                return logical;
            }
        }
        ADD_FAILURE() << "no sphere that the two views show apart";
        return {};
    }

    /// A click at `at` in `v` picks the sphere its own picture shows there.
    void expectClickPicksWhatTheViewShows(CVeltraneView* v, CVeltraneView* other) {
        const std::vector<Rect> mine = rectsSeenBy(v);
        const std::vector<Rect> theirs = rectsSeenBy(other);
        int expected = -1;
        const QPoint at = pointPickingApart(v, mine, theirs, &expected);
        QTest::mouseClick(windowOf(v), Qt::LeftButton, {}, inWindow(v, at));
        ASSERT_NE(v->m_pSelected, nullptr) << "the click at " << at.x() << "," << at.y() << " picked nothing";
        EXPECT_EQ(indexOf(v->m_pSelected), expected) << "the sphere under the pointer in the view clicked";
        ASSERT_TRUE(shown(v));
    }

    /// Its window made active by a click on its title bar.
    static void activateByTitleBar(CVeltraneView* v) {
        auto* sub = qobject_cast<QMdiSubWindow*>(v->parentWidget());
        ASSERT_NE(sub, nullptr);
        const int titleHeight = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
        QTest::mouseClick(windowOf(v), Qt::LeftButton, {},
                          sub->mapTo(v->window(), QPoint(sub->width() / 2, titleHeight / 2)));
        ASSERT_TRUE(guitest::waitUntil([&] { return frame()->activeView() == v; })) << "the title bar activates";
    }
    /// Its window made active by a right click in the view.
    static void activateByRightClick(CVeltraneView* v) {
        QTest::mouseClick(windowOf(v), Qt::RightButton, {}, inWindow(v, middle(v)));
        ASSERT_TRUE(guitest::waitUntil([&] { return frame()->activeView() == v; })) << "the right click activates";
    }
    /// The paints the window system brings, and one more redraw Qt makes of
    /// its own accord, as on a restyle.
    static void redrawnByQt(CVeltraneView* v) {
        settle();
        v->grabFramebuffer();
        settle();
    }

    CameraState saved() {
        if (!frame()->routeCommand(ID_FILE_SAVE)) ADD_FAILURE() << "saved";
        CVeltraneDoc read;
        QString error;
        EXPECT_TRUE(fw::loadDocumentFile(read, read, file, &error)) << error.toStdString();
        read.DeleteContents();
        return cameraOf(read);
    }

    QTemporaryDir dir;
    QString file;
    CVeltraneView* a = nullptr;
    CVeltraneView* b = nullptr;
    CVeltraneDoc* doc = nullptr;
};

TEST_P(TwoViews, APressPicksByTheViewClickedAndTheDocumentHoldsTheCameraOfTheViewPaintedLast) {
    // A pan in A: its picture and camera now differ from B's.
    drag(a, Qt::LeftButton, middle(a), {-24, 10});
    ASSERT_TRUE(shown(a));
    ASSERT_NE(cameraOf(*a), cameraOf(*b));
    EXPECT_EQ(cameraOf(*doc), cameraOf(*a)) << "A painted last";

    // A press in B picks by B's picture, and B, repainted, hands the document its camera.
    expectClickPicksWhatTheViewShows(b, a);
    EXPECT_EQ(cameraOf(*doc), cameraOf(*b)) << "B painted last";

    // And the other way round.
    expectClickPicksWhatTheViewShows(a, b);
    EXPECT_EQ(cameraOf(*doc), cameraOf(*a)) << "A painted last";

    // B made active without a paint of its own, by its title bar and by a
    // right click: the document keeps A's.
    activateByTitleBar(b);
    redrawnByQt(b);
    EXPECT_EQ(cameraOf(*doc), cameraOf(*a)) << "activating B by its title bar is no paint of B's";
    expectClickPicksWhatTheViewShows(a, b);
    activateByRightClick(b);
    redrawnByQt(b);
    EXPECT_EQ(cameraOf(*doc), cameraOf(*a)) << "a right click in B paints nothing";
    EXPECT_EQ(saved(), cameraOf(*a)) << "a save writes the camera of the view that painted last";
}

// A part of a view uncovered on screen is a paint of its own: A, half under
// B, hands the document its camera once B moves off it.
TEST_P(TwoViews, AViewUncoveredOnScreenHandsTheDocumentItsCamera) {
    drag(a, Qt::LeftButton, middle(a), {-24, 10});
    ASSERT_TRUE(shown(a));
    auto* subA = qobject_cast<QMdiSubWindow*>(a->parentWidget());
    auto* subB = qobject_cast<QMdiSubWindow*>(b->parentWidget());
    subB->move(subA->x() + subA->width() / 3, subA->y() + subA->height() / 3);
    subB->mdiArea()->setActiveSubWindow(subB);   // on top
    ASSERT_TRUE(shown(b));
    ASSERT_EQ(cameraOf(*doc), cameraOf(*b)) << "B painted last";
    ASSERT_TRUE(subA->geometry().intersects(subB->geometry())) << "B covers part of A";
    PaintCounter paints(a);
    subB->move(subA->x() + subA->width() + 10, subB->y());
    ASSERT_TRUE(guitest::waitUntil([&] { return paints.paints > 0 && !busy(a); }, kFramePatienceMs));
    EXPECT_EQ(cameraOf(*doc), cameraOf(*a)) << "A, uncovered, painted last";
}

INSTANTIATE_TEST_SUITE_P(Sizes, TwoViews,
                         ::testing::Values(50, static_cast<int>(CVeltraneView::kDrawnOffThreadFrom) + 200, 3000));

}  // namespace
