#pragma once

#include <cstdint>
#include <vector>

#include "scene/sphereprojection.h"
#include "scenesnapshot.h"

/// Shows a finished frame's picture in the current context, the view's own:
/// the whole client area filled with it (scaled when the view's size is no
/// longer the frame's, never cropped in a corner), and the selection
/// squares the frame does not hold yet drawn over it, so that a pick shows
/// at once; the next frame draws them exactly.
namespace framepresenter {

struct Shown {
    const std::uint8_t* rgba = nullptr;   // rows from the bottom, as GL reads them
    int width = 0, height = 0;            // the picture's own size
    const Projection* projection = nullptr;   // what the frame was drawn with
};

/// Clears the client area of `cx` by `cy` device pixels, draws the picture
/// over all of it and then `squares` with the frame's camera, and leaves
/// the view's viewport, projection and depth test as they were set up.
void Present(const Shown& frame, int cx, int cy, const std::vector<SelectionSquare>& squares);

/// The squares of `wanted` that `drawn` does not hold, in list order.
std::vector<SelectionSquare> SquaresToAdd(const std::vector<SelectionSquare>& wanted,
                                          const std::vector<SelectionSquare>& drawn);

}  // namespace framepresenter
