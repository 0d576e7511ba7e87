/*
 * Copies GL's state as it stands, so set the camera first.
 */
#include "projectioncapture.h"

void ProjectionCapture::readFromGl() {
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
}
