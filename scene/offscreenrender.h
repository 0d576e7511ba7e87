#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "headlessgl.h"

class CVeltraneDoc;

/// Draws a scene off-screen exactly as a view of the same size paints it:
/// the view's fixed state, projection and camera, then the document's spheres.
class OffscreenRenderer {
public:
    bool create(int width, int height, std::string* error);
    /// One frame with the document's camera; the pixels stay in the buffer.
    void drawFrame(CVeltraneDoc& doc);
    /// The last frame as RGBA bytes, rows from the top.
    std::vector<std::uint8_t> pixels() const { return gl_.readPixels(); }
    HeadlessGl& gl() { return gl_; }

private:
    HeadlessGl gl_;
};
