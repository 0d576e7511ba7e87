#pragma once

#include <cmath>

#include "render/framerequest.h"
#include "scene/sphereprojection.h"

/// The volume a frame can show, as six planes (left, right, bottom, top,
/// near, far) taken from the projection and modelview the frame is drawn
/// with: a sphere that lies wholly outside one of them lights no pixel, and
/// a frame leaves it out. The side planes stand `marginPixels` outside the
/// viewport's edges, so that nothing the rasteriser may still light from
/// just outside (a line's width, a point as wide as a small sphere) is left
/// out; every plane also allows for the rounding of GL's float arithmetic.
/// Where the planes cannot be had (an empty viewport, a degenerate
/// projection), every sphere is kept.
class Frustum {
public:
    /// Half the widest point a quick frame draws (4 pixels), and a pixel
    /// more for a line's width and the rasteriser's snapping.
    static constexpr double kMarginPixels = 3.0;

    explicit Frustum(const Projection& drawnWith, double marginPixels = kMarginPixels);
    /// The volume that shows in `box` of the viewport's pixels only: its
    /// side planes stand `marginPixels` outside the box's edges.
    Frustum(const Projection& drawnWith, const PixelBox& box, double marginPixels = kMarginPixels);

    /// Whether any of a sphere (a snapshot's centre x, y, z and radius) may
    /// show; false only where the whole sphere lies outside. A sphere whose
    /// values are not finite is kept: it is drawn as GL draws it.
    bool mayShow(const float* sphere) const {
        if (keepsAll_) return true;
        const double x = sphere[0], y = sphere[1], z = sphere[2], radius = sphere[3];
        const double reach = radius + kRelativeSlack * (std::fabs(x) + std::fabs(y) + std::fabs(z) + std::fabs(radius));
        // Every comparison with a NaN is false: such a sphere stays.
        bool outside = false;
        for (int k = 0; k < kPlanes; ++k) outside |= a_[k] * x + b_[k] * y + c_[k] * z + d_[k] < -reach;
        return !outside;
    }

private:
    // The planes of the window box from (left, bottom) to (right, top), in
    // the viewport's pixels.
    void makePlanes(const Projection& drawnWith, double left, double bottom, double right, double top,
                    double marginPixels);

    // GL places a sphere's vertices in float arithmetic (the centre plus the
    // scaled unit sphere, then the matrices), each step off by a rounding of
    // the magnitudes it adds: a sphere is left out only when it lies outside
    // by more than this share of its own values too, some hundred float
    // roundings. The camera's values add no more: at the sides the margin is
    // far wider than their rounding, a sphere at the near plane lies where
    // the eye is, and within a rounding of the far plane the depth buffer
    // holds nothing nearer than its clear value.
    static constexpr double kRelativeSlack = 1e-5;
    static constexpr int kPlanes = 6;

    bool keepsAll_ = false;
    // Each plane (a, b, c, d), a coefficient at a time, with a unit normal
    // pointing inwards: a point p is inside where a p.x + b p.y + c p.z + d
    // is not negative.
    double a_[kPlanes] = {}, b_[kPlanes] = {}, c_[kPlanes] = {}, d_[kPlanes] = {};
};
