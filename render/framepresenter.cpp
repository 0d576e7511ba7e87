#define GL_GLEXT_PROTOTYPES
#include "framepresenter.h"

#include <GL/gl.h>

#include <algorithm>

#include "glscene.h"

namespace framepresenter {

void Present(const Shown& frame, int cx, int cy, const std::vector<SelectionSquare>& squares) {
    glscene::ClearFrame();
    if (!frame.rgba || frame.width <= 0 || frame.height <= 0 || cx <= 0 || cy <= 0) return;
    glDisable(GL_DEPTH_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glWindowPos2i(0, 0);
    const bool scaled = frame.width != cx || frame.height != cy;
    if (scaled)
        glPixelZoom(static_cast<float>(cx) / static_cast<float>(frame.width),
                    static_cast<float>(cy) / static_cast<float>(frame.height));
    glDrawPixels(frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba);
    if (scaled) glPixelZoom(1.0f, 1.0f);
    if (!squares.empty() && frame.projection) {
        // The frame's own matrices, stretched over the client area as its picture is.
        glViewport(0, 0, cx, cy);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(frame.projection->projection);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixd(frame.projection->modelview);
        glColor3d(1.0, 1.0, 0.0);
        for (const SelectionSquare& s : squares) glRectd(s.left, s.bottom, s.right, s.top);
        glscene::SetProjection(cx, cy);
    }
    glEnable(GL_DEPTH_TEST);
}

std::vector<SelectionSquare> SquaresToAdd(const std::vector<SelectionSquare>& wanted,
                                          const std::vector<SelectionSquare>& drawn) {
    std::vector<SelectionSquare> added;
    for (const SelectionSquare& s : wanted)
        if (std::find(drawn.begin(), drawn.end(), s) == drawn.end()) added.push_back(s);
    return added;
}

}  // namespace framepresenter
