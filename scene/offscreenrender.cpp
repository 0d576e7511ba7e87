#include "offscreenrender.h"

#include <GL/gl.h>

#include "glscene.h"
#include "veltranedoc.h"

bool OffscreenRenderer::create(int width, int height, std::string* error) {
    if (!gl_.create(width, height, error)) return false;
    glscene::InitState();
    glscene::SetProjection(width, height);
    return true;
}

void OffscreenRenderer::drawFrame(CVeltraneDoc& doc) {
    gl_.makeCurrent();
    glscene::ClearFrame();
    glPushMatrix();
    glscene::ApplyCamera(doc.m_transX, doc.m_transY, doc.m_transZ, doc.m_rotX, doc.m_rotY, doc.m_rotZ);
    doc.DrawSpheres();
    glPopMatrix();
    glFlush();
}
