/*
 * Draws a scene sphere by sphere under the camera transform, recording for each one the GL state
 * read back, its window position and a hit rectangle; it needs a current GL context whose
 * projection and viewport are already set.
 */
#include "straightforwardpaint.h"

#include <GL/glu.h>

#include "render/glscene.h"
#include "scene/int32math.h"
#include "scene/veltranedoc.h"

namespace {
constexpr int kHitHalfSize = 10;
constexpr GLint kSlices = 12;
constexpr GLint kStacks = 12;
}  // namespace

void StraightforwardPaint::drawFrame(const CVeltraneDoc& doc) {
    captures_.resize(doc.m_sphereList.GetCount());
    glscene::ClearFrame();
    glPushMatrix();
    glscene::ApplyCamera(doc.GetCamera());
    std::size_t i = 0;
    for (const CSphere* s : doc.m_sphereList) {
        Capture& c = captures_[i++];
        glGetIntegerv(GL_VIEWPORT, c.viewport);
        glGetDoublev(GL_MODELVIEW_MATRIX, c.modelview);
        glGetDoublev(GL_PROJECTION_MATRIX, c.projection);
        double projectedY = 0.0;
        gluProject(s->m_x, s->m_y, s->m_z, c.modelview, c.projection, c.viewport, &c.winX, &projectedY, &c.winZ);
        // GL counts window rows from the bottom, this value from the top: at height 600, a
        // projected y of 100.7 gives 600 - 100 - 1 = 499.
        c.winY = static_cast<double>(wrapSub(wrapSub(c.viewport[3], truncateToInt32(projectedY)), 1));

        GLUquadric* quadric = gluNewQuadric();
        // Keeps this sphere's translation out of the modelview matrix the next one captures.
        glPushMatrix();
        if (s->IsSelected() == 1) {
            glColor3d(1.0, 1.0, 0.0);
            // The corners are already in scene coordinates, so this must precede the translation.
            glRectd(s->m_x - s->m_radius, s->m_y - s->m_radius, s->m_x + s->m_radius, s->m_y + s->m_radius);
        }
        const std::int32_t x = truncateToInt32(c.winX);
        const std::int32_t y = truncateToInt32(c.winY);
        c.rect = Rect{x - kHitHalfSize, y - kHitHalfSize, x + kHitHalfSize, y + kHitHalfSize};
        glTranslated(s->m_x, s->m_y, s->m_z);
        glColor3d(s->m_red, s->m_green, s->m_blue);
        gluSphere(quadric, s->m_radius, kSlices, kStacks);
        glPopMatrix();
        gluDeleteQuadric(quadric);
    }
    glPopMatrix();
    glFlush();
    glFinish();
}
