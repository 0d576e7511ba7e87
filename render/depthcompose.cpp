#include "depthcompose.h"

#include <cstring>

void ComposeByDepth(std::vector<RunPicture>& runs) {
    if (runs.empty()) return;
    RunPicture& out = runs.front();
    const std::size_t pixels = out.depth.size();
    for (std::size_t r = 1; r < runs.size(); ++r) {
        const RunPicture& later = runs[r];
        if (later.depth.size() != pixels || later.rgba.size() != out.rgba.size()) continue;
        for (std::size_t p = 0; p < pixels; ++p) {
            if (later.depth[p] < out.depth[p]) {
                out.depth[p] = later.depth[p];
                std::memcpy(&out.rgba[p * 4], &later.rgba[p * 4], 4);
            }
        }
    }
}
