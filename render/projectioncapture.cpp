/*
 * Copies GL's current state, so call it once the camera is applied.
 */
#include "projectioncapture.h"

#include <GL/gl.h>

Projection CaptureProjection() {
    Projection p;
    glGetIntegerv(GL_VIEWPORT, p.viewport);
    glGetDoublev(GL_MODELVIEW_MATRIX, p.modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, p.projection);
    return p;
}
