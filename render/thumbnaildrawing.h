#pragma once

#include "scenedrawing.h"

/// A frame for a file manager's thumbnail, in bounded time however many
/// spheres the scene holds: a quick frame (`scenedrawing::FrameInput::quick`,
/// small spheres as points by `pointspheres`' rule), drawn whole.
namespace thumbnaildrawing {

/// Draws the frame of `input` as `scenedrawing::DrawFrame` does (the same
/// clear, camera and projection, read back into `projection`), small spheres
/// as points. `input.cancel` is not looked at: a thumbnail is drawn whole.
void DrawFrame(const scenedrawing::FrameInput& input, Projection* projection);

}  // namespace thumbnaildrawing
