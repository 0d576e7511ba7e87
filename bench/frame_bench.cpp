// Frame benchmark: one frame of 10,000 / 100,000 spheres in an 800 x 600
// view on the software rasteriser, drawn as the render service draws a view's
// frame: split over several contexts (as many as it chooses here) against
// the same frame drawn by one context. Then, on 1,000,000 spheres (100,000
// with --quick), as the render threads draw them: the frame of the camera
// moved in until about a tenth of the spheres are in view, against the whole
// scene's frame; and the quick frame of the whole scene against its exact
// frame.
//
//   frame_bench [--quick]
#include <GL/gl.h>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "benchsupport.h"
#include "render/frustum.h"
#include "render/glscene.h"
#include "render/headlessgl.h"
#include "render/projectioncapture.h"
#include "render/renderservice.h"
#include "scene/veltranedoc.h"

namespace {

constexpr double kGoalRatio = 0.3;
constexpr double kZoomedGoalRatio = 0.2;
constexpr double kZoomedShare = 0.1;   // of the spheres in view, zoomed in
constexpr unsigned kGoalFromCores = 8;   // the goal holds on machines of this many cores
constexpr double kMilli = 1e3;

struct ScopedDoc {
    CVeltraneDoc doc;
    ~ScopedDoc() { doc.DeleteContents(); }
};

// A render service of its own, whose frames the benchmark waits for.
class TimedRenderer {
public:
    explicit TimedRenderer(int contexts) : service_(options(contexts)) {}

