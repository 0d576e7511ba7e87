// Paint benchmark: one frame of 1,000 / 10,000 / 100,000 spheres in an
// 800 x 600 view, drawn headless by the code the view paints with.
//
//   paint_bench --gpu-like [--quick]   Mesa's no-op driver: the CPU cost a
//                                      graphics card leaves, against the
//                                      straightforward path
//   paint_bench --llvmpipe [--quick]   the software rasteriser, against one
//                                      instanced draw of the same geometry
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "benchsupport.h"
#include "instancedfloor.h"
#include "scene/offscreenrender.h"
#include "scene/veltranedoc.h"
#include "straightforwardpaint.h"

namespace {

constexpr double kGpuLikeGoalMicroseconds = 2.0;
constexpr double kGpuLikeGoalRatio = 0.25;
constexpr int kGpuLikeGoalFrom = 10000;   // the goal holds for large scenes
constexpr double kSoftwareGoalRatio = 1.2;
constexpr double kMicro = 1e6;
constexpr double kMilli = 1e3;

// Enough repeats for a steady median, fewer for the large scenes.
int repeatsFor(int spheres, bool quick) {
    if (quick) return 3;
    return spheres >= 100000 ? 7 : 15;
}

void frame(OffscreenRenderer& renderer, CVeltraneDoc& doc) {
    renderer.drawFrame(doc);
    glFinish();
}

struct ScopedDoc {
    CVeltraneDoc doc;
    ~ScopedDoc() { doc.DeleteContents(); }
};

}  // namespace

int main(int argc, char** argv) {
    const bool quick = bench::hasFlag(argc, argv, "--quick");
    const bool gpuLike = bench::hasFlag(argc, argv, "--gpu-like");
    if (!gpuLike && !bench::hasFlag(argc, argv, "--llvmpipe")) {
        std::fprintf(stderr, "usage: paint_bench --gpu-like|--llvmpipe [--quick]\n");
        return 2;
    }
    // The driver is chosen when the display is first opened, below.
    if (gpuLike) setenv("GALLIUM_NOOP", "1", 1);
    else unsetenv("GALLIUM_NOOP");

    OffscreenRenderer renderer;
    std::string error;
    if (!renderer.create(bench::kViewWidth, bench::kViewHeight, &error)) {
        std::fprintf(stderr, "paint_bench: %s\n", error.c_str());
        return 1;
    }
    const std::vector<int> sizes = quick ? std::vector<int>{1000, 10000} : std::vector<int>{1000, 10000, 100000};
    for (int spheres : sizes) {
        ScopedDoc scene;
        bench::makeGridScene(scene.doc, spheres);
        const int repeats = repeatsFor(spheres, quick);
        const std::string size = bench::withCommas(spheres) + " spheres";
        if (gpuLike) {
            StraightforwardPaint reference;
            frame(renderer, scene.doc);   // first frames build what later frames reuse
            reference.drawFrame(scene.doc);
            const auto [program, plain] = bench::timeSideBySide(
                repeats, [&] { frame(renderer, scene.doc); }, [&] { reference.drawFrame(scene.doc); });
            bench::Row row{"paint, GPU-like, " + size, program / spheres * kMicro, plain / spheres * kMicro,
                           "us/sphere", "straightforward path", "-", {}};
            if (spheres >= kGpuLikeGoalFrom) {
                row.goal = "<= 2 us/sphere, ratio <= 0.25";
                row.met = row.program <= kGpuLikeGoalMicroseconds && row.program <= kGpuLikeGoalRatio * row.reference;
            }
            bench::printRow(row);
        } else {
            InstancedFloor floor;
            if (!floor.create(scene.doc, &error)) {
                std::fprintf(stderr, "paint_bench: %s\n", error.c_str());
                return 1;
            }
            frame(renderer, scene.doc);
            floor.drawFrame(scene.doc);
            const auto [program, instanced] = bench::timeSideBySide(
                repeats, [&] { frame(renderer, scene.doc); }, [&] { floor.drawFrame(scene.doc); });
            bench::Row row{"paint, llvmpipe, " + size, program * kMilli, instanced * kMilli, "ms/frame",
                           "one instanced draw", "ratio <= 1.2", program <= kSoftwareGoalRatio * instanced};
            bench::printRow(row);
        }
    }
    return 0;
}
