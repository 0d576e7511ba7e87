#include "thumbnaildrawing.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "glscene.h"
#include "projectioncapture.h"

namespace thumbnaildrawing {

namespace {
// Points are one to four pixels wide: a sphere of radius 2 pixels covers a
// square of about 4 by 4.
constexpr int kPointSizes = 4;
constexpr double kNearPlane = 0.1;   // as the view's projection

// The spheres a thumbnail draws exactly, in list order, with the squares of
// those spheres numbered in that list, and the rest as points by width.
struct Split {
    SceneSnapshot exact;
    std::vector<SelectionSquare> exactSquares;
    std::vector<SelectionSquare> pointSquares;
    std::array<std::vector<GLuint>, kPointSizes> points;   // indices into the scene, by width - 1
};

Split split(const scenedrawing::FrameInput& input, const Projection& projection) {
    Split out;
    const SceneSnapshot& scene = *input.scene;
    const std::size_t end = input.run.first + input.run.count;
    const SelectionSquare* square = nullptr;
    const SelectionSquare* squaresEnd = nullptr;
    if (input.squares) {
        square = input.squares->data();
        squaresEnd = square + input.squares->size();
    }
    for (std::size_t i = input.run.first; i < end; ++i) {
        const float* s = scene.sphere(i);
        const double pixels = PixelRadius(s, projection);
        while (square != squaresEnd && square->index < i) ++square;
        const bool marked = square != squaresEnd && square->index == i;
        if (pixels < 0.0 || pixels > kPointRadius) {
            if (marked) {
                SelectionSquare renumbered = *square;
                renumbered.index = out.exact.count();
                out.exactSquares.push_back(renumbered);
            }
            out.exact.values.insert(out.exact.values.end(), s, s + SceneSnapshot::kFloatsPerSphere);
            continue;
        }
        if (marked) out.pointSquares.push_back(*square);
        const int width = std::clamp(static_cast<int>(std::lround(2.0 * pixels)), 1, kPointSizes);
        out.points[width - 1].push_back(static_cast<GLuint>(i));
    }
    return out;
}

void drawPoints(const SceneSnapshot& scene, const Split& parts) {
    // A square goes before its sphere, as in a view's frame: on equal depth
    // the earlier wins.
    glColor3d(1.0, 1.0, 0.0);
    for (const SelectionSquare& q : parts.pointSquares) glRectd(q.left, q.bottom, q.right, q.top);
    constexpr GLsizei kStride = SceneSnapshot::kFloatsPerSphere * sizeof(float);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, kStride, scene.values.data());
    glColorPointer(3, GL_FLOAT, kStride, scene.values.data() + 4);
    for (int w = 0; w < kPointSizes; ++w) {
        const std::vector<GLuint>& indices = parts.points[w];
        if (indices.empty()) continue;
        glPointSize(static_cast<GLfloat>(w + 1));
        glDrawElements(GL_POINTS, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
    }
    glPointSize(1.0f);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}
}  // namespace

double PixelRadius(const float* sphere, const Projection& projection) {
    const double* m = projection.modelview;
    const double radius = sphere[3];
    const double eyeZ = m[2] * sphere[0] + m[6] * sphere[1] + m[10] * sphere[2] + m[14];
    // The camera only turns and moves: the modelview keeps lengths.
    const double nearest = -eyeZ - radius;
    const double pixels = radius * projection.projection[5] * 0.5 * projection.viewport[3] / nearest;
    // Every comparison is false for a NaN, which thus stays exact.
    if (!(radius > 0.0) || !(nearest > kNearPlane) || !std::isfinite(nearest) || !(pixels >= 0.0) ||
        !std::isfinite(pixels))
        return -1.0;
    return pixels;
}

void DrawFrame(const scenedrawing::FrameInput& input, Projection* projection) {
    glscene::ClearFrame();
    glPushMatrix();
    const Camera& c = input.camera;
    glscene::ApplyCamera(c.transX, c.transY, c.transZ, c.rotX, c.rotY, c.rotZ);
    const Projection drawnWith = CaptureProjection();
    if (projection) *projection = drawnWith;
    if (input.run.count > 0) {
        const Split parts = split(input, drawnWith);
        drawPoints(*input.scene, parts);
        scenedrawing::FrameInput exact = input;
        exact.scene = &parts.exact;
        exact.squares = &parts.exactSquares;
        exact.run = {0, parts.exact.count()};
        exact.cancel = nullptr;
        scenedrawing::DrawSpheres(exact);
    }
    glPopMatrix();
    glFlush();
}

}  // namespace thumbnaildrawing
