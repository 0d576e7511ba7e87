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
    const double width = drawnWith.viewport[2];
    const double height = drawnWith.viewport[3];
    if (!(width > 0.0 && height > 0.0)) {
        keepsAll_ = true;
        return;
    }
    // Clip coordinates are rows of projection * modelview; a point is seen
    // where -w <= x, y, z <= w. The side planes are moved out by the margin,
    // one pixel being 2 / width of x / w.
    double rows[4][4];
    for (int r = 0; r < 4; ++r) rowOfProduct(drawnWith.projection, drawnWith.modelview, r, rows[r]);
    const double widenX = 1.0 + 2.0 * marginPixels / width;
    const double widenY = 1.0 + 2.0 * marginPixels / height;
    const struct {
        int axis;
        double sign, widen;
    } planes[kPlanes] = {{0, 1.0, widenX}, {0, -1.0, widenX}, {1, 1.0, widenY},
                         {1, -1.0, widenY}, {2, 1.0, 1.0},    {2, -1.0, 1.0}};
    for (int k = 0; k < kPlanes; ++k) {
        double p[4];
        for (int c = 0; c < 4; ++c) p[c] = planes[k].widen * rows[3][c] + planes[k].sign * rows[planes[k].axis][c];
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
