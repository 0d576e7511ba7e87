#include "frustum.h"

#include <cmath>

namespace {
// Row r of the column-major product a * b.
void rowOfProduct(const double* a, const double* b, int r, double* row) {
    for (int c = 0; c < 4; ++c) {
        double sum = 0.0;
        for (int k = 0; k < 4; ++k) sum += a[k * 4 + r] * b[c * 4 + k];
        row[c] = sum;
    }
}
}  // namespace

Frustum::Frustum(const Projection& drawnWith, double marginPixels) {
    const double x = drawnWith.viewport[0], y = drawnWith.viewport[1];
    makePlanes(drawnWith, x, y, x + drawnWith.viewport[2], y + drawnWith.viewport[3], marginPixels);
}

Frustum::Frustum(const Projection& drawnWith, const PixelBox& box, double marginPixels) {
    makePlanes(drawnWith, box.x, box.y, static_cast<double>(box.x) + box.width,
               static_cast<double>(box.y) + box.height, marginPixels);
}

void Frustum::makePlanes(const Projection& drawnWith, double left, double bottom, double right, double top,
                         double marginPixels) {
    const double width = drawnWith.viewport[2];
    const double height = drawnWith.viewport[3];
    if (!(width > 0.0 && height > 0.0) || !(right > left && top > bottom)) {
        keepsAll_ = true;
        return;
    }
    // Clip coordinates are rows of projection * modelview; a point is seen
    // where -w <= x, y, z <= w, and lies in the window box where its x / w
    // and y / w lie between the box's edges in those terms, one pixel being
    // 2 / width of x / w. The side planes are moved out by the margin.
    double rows[4][4];
    for (int r = 0; r < 4; ++r) rowOfProduct(drawnWith.projection, drawnWith.modelview, r, rows[r]);
    // How far each plane stands outside the viewport's edge, in pixels.
    const double outLeft = marginPixels - (left - drawnWith.viewport[0]);
    const double outRight = marginPixels - (drawnWith.viewport[0] + width - right);
    const double outBottom = marginPixels - (bottom - drawnWith.viewport[1]);
    const double outTop = marginPixels - (drawnWith.viewport[1] + height - top);
    const double fromX = -(1.0 + 2.0 * outLeft / width), toX = 1.0 + 2.0 * outRight / width;
    const double fromY = -(1.0 + 2.0 * outBottom / height), toY = 1.0 + 2.0 * outTop / height;
    // Each plane as sign * row[axis] - bound * row[3]: inside where not negative.
    const struct {
        int axis;
        double sign, bound;
    } planes[kPlanes] = {{0, 1.0, fromX}, {0, -1.0, -toX}, {1, 1.0, fromY},
                         {1, -1.0, -toY}, {2, 1.0, -1.0},  {2, -1.0, -1.0}};
    for (int k = 0; k < kPlanes; ++k) {
        double p[4];
        for (int c = 0; c < 4; ++c) p[c] = planes[k].sign * rows[planes[k].axis][c] - planes[k].bound * rows[3][c];
        const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (!(length > 0.0) || !std::isfinite(length) || !std::isfinite(p[3])) {
            keepsAll_ = true;
            return;
        }
        a_[k] = p[0] / length;
        b_[k] = p[1] / length;
        c_[k] = p[2] / length;
        d_[k] = p[3] / length;
    }
}
