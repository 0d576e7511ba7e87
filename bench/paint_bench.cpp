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
#include "render/offscreenrender.h"
#include "scene/veltranedoc.h"
#include "straightforwardpaint.h"

namespace {

constexpr double kGpuLikeGoalMicroseconds = 2.0;
constexpr double kGpuLikeGoalRatio = 0.25;
constexpr int kGpuLikeGoalFrom = 10000;   // the goals hold for large scenes
constexpr double kInstancedGoalMicroseconds = 0.05;
constexpr int kInstancedGpuLikeFrom = 100000;
constexpr double kSoftwareGoalRatio = 0.6;
constexpr double kMicro = 1e6;
constexpr double kMilli = 1e3;

// Enough repeats for a steady median, fewer for the large scenes.
int repeatsFor(int spheres, bool quick) {
    if (quick) return 3;
    if (spheres >= 1000000) return 5;
    return spheres >= 100000 ? 3 : 11;
}

void frame(OffscreenRenderer& renderer, CVeltraneDoc& doc) {
    renderer.drawFrame(doc);
    glFinish();
}

struct ScopedDoc {
    CVeltraneDoc doc;
    ~ScopedDoc() { doc.DeleteContents(); }
};

const char* pathName(bool instanced) { return instanced ? "instanced" : "display list"; }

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

    // The program's two paths, each in a context of its own: the display
    // list of OpenGL 1.1, and the instanced draw (forced for every size, so
    // that both are measured at each size; the view uses it from 1,000).
    OffscreenRenderer listRenderer, instancedRenderer;
    std::string error;
    if (!listRenderer.create(bench::kViewWidth, bench::kViewHeight, &error,
                             OffscreenRenderer::SpherePath::DisplayList) ||
        !instancedRenderer.create(bench::kViewWidth, bench::kViewHeight, &error,
                                  OffscreenRenderer::SpherePath::Instanced)) {
        std::fprintf(stderr, "paint_bench: %s\n", error.c_str());
        return 1;
    }
    if (!instancedRenderer.instanced()) {
        std::fprintf(stderr, "paint_bench: the context offers no instanced draw\n");
        return 1;
    }
    std::vector<int> sizes = quick ? std::vector<int>{1000, 10000} : std::vector<int>{1000, 10000, 100000};
    if (gpuLike && !quick) sizes.push_back(1000000);
    for (int spheres : sizes) {
        ScopedDoc scene;
        bench::makeGridScene(scene.doc, spheres);
        const int repeats = repeatsFor(spheres, quick);
        const std::string size = bench::withCommas(spheres) + " spheres";
        frame(listRenderer, scene.doc);   // first frames build what later frames reuse
        frame(instancedRenderer, scene.doc);
        if (gpuLike) {
            if (spheres < 1000000) {
                StraightforwardPaint reference;
                listRenderer.gl().makeCurrent();
                reference.drawFrame(scene.doc);
                const auto [program, plain] = bench::timeSideBySide(
                    repeats, [&] { frame(listRenderer, scene.doc); },
                    [&] {
                        listRenderer.gl().makeCurrent();
                        reference.drawFrame(scene.doc);
                    });
                bench::Row row{"paint, GPU-like, " + size + ", display list", program / spheres * kMicro,
                               plain / spheres * kMicro, "us/sphere", "straightforward path", "-", {}};
                if (spheres >= kGpuLikeGoalFrom) {
                    row.goal = "<= 2 us/sphere, ratio <= 0.25";
                    row.met =
                        row.program <= kGpuLikeGoalMicroseconds && row.program <= kGpuLikeGoalRatio * row.reference;
                }
                bench::printRow(row);
            }
            if (spheres >= kInstancedGpuLikeFrom || quick) {
                const auto [program, list] = bench::timeSideBySide(
                    repeats, [&] { frame(instancedRenderer, scene.doc); }, [&] { frame(listRenderer, scene.doc); });
                bench::Row row{"paint, GPU-like, " + size + ", instanced", program / spheres * kMicro,
                               list / spheres * kMicro, "us/sphere", "the display list path", "-", {}};
                if (spheres >= kInstancedGpuLikeFrom) {
                    row.goal = "<= 0.05 us/sphere";
                    row.met = row.program <= kInstancedGoalMicroseconds;
                }
                bench::printRow(row);
            }
        } else {
            InstancedFloor floor;
            listRenderer.gl().makeCurrent();
            if (!floor.create(scene.doc, &error)) {
                std::fprintf(stderr, "paint_bench: %s\n", error.c_str());
                return 1;
            }
            floor.drawFrame(scene.doc);
            for (OffscreenRenderer* renderer : {&listRenderer, &instancedRenderer}) {
                const auto [program, instanced] = bench::timeSideBySide(
                    repeats, [&] { frame(*renderer, scene.doc); },
                    [&] {
                        listRenderer.gl().makeCurrent();
                        floor.drawFrame(scene.doc);
                    });
                bench::Row row{"paint, llvmpipe, " + size + ", " + pathName(renderer->instanced()), program * kMilli,
                               instanced * kMilli, "ms/frame", "instanced all-quads floor", "-", {}};
                if (spheres >= kGpuLikeGoalFrom) {
                    row.goal = "ratio <= 0.6";
                    row.met = program <= kSoftwareGoalRatio * instanced;
                }
                bench::printRow(row);
            }
            listRenderer.gl().makeCurrent();   // the floor's objects go in their own context
        }
    }
    return 0;
}