    /// One frame, from request to finished picture, in seconds; the number
    /// of contexts that drew it goes to `contexts`.
    double frame(const FrameRequest& request, int* contexts) {
        const double start = bench::now();
        const std::unique_ptr<Frame> f = service_.drawNow(request);
        if (!f->error.empty()) return -1.0;
        if (contexts) *contexts = f->contexts;
        return bench::now() - start;
    }

private:
    static RenderService::Options options(int contexts) {
        RenderService::Options o;
        o.contexts = contexts;
        return o;
    }
    RenderService service_;
};

// The share of the scene's spheres a frame of `camera` keeps in view (its
// cull), with the projection a view of the benchmark's size draws with.
double shareInView(const SceneSnapshot& scene, const Camera& camera) {
    glPushMatrix();
    glscene::ApplyCamera(camera);
    const Frustum frustum(CaptureProjection());
    glPopMatrix();
    std::size_t shown = 0;
    for (std::size_t i = 0; i < scene.count(); ++i) shown += frustum.mayShow(scene.sphere(i));
    return static_cast<double>(shown) / static_cast<double>(scene.count());
}

// The camera moved in along its axis until about `share` of the spheres are
// in view; a context with the view's projection is current.
Camera zoomedIn(const SceneSnapshot& scene, Camera camera, double share) {
    float farther = camera.transZ, nearer = 0.0f;
    for (int i = 0; i < 40; ++i) {
        camera.transZ = (farther + nearer) / 2.0f;
        (shareInView(scene, camera) > share ? farther : nearer) = camera.transZ;
    }
    return camera;
}

// The rows of a zoomed-in frame and of a quick one, all three frames timed
// in turn.
bool zoomAndQuickRows(int spheres, bool quick) {
    ScopedDoc s;
    bench::makeGridScene(s.doc, spheres);
    FrameRequest whole;
    whole.scene = SceneSnapshot::of(s.doc);
    whole.camera = s.doc.GetCamera();
    whole.width = bench::kViewWidth;
    whole.height = bench::kViewHeight;
    FrameRequest zoomed = whole;
    double share = 0.0;
    {
        HeadlessGl gl;
        std::string error;
        if (!gl.create(bench::kViewWidth, bench::kViewHeight, &error)) {
            std::fprintf(stderr, "frame_bench: %s\n", error.c_str());
            return false;
        }
        glscene::SetProjection(bench::kViewWidth, bench::kViewHeight);
        zoomed.camera = zoomedIn(*whole.scene, whole.camera, kZoomedShare);
        share = shareInView(*whole.scene, zoomed.camera);
    }
    FrameRequest quickFrame = whole;
    quickFrame.quick = true;
    TimedRenderer renderer(0);
    int contexts = 0;
    if (renderer.frame(whole, &contexts) < 0 || renderer.frame(zoomed, nullptr) < 0 ||
        renderer.frame(quickFrame, nullptr) < 0) {
        std::fprintf(stderr, "frame_bench: no headless GL for the render threads\n");
        return false;
    }
    const int repeats = quick ? 2 : 3;
    std::vector<double> zoomedTimes, wholeTimes, quickTimes;
    for (int i = 0; i < repeats; ++i) {
        zoomedTimes.push_back(renderer.frame(zoomed, nullptr));
        wholeTimes.push_back(renderer.frame(whole, nullptr));
        quickTimes.push_back(renderer.frame(quickFrame, nullptr));
    }
    const double zoomedTime = bench::median(zoomedTimes), wholeTime = bench::median(wholeTimes);
    const double quickTime = bench::median(quickTimes);
    const std::string size = bench::withCommas(spheres) + " spheres";
    const std::string threads = std::to_string(contexts) + " contexts";

    bench::Row zoom;
    zoom.name = "frame, llvmpipe, " + size + ", zoomed in (" + std::to_string(std::lround(share * 100)) +
                "% in view), " + threads;
    zoom.program = zoomedTime * kMilli;
    zoom.reference = wholeTime * kMilli;
    zoom.unit = "ms/frame";
    zoom.referenceName = "the whole scene in view";
    zoom.goal = "ratio <= 0.2";
    zoom.met = zoomedTime <= kZoomedGoalRatio * wholeTime;
    bench::printRow(zoom);

    bench::Row quickRow;
    quickRow.name = "quick frame, llvmpipe, " + size + ", whole scene in view, " + threads;
    quickRow.program = quickTime * kMilli;
    quickRow.reference = wholeTime * kMilli;
    quickRow.unit = "ms/frame";
    quickRow.referenceName = "the exact frame";
    quickRow.goal = "-";
    bench::printRow(quickRow);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = bench::hasFlag(argc, argv, "--quick");
    const unsigned cores = std::thread::hardware_concurrency();
    for (int spheres : {10000, 100000}) {
        if (quick && spheres > 10000) break;
        ScopedDoc s;
        bench::makeGridScene(s.doc, spheres);
        FrameRequest request;
        request.scene = SceneSnapshot::of(s.doc);
        request.camera = s.doc.GetCamera();
        request.width = bench::kViewWidth;
        request.height = bench::kViewHeight;
        TimedRenderer parallel(0), single(1);
        int contexts = 0;
        // A first frame of each makes the contexts and their geometry.
        if (parallel.frame(request, &contexts) < 0 || single.frame(request, nullptr) < 0) {
            std::fprintf(stderr, "frame_bench: no headless GL for the render threads\n");
            return 1;
        }
        const int repeats = quick ? 2 : (spheres >= 100000 ? 3 : 7);
        const auto [program, reference] = bench::timeSideBySide(
            repeats, [&] { parallel.frame(request, nullptr); }, [&] { single.frame(request, nullptr); });
        const double ratio = program / reference;
        bench::Row row;
        row.name = "frame, llvmpipe, " + bench::withCommas(spheres) + " spheres, " + std::to_string(contexts) +
                   " contexts (" + std::to_string(cores) + " cores)";
        row.program = program * kMilli;
        row.reference = reference * kMilli;
        row.unit = "ms/frame";
        row.referenceName = "one context";
        row.goal = "ratio <= 0.3 on 8 cores or more";
        if (cores >= kGoalFromCores) row.met = ratio <= kGoalRatio;
        bench::printRow(row);
    }
    return zoomAndQuickRows(quick ? 100000 : 1000000, quick) ? 0 : 1;
}
