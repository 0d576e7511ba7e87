/*
 * Paints a document's spheres into an off-screen buffer: create() makes the context and sets its
 * fixed state and projection, and must succeed before drawFrame() applies the document's camera
 * and draws.
 */
#include "offscreenrender.h"

#include <GL/gl.h>

#include "glscene.h"
#include "instancedspheres.h"
#include "veltranedoc.h"

OffscreenRenderer::OffscreenRenderer() = default;

OffscreenRenderer::~OffscreenRenderer() {
    // The instanced draw's GL objects go in their own context.
    if (instanced_ && gl_.makeCurrent()) instanced_->release();
}

bool OffscreenRenderer::create(int width, int height, std::string* error, SpherePath path) {
    if (!gl_.create(width, height, error)) return false;
    glscene::InitState();
    glscene::SetProjection(width, height);
    // DisplayList skips this, so after a first create() drawFrame() passes DrawSpheres a null
    // pointer.
    if (path != SpherePath::DisplayList) instanced_ = InstancedSpheres::create();
    if (instanced_ && path == SpherePath::Instanced) instanced_->drawEveryScene();
    return true;
}

bool OffscreenRenderer::instancedDrawBuilt() const { return instanced_ && instanced_->built(); }

void OffscreenRenderer::drawFrame(CVeltraneDoc& doc) {
    // GL calls act on the current context, which another renderer may have changed since the last
    // frame.
    gl_.makeCurrent();
    glscene::ClearFrame();
    glPushMatrix();
    glscene::ApplyCamera(doc.m_transX, doc.m_transY, doc.m_transZ, doc.m_rotX, doc.m_rotY, doc.m_rotZ);
    doc.DrawSpheres(instanced_.get());
    glPopMatrix();
    glFlush();
}
