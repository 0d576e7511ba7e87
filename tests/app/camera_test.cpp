// The camera a user leaves in a window is the one the file keeps: pan,
// dolly, rotate and the axis toggle with the mouse in the running program,
// File > Save, then the file read back by the scene loader, by the tool in a
// process of its own and by the program opening it again. The document gets
// a view's camera only when that view paints, so with two views the file
// holds the camera of the view painted last.
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <ostream>

#include "apptestsupport.h"
#include "cameravalues.h"
#include "core/documentio.h"
#include "resources/resource.h"

namespace {

using Camera = CameraValues;

// Speeds a user's file may hold, other than a new scene's and exact in
// binary, so that every move below lands on a round number.
constexpr float kTransSpeed = 0.0625f;   // units per pixel
constexpr float kRotSpeed = 0.5f;        // degrees per pixel

/// Numbers the paints of the widgets it watches in the order they come.
class PaintOrder : public QObject {
public:
    void watch(QWidget* w) { w->installEventFilter(this); }
    int lastPaintOf(const QWidget* w) const { return last_.value(w, 0); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint) last_[watched] = ++count_;
        return false;
    }

private:
    int count_ = 0;
    QHash<const QObject*, int> last_;
};

class CameraSave : public RunningApp {
protected:
    void SetUp() override { startWith(0); }
    /// The file holds the new scene's spheres, or `extra` more beyond them
    /// (each a small one inside the view, so that the scene is drawn by the
    /// render threads from 500 spheres on).
    void startWith(int extra) {
        file = dir.filePath("camera.vlt");
        CVeltraneDoc doc;
        doc.OnNewDocument();
        for (int i = 0; i < extra; ++i)
            doc.AddSphere(-4.0 + 8.0 * (i % 100) / 100.0, -3.0 + 6.0 * (i / 100) / 100.0, 0.0,
                          0.0, 0.5, 1.0, 0.02);
        doc.ChangeCamera([&](::Camera& c) { c.transSpeed = kTransSpeed; });
        doc.ChangeCamera([&](::Camera& c) { c.rotSpeed = kRotSpeed; });
        QString error;
        ASSERT_TRUE(fw::saveDocumentFile(doc, file, &error)) << error.toStdString();
        doc.DeleteContents();
        start({file});
        ASSERT_EQ(children().size(), 1u);
    }

    // The mouse as the window system hands it to the main window, which
    // passes it to the view under the pointer (and makes double-clicks).
    static QWindow* windowOf(CVeltraneView* view) { return view->window()->windowHandle(); }
    static QPoint inWindow(CVeltraneView* view, QPoint p) { return view->mapTo(view->window(), p); }
    static void press(CVeltraneView* v, Qt::MouseButton b, QPoint p) {
        QTest::mousePress(windowOf(v), b, {}, inWindow(v, p));
    }
    static void release(CVeltraneView* v, Qt::MouseButton b, QPoint p) {
        QTest::mouseRelease(windowOf(v), b, {}, inWindow(v, p));
    }
    static void move(CVeltraneView* v, QPoint p) { QTest::mouseMove(windowOf(v), inWindow(v, p)); }
    static void doubleClick(CVeltraneView* v, Qt::MouseButton b, QPoint p) {
        QTest::mouseDClick(windowOf(v), b, {}, inWindow(v, p));
    }

    /// Both buttons down, a move by `by`, both up.
    static void rotate(CVeltraneView* v, QPoint from, QPoint by) {
        press(v, Qt::LeftButton, from);
        press(v, Qt::RightButton, from);
        move(v, from + by);
        release(v, Qt::RightButton, from + by);
        release(v, Qt::LeftButton, from + by);
    }
    static void drag(CVeltraneView* v, Qt::MouseButton b, QPoint from, QPoint by) {
        press(v, b, from);
        move(v, from + by);
        release(v, b, from + by);
    }

    /// Every value of the camera moved from the file's, by the mouse alone.
    /// Returns the camera the moves give from the file's camera.
    static Camera navigate(CVeltraneView* v) {
        const QPoint at(v->width() / 2, v->height() / 2);
        rotate(v, at, {6, 4});               // about Y and X
        doubleClick(v, Qt::RightButton, at);   // the horizontal part now turns about Z
        rotate(v, at, {-4, 0});
        drag(v, Qt::LeftButton, at, {32, -16});   // pan right and up
        drag(v, Qt::RightButton, at, {0, -32});   // dolly nearer
        // dx, dy in pixels times the speed; the first rotate turns about Y.
        return {4 * kRotSpeed /* rotX: 4 px down */, 6 * kRotSpeed, -4 * kRotSpeed, 0,
                32 * kTransSpeed, 16 * kTransSpeed, -15.0f + 32 * kTransSpeed, kTransSpeed, kRotSpeed};
    }

