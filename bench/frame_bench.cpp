// Frame benchmark: one frame of 10,000 / 100,000 spheres in an 800 x 600
// view on the software rasteriser, drawn as a view's render threads draw it:
// split over several contexts (as many as the renderer chooses here) against
// the same frame drawn by one context.
//
//   frame_bench [--quick]
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "benchsupport.h"
#include "render/framerenderer.h"
#include "scene/veltranedoc.h"

namespace {

constexpr double kGoalRatio = 0.3;
constexpr unsigned kGoalFromCores = 8;   // the goal holds on machines of this many cores
constexpr double kMilli = 1e3;

struct ScopedDoc {
    CVeltraneDoc doc;
    ~ScopedDoc() { doc.DeleteContents(); }
};

// A renderer whose frames the benchmark waits for.
class TimedRenderer {
public:
    explicit TimedRenderer(int contexts)
        : renderer_(contexts, [this] {
              std::lock_guard lock(mutex_);
              news_ = true;
              ready_.notify_one();
          }) {}

    /// One frame, from request to finished picture, in seconds; the number
    /// of contexts that drew it goes to `contexts`.
    double frame(const FrameRequest& request, int* contexts) {
        const double start = bench::now();
        renderer_.submit(request);
        for (;;) {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return news_; });
            news_ = false;
            lock.unlock();
            if (renderer_.failed()) return -1.0;
            if (auto f = renderer_.takeFinished()) {
                if (contexts) *contexts = f->contexts;
                return bench::now() - start;
            }
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    bool news_ = false;
    FrameRenderer renderer_;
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
