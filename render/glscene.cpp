/*
 * Sets the fixed GL state, the projection, the clear and the camera as separate steps. ApplyCamera
 * multiplies onto the current modelview and does not restore it, so a caller pushes the matrix
 * before it and pops it after.
 */
#include "glscene.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace glscene {

namespace {
constexpr double kFieldOfView = 45.0;
constexpr double kNearPlane = 0.1;
constexpr double kFarPlane = 170.0;
}  // namespace

void InitState() {
    glShadeModel(GL_SMOOTH);
    glEnable(GL_NORMALIZE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_DEPTH_TEST);
}

void SetProjection(int cx, int cy) {
    // 800 by 400 gives 2.0; with a height of 0 the division would give no finite aspect.
    const double aspect = cy == 0 ? static_cast<double>(cx) : static_cast<double>(cx) / cy;
    glViewport(0, 0, cx, cy);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kFieldOfView, aspect, kNearPlane, kFarPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void ClearFrame() {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void ApplyCamera(float transX, float transY, float transZ, float rotX, float rotY, float rotZ) {
    // GL multiplies on the right, so a vertex is turned about Z first, then Y, then X, and moved
    // last.
    glTranslated(transX, transY, transZ);
    glRotatef(rotX, 1.0f, 0.0f, 0.0f);
    glRotatef(rotY, 0.0f, 1.0f, 0.0f);
    glRotatef(rotZ, 0.0f, 0.0f, 1.0f);
}

}  // namespace glscene
