/*
 * Draws a view into the current GL context: Create sets up the state, SetSize the projection, and
 * DrawScene or Present then gives the picture.
 */
#include "render/viewdrawing.h"

#include <GL/gl.h>

#include "glscene.h"
#include "instancedspheres.h"
#include "scenedrawing.h"
#include "spheremesh.h"

ViewDrawing::ViewDrawing() = default;

ViewDrawing::~ViewDrawing() = default;

void ViewDrawing::Create() {
    glscene::InitState();
    instanced_ = InstancedSpheres::create();
}

void ViewDrawing::SetSize(int cx, int cy) { glscene::SetProjection(cx, cy); }

void ViewDrawing::DrawScene(const SceneSnapshot& scene, const std::vector<SelectionSquare>& squares,
                            const Camera& camera, Projection* projection) {
    scenedrawing::FrameInput input;
    input.scene = &scene;
    input.squares = &squares;
    input.camera = camera;
    // The run spans the whole list and cancel stays null, so the frame is drawn to its end.
    input.run = {0, scene.count()};
    input.instanced = instanced_.get();
    scenedrawing::DrawFrame(input, projection);
}

void ViewDrawing::Present(const framepresenter::Shown& frame, int cx, int cy,
                          const std::vector<SelectionSquare>& squares) {
    framepresenter::Present(frame, cx, cy, squares);
    glFlush();
}

// Leaves instanced_ null, so a second call does nothing and a later DrawScene takes every sphere
// from the display list.
void ViewDrawing::Release() {
    if (instanced_) instanced_->release();
    instanced_.reset();
}

GLUquadric* ViewDrawing::Quadric() { return spheremesh::SharedQuadric(); }
