#define GL_GLEXT_PROTOTYPES
#include "render/framepresenter.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstddef>

#include "glscene.h"

namespace framepresenter {

namespace {
bool holds(const std::vector<SelectionSquare>& squares, const SelectionSquare& square) {
    return std::find(squares.begin(), squares.end(), square) != squares.end();
}

// Puts back the pixels under `patch`, each box where the picture's pixels
// go on screen (zoomed as the picture is); false for a patch whose pixels
// do not fill its boxes.
bool putBack(const SquarePatch& patch, float zoomX, float zoomY) {
    std::size_t needed = 0;
    for (const PixelBox& box : patch.boxes)
        if (!box.isEmpty()) needed += static_cast<std::size_t>(box.width) * static_cast<std::size_t>(box.height) * 4;
    if (needed == 0 || patch.rgba.size() < needed) return false;
    const std::uint8_t* pixels = patch.rgba.data();
    for (const PixelBox& box : patch.boxes) {
        if (box.isEmpty()) continue;
        glWindowPos2f(static_cast<float>(box.x) * zoomX, static_cast<float>(box.y) * zoomY);
        glDrawPixels(box.width, box.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        pixels += static_cast<std::size_t>(box.width) * static_cast<std::size_t>(box.height) * 4;
    }
    return true;
}
}  // namespace

void Present(const Shown& frame, int cx, int cy, const std::vector<SelectionSquare>& squares) {
    glscene::ClearFrame();
    if (!frame.rgba || frame.width <= 0 || frame.height <= 0 || cx <= 0 || cy <= 0) return;
    glDisable(GL_DEPTH_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glWindowPos2i(0, 0);
    const bool scaled = frame.width != cx || frame.height != cy;
    const float zoomX = scaled ? static_cast<float>(cx) / static_cast<float>(frame.width) : 1.0f;
    const float zoomY = scaled ? static_cast<float>(cy) / static_cast<float>(frame.height) : 1.0f;
    if (scaled) glPixelZoom(zoomX, zoomY);
    glDrawPixels(frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba);
    // A square the picture holds and the view no longer shows: what the
    // frame shows under it goes back.
    bool putBackAny = false;
    if (frame.under)
        for (const SquarePatch& patch : *frame.under)
            if (!holds(squares, patch.square)) putBackAny = putBack(patch, zoomX, zoomY) || putBackAny;
    if (scaled) glPixelZoom(1.0f, 1.0f);
    const std::vector<SelectionSquare> drawn = frame.held ? *frame.held : std::vector<SelectionSquare>{};
    const std::vector<SelectionSquare> added = putBackAny ? squares : SquaresToAdd(squares, drawn);
    if (!added.empty() && frame.projection) {
        // The frame's own matrices, stretched over the client area as its picture is.
        glViewport(0, 0, cx, cy);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(frame.projection->projection);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixd(frame.projection->modelview);
        glColor3d(1.0, 1.0, 0.0);
        for (const SelectionSquare& s : added) glRectd(s.left, s.bottom, s.right, s.top);
        glscene::SetProjection(cx, cy);
    }
    glEnable(GL_DEPTH_TEST);
}

std::vector<SelectionSquare> SquaresToAdd(const std::vector<SelectionSquare>& wanted,
                                          const std::vector<SelectionSquare>& drawn) {
    std::vector<SelectionSquare> added;
    for (const SelectionSquare& s : wanted)
        if (!holds(drawn, s)) added.push_back(s);
    return added;
}

}  // namespace framepresenter
