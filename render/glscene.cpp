/*
 * Issues fixed-function GL calls to whichever context is current on the calling thread, and keeps
 * no state of its own between calls.
 */
#include "glscene.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace glscene {

void InitState() {
    glShadeModel(GL_SMOOTH);
    glEnable(GL_NORMALIZE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_DEPTH_TEST);
}

void SetProjection(int cx, int cy) {
    // The casts keep the fraction: 800 by 600 gives 1.33, where integer division would give 1.
    const double aspect = cy == 0 ? static_cast<double>(cx) : static_cast<double>(cx) / cy;
    glViewport(0, 0, cx, cy);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(viewprojection::kFieldOfView, aspect, viewprojection::kNearPlane, viewprojection::kFarPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void ClearFrame() {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Each call multiplies on the right, so a point is turned about Z, then Y, then X, and moved last.
void ApplyCamera(const Camera& camera) {
    glTranslated(camera.transX, camera.transY, camera.transZ);
    glRotatef(camera.rotX, 1.0f, 0.0f, 0.0f);
    glRotatef(camera.rotY, 0.0f, 1.0f, 0.0f);
    glRotatef(camera.rotZ, 0.0f, 0.0f, 1.0f);
}

}  // namespace glscene
