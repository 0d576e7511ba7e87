#include "depthcompose.h"

#include <cstring>

namespace {
// Every pixel of `later` nearer than `out`'s there replaces it; on equal
// depth `out`, the earlier, stays.
void composeInto(RunPicture& out, const RunPicture& later) {
    const std::size_t pixels = out.depth.size();
    for (std::size_t p = 0; p < pixels; ++p) {
        if (later.depth[p] < out.depth[p]) {
            out.depth[p] = later.depth[p];
            std::memcpy(&out.rgba[p * 4], &later.rgba[p * 4], 4);
        }
    }
}
}  // namespace

void ComposeByDepth(std::vector<RunPicture>& runs) {
    // Every run is of the one frame's size.
    for (std::size_t r = 1; r < runs.size(); ++r) composeInto(runs.front(), runs.at(r));
}
