#pragma once

#include <GL/gl.h>

/// The viewport and the two matrices a paint projects its spheres with. Every
/// sphere of one paint captures the same values, so the document reads them
/// from GL once per paint and its spheres refer to that one copy.
struct ProjectionCapture {
    GLint viewport[4] = {0, 0, 0, 0};
    GLdouble modelview[16] = {};
    GLdouble projection[16] = {};

    /// Reads the current viewport, modelview and projection back from GL.
    void readFromGl();
};
