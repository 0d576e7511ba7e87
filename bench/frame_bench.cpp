// Frame benchmark: one frame of 10,000 / 100,000 spheres in an 800 x 600
// view on the software rasteriser, drawn as the render service draws a
// view's frame: split over several contexts (as many as it chooses here)
// against the same frame drawn by one context.
//
//   frame_bench [--quick]
#include <cstdio>
#include <string>
#include <thread>

#include "benchsupport.h"
#include "render/renderservice.h"
#include "scene/veltranedoc.h"

namespace {

constexpr double kGoalRatio = 0.3;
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
        request.camera = {s.doc.m_transX, s.doc.m_transY, s.doc.m_transZ, s.doc.m_rotX, s.doc.m_rotY, s.doc.m_rotZ};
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
    return 0;
}
