#pragma once

#include "scenedrawing.h"

/// A frame for a file manager's thumbnail, in bounded time however many
/// spheres the scene holds: every sphere that covers more than a few pixels
/// is drawn exactly as a view draws it; a smaller one, whose wire frame
/// would be a blot of its colour anyway, is one point of that colour about
/// as wide as the sphere. Only thumbnails draw this way: views and
/// `veltrane-scene render` keep to `scenedrawing::DrawFrame`.
namespace thumbnaildrawing {

/// Spheres whose projected radius is at most this many pixels are points.
constexpr double kPointRadius = 2.0;

/// The projected radius in pixels of a sphere of `radius` at `sphere`
/// (centre x, y, z), an upper bound from its nearest point to the eye; a
/// negative value where no bound holds (a sphere around or behind the eye,
/// values that are not finite, a radius that is not positive): such a
/// sphere is drawn exactly.
double PixelRadius(const float* sphere, const Projection& projection);

/// Draws the frame of `input` as `scenedrawing::DrawFrame` does (the same
/// clear, camera and projection, read back into `projection`), small spheres
/// as points. `input.cancel` is not looked at: a thumbnail is drawn whole.
void DrawFrame(const scenedrawing::FrameInput& input, Projection* projection);

}  // namespace thumbnaildrawing
