#pragma once

#include <GL/gl.h>

#include <array>
#include <cstddef>
#include <vector>

#include "scene/sphereprojection.h"
#include "render/scenesnapshot.h"

/// The one rule by which a quick frame (and a thumbnail, which is one)
/// draws a small sphere: a sphere that covers at most a few pixels, whose
/// wire frame would be a blot of its colour anyway, is one square point of
/// that colour about as wide as the sphere, at its centre.
namespace pointspheres {

/// Spheres whose projected radius is at most this many pixels are points.
constexpr double kPointRadius = 2.0;
/// Points are one to four pixels wide: a sphere of radius 2 pixels covers a
/// square of about 4 by 4.
constexpr int kWidestPoint = 4;

/// The projected radius in pixels of a sphere (a snapshot's centre x, y, z
/// and radius), an upper bound from its nearest point to the eye; a
/// negative value where no bound holds (a sphere around or behind the eye,
/// values that are not finite, a radius that is not positive): such a
/// sphere is drawn exactly.
double PixelRadius(const float* sphere, const Projection& projection);

/// The width in pixels of the point a sphere is drawn as, 1 to
/// kWidestPoint; 0 where it is drawn as its wire frame.
int PointWidth(const float* sphere, const Projection& projection);

/// Spheres of a scene gathered by point width, then drawn as points of
/// their colour with the current modelview and projection.
class Points {
public:
    void add(std::size_t index, int width) {
        byWidth_[width - 1].push_back(static_cast<GLuint>(index));
        ++count_;
    }
    std::size_t count() const { return count_; }
    /// Draws the gathered points of `scene` and forgets them.
    void drawAndClear(const SceneSnapshot& scene);

private:
    std::array<std::vector<GLuint>, kWidestPoint> byWidth_;
    std::size_t count_ = 0;
};

}  // namespace pointspheres