    static void save() {
        ASSERT_TRUE(frame()->routeCommand(ID_FILE_SAVE));
    }

    /// The camera in the file, through the program's own loader.
    Camera loaded() const {
        CVeltraneDoc doc;
        QString error;
        EXPECT_TRUE(fw::loadDocumentFile(doc, doc, file, &error)) << error.toStdString();
        doc.DeleteContents();
        return cameraOf(doc);
    }

    /// The camera in the file, as the tool reads it in a process of its own.
    Camera dumped() const {
        QProcess tool;
        tool.start(VELTRANE_SCENE_TOOL, {"dump", file});
        EXPECT_TRUE(tool.waitForFinished(guitest::kPatienceMs));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        const QJsonObject c = QJsonDocument::fromJson(tool.readAllStandardOutput()).object()["camera"].toObject();
        auto f = [&c](const char* name) { return static_cast<float>(c[name].toDouble()); };
        return {f("rotX"), f("rotY"), f("rotZ"), c["axisY"].toInt(-1), f("transX"), f("transY"), f("transZ"),
                f("transSpeed"), f("rotSpeed")};
    }

    QTemporaryDir dir;
    QString file;
};

// Drawn in the paint (50 spheres), by the render threads from the display
// list (700) and with one instanced draw (3,000).
class CameraSaveOnEveryPath : public CameraSave, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override { startWith(GetParam() - 50); }
};

TEST_P(CameraSaveOnEveryPath, EveryValueTheMouseChangedIsInTheSavedFile) {
    CVeltraneView* view = activeView();
    CVeltraneDoc* doc = docOf(children().front());
    ASSERT_EQ(static_cast<int>(doc->m_sphereList.GetCount()), GetParam());
    const Camera expected = navigate(view);
    ASSERT_EQ(cameraOf(*view), expected) << "the mouse reached the view";
    // The camera reaches the document when the view paints the frame that
    // shows it: once the view has painted again and draws nothing more.
    PaintCounter paints(view);
    view->Invalidate();
    ASSERT_TRUE(guitest::waitUntil(
        [&] { return paints.paints > 0 && view->cursor().shape() != Qt::BusyCursor; }, 120000));
    EXPECT_EQ(cameraOf(*doc), expected) << "the document holds the camera on screen";
    EXPECT_FALSE(docOf(children().front())->IsModified()) << "navigation changes no data";
    save();

    EXPECT_EQ(loaded(), expected);
    EXPECT_EQ(dumped(), expected);

    // Opened again, the program's view starts from the saved camera.
    theApp.shutdown();
    start({file});
    ASSERT_EQ(children().size(), 1u);
    EXPECT_EQ(cameraOf(*viewOf(children().front())), expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, CameraSaveOnEveryPath,
                         ::testing::Values(50, static_cast<int>(CVeltraneView::kDrawnOffThreadFrom) + 200, 3000));

TEST_F(CameraSave, TwoViewsOfOneDocumentSaveTheCameraOfTheViewPaintedLast) {
    CVeltraneView* first = activeView();
    PaintOrder order;
    order.watch(first);
    const Camera firstCamera = navigate(first);
    ASSERT_TRUE(guitest::waitUntil([&] { return order.lastPaintOf(first) > 0; }));

    ASSERT_TRUE(frame()->routeCommand(ID_WINDOW_NEW));
    ASSERT_EQ(children().size(), 2u);
    CVeltraneView* second = activeView();
    ASSERT_NE(second, first);
    order.watch(second);
    EXPECT_EQ(cameraOf(*second), firstCamera) << "a new view starts from the document's camera";
    // The second view, on top, pans back the other way and dollies out.
    const QPoint at(second->width() / 2, second->height() / 2);
    drag(second, Qt::LeftButton, at, {-48, 16});
    drag(second, Qt::RightButton, at, {0, 16});
    const Camera secondCamera = cameraOf(*second);
    ASSERT_NE(secondCamera, firstCamera);
    ASSERT_EQ(cameraOf(*first), firstCamera) << "each view has a camera of its own";

    ASSERT_TRUE(guitest::waitUntil([&] { return order.lastPaintOf(second) > order.lastPaintOf(first); }));
    save();
    EXPECT_EQ(loaded(), secondCamera) << "the second view painted last";

    first->Invalidate();
    ASSERT_TRUE(guitest::waitUntil([&] { return order.lastPaintOf(first) > order.lastPaintOf(second); }));
    save();
    EXPECT_EQ(loaded(), firstCamera) << "the first view painted last";
    EXPECT_EQ(dumped(), firstCamera);
}

}  // namespace
