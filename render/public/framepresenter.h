#pragma once

#include <cstdint>
#include <vector>

#include "framerequest.h"
#include "scene/sphereprojection.h"
#include "scenesnapshot.h"

/// Shows a finished frame's picture in the current context, the view's own:
/// the whole client area filled with it (scaled when the view's size is no
/// longer the frame's, never cropped in a corner), and the selection squares
/// as the view shows them now, so that a pick and a cleared pick show at
/// once: a square the frame does not hold is drawn over it, one it holds and
/// the view no longer shows is taken away by putting back the pixels the
/// frame kept from under it. The next frame draws the squares exactly.
namespace framepresenter {

struct Shown {
    const std::uint8_t* rgba = nullptr;   // rows from the bottom, as GL reads them
    int width = 0, height = 0;            // the picture's own size
    const Projection* projection = nullptr;   // what the frame was drawn with
    /// The squares the picture holds (null: none), and what it shows under
    /// them without any square (Frame::under; null: nothing kept).
    const std::vector<SelectionSquare>* held = nullptr;
    const std::vector<SquarePatch>* under = nullptr;
};

/// Clears the client area of `cx` by `cy` device pixels, draws the picture
/// over all of it, puts back the pixels under each square the picture holds
/// and `squares` does not, and draws the squares of `squares` the picture
/// does not hold (all of them once pixels went back, which may have covered
/// part of one) with the frame's camera; leaves the view's viewport,
/// projection and depth test as they were set up.
void Present(const Shown& frame, int cx, int cy, const std::vector<SelectionSquare>& squares);

/// The squares of `wanted` that `drawn` does not hold, in list order.
std::vector<SelectionSquare> SquaresToAdd(const std::vector<SelectionSquare>& wanted,
                                          const std::vector<SelectionSquare>& drawn);

}  // namespace framepresenter
