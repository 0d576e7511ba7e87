#pragma once

#include <cstdint>
#include <vector>

/// One run's picture: its colours (RGBA) and depths, pixel for pixel.
struct RunPicture {
    std::vector<std::uint8_t> rgba;
    std::vector<std::uint32_t> depth;
};

/// Puts runs drawn in separate contexts together as one context drawing
/// them in turn would have: each pixel takes the colour of the run nearest
/// there, and on equal depth the earlier run, as the depth test (passing
/// only nearer fragments) keeps the first of equals. `runs` are in list
/// order; the picture goes into the first.
void ComposeByDepth(std::vector<RunPicture>& runs);
