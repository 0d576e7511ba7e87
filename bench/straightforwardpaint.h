#pragma once

#include <GL/gl.h>

#include <vector>

#include "scene/rect.h"

class CVeltraneDoc;

/// The reference of the GPU-like paint: every sphere drawn the plain way,
/// each reading the viewport and both matrices back from GL, projecting its
/// centre with gluProject, and drawing through a quadric made and deleted for
/// it alone. What each sphere captures goes into a record of its own, as a
/// sphere holding its own copies would keep it.
class StraightforwardPaint {
public:
    /// One frame of the document's scene, as the view paints it, ending when
    /// GL has finished.
    void drawFrame(const CVeltraneDoc& doc);

private:
    struct Capture {
        GLint viewport[4];
        GLdouble modelview[16];
        GLdouble projection[16];
        double winX, winY, winZ;
        Rect rect;
    };
    std::vector<Capture> captures_;
};
