// Stall benchmark: the longest gap of a 5 ms timer on the user-interface
// thread while a view of 100,000 spheres follows a two-second camera drag
// and then shows its last frame, in an 800 x 600 window on the software
// rasteriser. The program's view draws its frames on render threads; the
// reference is the same drag drawn in the paint, on the user-interface
// thread, by the same drawing code.
//
//   stall_bench [--quick]   (needs a display)
#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <vector>

#include "benchsupport.h"
#include "render/glscene.h"
#include "render/scenedrawing.h"
#include "render/scenesnapshot.h"
#include "scene/veltranedoc.h"
#include "view/veltraneview.h"

namespace {
constexpr int kSpheres = 100000;
constexpr int kQuickSpheres = 20000;
constexpr int kTickMs = 5;
constexpr int kMoves = 20;
constexpr int kMoveEveryMs = 100;      // 20 moves over two seconds
constexpr int kSettleTimeoutMs = 600000;
constexpr double kGoalMs = 50.0;

// The drag as a view used to draw it: every paint draws the whole frame.
class PaintThreadView : public QOpenGLWidget {
public:
    explicit PaintThreadView(CVeltraneDoc& doc) : doc_(doc) {}
    Camera camera;
    int paints = 0;

protected:
    void initializeGL() override { glscene::InitState(); }
    void resizeGL(int w, int h) override { glscene::SetProjection(w, h); }
    void paintGL() override {
        if (!scene_) scene_ = SceneSnapshot::of(doc_);
        scenedrawing::FrameInput input;
        input.scene = scene_.get();
        input.camera = camera;
        input.run = {0, scene_->count()};
        scenedrawing::DrawFrame(input, nullptr);
        ++paints;
    }

private:
    CVeltraneDoc& doc_;
    std::shared_ptr<const SceneSnapshot> scene_;
};

// Runs the event loop until `done` holds, measuring the longest gap between
// ticks of a 5 ms timer; returns it in milliseconds.
double longestGapUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.elapsed(), longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 t = clock.elapsed();
        longest = std::max(longest, t - last);
        last = t;
    });
    tick.start(kTickMs);
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < kSettleTimeoutMs) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return static_cast<double>(std::max(longest, clock.elapsed() - last));
}

// A drag of kMoves moves, one every kMoveEveryMs; `step` makes move i.
void scheduleDrag(QObject* owner, const std::function<void(int)>& step, bool* finished) {
    for (int i = 1; i <= kMoves; ++i)
        QTimer::singleShot(i * kMoveEveryMs, owner, [=] {
            step(i);
            if (i == kMoves) *finished = true;
        });
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool quick = bench::hasFlag(argc, argv, "--quick");
    const int spheres = quick ? kQuickSpheres : kSpheres;
    CVeltraneDoc doc;
    bench::makeGridScene(doc, spheres);

    // The program's view.
    CVeltraneView view;
    view.attachDocument(&doc);
    view.resize(bench::kViewWidth, bench::kViewHeight);
    view.show();
    view.initialUpdate();
    auto settled = [&] {
        return view.cursor().shape() != Qt::BusyCursor && doc.m_transX == view.m_transX &&
               !doc.m_sphereList.GetHead()->GetRect().isEmpty();
    };
    longestGapUntil(settled);   // the first frame
    bool dragged = false;
    const fw::ClientPoint from{bench::kViewWidth / 2, bench::kViewHeight / 2};
    view.OnLButtonDown(fw::mouseflags::LeftButton, from);
    scheduleDrag(&view, [&](int i) { view.OnMouseMove(fw::mouseflags::LeftButton, {from.x + 3 * i, from.y}); },
                 &dragged);
    const double program = longestGapUntil([&] { return dragged && settled(); });
    view.OnLButtonUp(0, {from.x + 3 * kMoves, from.y});
    const bool lastCameraShown = doc.m_transX == view.m_transX;
    view.hide();

    // The reference: the same drag, every frame drawn in the paint.
    PaintThreadView reference(doc);
    reference.resize(bench::kViewWidth, bench::kViewHeight);
    reference.camera = {doc.m_transX, 0.0f, -15.0f, 0.0f, 0.0f, 0.0f};
    reference.show();
    longestGapUntil([&] { return reference.paints > 0; });
    bool referenceDragged = false;
    const float startX = reference.camera.transX;
    const int paintsBefore = reference.paints;
    scheduleDrag(&reference,
                 [&](int i) {
                     reference.camera.transX = startX + 0.06f * static_cast<float>(i);
                     reference.update();
                 },
                 &referenceDragged);
    const double paintThread = longestGapUntil([&] { return referenceDragged && reference.paints > paintsBefore; });

    doc.DeleteContents();
    if (!lastCameraShown) {
        std::fprintf(stderr, "stall_bench: the view did not show the last camera\n");
        return 1;
    }
    bench::printRow({"longest stall, drag over " + bench::withCommas(spheres) + " spheres", program, paintThread,
                     "ms", "the drag drawn on the user-interface thread", "<= 50 ms", program <= kGoalMs});
    return 0;
}
