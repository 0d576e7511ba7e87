/*
 * Bounds a sphere's size on screen, turns that into a point width, and draws the gathered spheres
 * with one call per width in use. Only non-zero widths may be added, since width less one picks
 * the list. The lists hold positions in the snapshot they were gathered from, so drawing needs
 * that same snapshot.
 */
#include "pointspheres.h"

#include <algorithm>
#include <cmath>

#include "scene/camera.h"

namespace pointspheres {

double PixelRadius(const float* sphere, const Projection& projection) {
    const double* m = projection.modelview;
    const double radius = sphere[3];
    // The eye looks down negative z, so a centre in front has a negative eyeZ.
    const double eyeZ = m[2] * sphere[0] + m[6] * sphere[1] + m[10] * sphere[2] + m[14];
    // The camera only turns and moves: the modelview keeps lengths.
    const double nearest = -eyeZ - radius;
    // Radius 1, projection[5] 2, height 600 and nearest 300 give 2 pixels; a nearest of zero or
    // less is rejected below.
    const double pixels = radius * projection.projection[5] * 0.5 * projection.viewport[3] / nearest;
    // Every comparison is false for a NaN, which thus stays exact.
    if (!(radius > 0.0) || !(nearest > viewprojection::kNearPlane) || !std::isfinite(nearest) || !(pixels >= 0.0) ||
        !std::isfinite(pixels))
        return -1.0;
    return pixels;
}

int PointWidth(const float* sphere, const Projection& projection) {
    const double pixels = PixelRadius(sphere, projection);
    if (pixels < 0.0 || pixels > kPointRadius) return 0;
    // A radius of 0.2 doubles to 0.4 and rounds to 0, which would mean a wire frame, so the clamp
    // raises it to 1.
    return std::clamp(static_cast<int>(std::lround(2.0 * pixels)), 1, kWidestPoint);
}

void Points::drawAndClear(const SceneSnapshot& scene) {
    if (count_ == 0) return;
    constexpr GLsizei kStride = SceneSnapshot::kFloatsPerSphere * sizeof(float);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, kStride, scene.values.data());
    glColorPointer(3, GL_FLOAT, kStride, scene.values.data() + 4);
    for (int w = 0; w < kWidestPoint; ++w) {
        std::vector<GLuint>& indices = byWidth_[w];
        if (indices.empty()) continue;
        glPointSize(static_cast<GLfloat>(w + 1));
        glDrawElements(GL_POINTS, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
        indices.clear();
    }
    glPointSize(1.0f);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    count_ = 0;
}

}  // namespace pointspheres
