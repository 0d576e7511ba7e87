// Frame-show benchmark: what showing a finished frame costs the
// user-interface thread in a view of 1,000,000 spheres (800 x 600, the
// software rasteriser): the paint that takes the frame, hands its places and
// camera to the document and puts its picture on screen, once per camera
// key. The reference is the walk that gives every sphere its place by
// projecting it on the user-interface thread (CVeltraneDoc::ProjectSpheres).
//
//   frameshow_bench [--quick]   (needs a display)
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "benchsupport.h"
#include "scene/veltranedoc.h"
#include "view/veltraneview.h"

namespace {
constexpr int kSpheres = 1000000;
constexpr int kQuickSpheres = 100000;
constexpr int kRepeats = 9;
constexpr int kQuickRepeats = 3;
constexpr int kBoundMs = 600000;   // only a hang reaches it
constexpr double kGoalMs = 20.0;

bool runUntil(const std::function<bool()>& done) {
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > kBoundMs) return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// The program's view, each paint timed; the paints that handed a frame's
// places to the document are the ones that showed a new frame.
class TimedView : public CVeltraneView {
public:
    std::vector<double> shows;   // seconds
    void OnPaint() override {
        const std::uint64_t before = GetDocument()->ProjectionStamp();
        const double t0 = bench::now();
        CVeltraneView::OnPaint();
        const double took = bench::now() - t0;
        if (GetDocument()->ProjectionStamp() != before) shows.push_back(took);
    }
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool quick = bench::hasFlag(argc, argv, "--quick");
    const int spheres = quick ? kQuickSpheres : kSpheres;
    const int repeats = quick ? kQuickRepeats : kRepeats;
    CVeltraneDoc doc;
    bench::makeGridScene(doc, spheres);

    TimedView view;
    view.attachDocument(&doc);
    view.resize(bench::kViewWidth, bench::kViewHeight);
    view.show();
    view.initialUpdate();
    if (!runUntil([&] { return !view.shows.empty() && view.cursor().shape() != Qt::BusyCursor; })) {
        std::fprintf(stderr, "frameshow_bench: the view showed no frame\n");
        return 1;
    }
    // Each camera key asks for a new exact frame; its paint on arrival is timed.
    view.shows.clear();
    for (int i = 0; i < repeats; ++i) {
        view.OnKeyDown(i % 2 ? Qt::Key_Left : Qt::Key_Right, Qt::ControlModifier);
        if (!runUntil([&] {
                return view.shows.size() > static_cast<std::size_t>(i) && view.cursor().shape() != Qt::BusyCursor;
            })) {
            std::fprintf(stderr, "frameshow_bench: a frame never came\n");
            return 1;
        }
    }
    // The walk the hand-over saves, with the last frame's own projection, in
    // a scene of its own (the view's document stays as its frame left it).
    const CSphere* first = doc.m_sphereList.GetHead();
    Projection projection;
    std::copy_n(first->m_viewport(), 4, projection.viewport);
    std::copy_n(first->m_modelview(), 16, projection.modelview);
    std::copy_n(first->m_projection(), 16, projection.projection);
    CVeltraneDoc walked;
    bench::makeGridScene(walked, spheres);
    std::vector<double> walks;
    for (int i = 0; i < repeats; ++i) {
        const double t0 = bench::now();
        walked.ProjectSpheres(projection, nullptr);
        walks.push_back(bench::now() - t0);
    }
    walked.DeleteContents();
    const double show = bench::median(view.shows) * 1e3;
    const double walk = bench::median(walks) * 1e3;
    view.hide();
    doc.DeleteContents();
    bench::printRow({"showing a frame, " + bench::withCommas(spheres) + " spheres, on the user-interface thread", show,
                     walk, "ms", "projecting every sphere there", "<= 20 ms", show <= kGoalMs});
    return 0;
}
