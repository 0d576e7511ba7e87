#include "scenedrawing.h"

#include <GL/gl.h>

#include <algorithm>

#include "glscene.h"
#include "instancedspheres.h"
#include "projectioncapture.h"
#include "spheremesh.h"

namespace scenedrawing {

namespace {
// Spheres drawn between two looks at the cancel flag: a stale frame stops
// within a few milliseconds of the software rasteriser's vertex work.
constexpr std::size_t kSpheresPerStep = 2048;

bool cancelled(const FrameInput& input) { return input.cancel && input.cancel->load(std::memory_order_relaxed); }

void drawSquare(const SelectionSquare& square) {
    // The mark lies in the plane z = 0, drawn before the sphere is placed.
    glColor3d(1.0, 1.0, 0.0);
    glRectd(square.left, square.bottom, square.right, square.top);
}

// The squares of the run, in list order.
std::pair<const SelectionSquare*, const SelectionSquare*> squaresOf(const FrameInput& input) {
    if (!input.squares || input.squares->empty()) return {nullptr, nullptr};
    const auto& all = *input.squares;
    auto from = std::lower_bound(all.begin(), all.end(), input.run.first,
                                 [](const SelectionSquare& s, std::size_t i) { return s.index < i; });
    auto to = std::lower_bound(from, all.end(), input.run.first + input.run.count,
                               [](const SelectionSquare& s, std::size_t i) { return s.index < i; });
    return {all.data() + (from - all.begin()), all.data() + (to - all.begin())};
}

bool drawEachFromList(const FrameInput& input) {
    // The sphere geometry is made once per context; asking for it once per
    // frame is enough.
    const GLuint list = spheremesh::UnitSphereList();
    auto [square, squaresEnd] = squaresOf(input);
    const std::size_t end = input.run.first + input.run.count;
    for (std::size_t i = input.run.first; i < end; ++i) {
        if ((i - input.run.first) % kSpheresPerStep == 0 && cancelled(input)) return false;
        const SelectionSquare* mark = square != squaresEnd && square->index == i ? square++ : nullptr;
        DrawSphere(&input.scene->values[i * SceneSnapshot::kFloatsPerSphere], mark, list);
    }
    return true;
}

bool drawInstanced(const FrameInput& input, const InstancedSpheres& instanced) {
    auto [square, squaresEnd] = squaresOf(input);
    const float* values = input.scene->values.data();
    std::size_t next = input.run.first;
    const std::size_t end = input.run.first + input.run.count;
    // The spheres up to `to`, in steps that look at the cancel flag.
    auto drawUpTo = [&](std::size_t to) {
        while (next < to) {
            if (cancelled(input)) return false;
            const std::size_t now = std::min(to - next, kSpheresPerStep);
            instanced.draw(values, next, now);
            next += now;
        }
        return true;
    };
    for (; square != squaresEnd; ++square) {
        if (!drawUpTo(square->index)) return false;
        drawSquare(*square);
    }
    return drawUpTo(end);
}
}  // namespace

void DrawSphere(const float* sphere, const SelectionSquare* square, unsigned sphereList) {
    glPushMatrix();
    if (square) drawSquare(*square);
    glTranslatef(sphere[0], sphere[1], sphere[2]);
    glColor3f(sphere[4], sphere[5], sphere[6]);
    spheremesh::DrawSphere(sphereList, sphere[3]);
    glPopMatrix();
}

bool DrawSpheres(const FrameInput& input) {
    InstancedSpheres* instanced = input.instanced;
    if (instanced && instanced->wants(input.scene->count()) && instanced->build())
        return drawInstanced(input, *instanced);
    return drawEachFromList(input);
}

bool DrawFrame(const FrameInput& input, Projection* projection) {
    glscene::ClearFrame();
    glPushMatrix();
    const Camera& c = input.camera;
    glscene::ApplyCamera(c.transX, c.transY, c.transZ, c.rotX, c.rotY, c.rotZ);
    if (projection) *projection = CaptureProjection();
    const bool whole = DrawSpheres(input);
    glPopMatrix();
    glFlush();
    return whole;
}

}  // namespace scenedrawing
