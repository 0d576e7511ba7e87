#pragma once

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/offscreenrender.h"
#include "scene/veltranedoc.h"
#include "view/veltraneview.h"

// What a pick in a view should find, worked out apart from the view: the
// hit rectangles of a frame that the scene's own headless drawing makes of a
// copy of the scene, with a given camera, at the view's size.
namespace framerects {

/// Every sphere's hit rectangle, in list order, for the drawn camera of
/// `camera` (a view or a document) at the size of `view`.
template <class CameraHolder>
std::vector<Rect> seenWith(const CVeltraneDoc& doc, const CameraHolder& camera, CVeltraneView* view) {
    CVeltraneDoc copy;
    copy.SetDefaults();
    for (const CSphere* s : doc.m_sphereList)
        copy.AddSphere(s->m_x, s->m_y, s->m_z, s->m_red, s->m_green, s->m_blue, s->m_radius);
    copy.ChangeCamera([&](Camera& c) { c.rotX = camera.m_rotX, c.rotY = camera.m_rotY, c.rotZ = camera.m_rotZ; });
    copy.ChangeCamera([&](Camera& c) { c.transX = camera.m_transX, c.transY = camera.m_transY, c.transZ = camera.m_transZ; });
    const qreal ratio = view->devicePixelRatioF();
    // This thread holds one current context at a time: the view's goes.
    view->doneCurrent();
    OffscreenRenderer renderer;
    std::string error;
    EXPECT_TRUE(renderer.create(int(std::lround(view->width() * ratio)), int(std::lround(view->height() * ratio)),
                                &error))
        << error;
    renderer.drawFrame(copy);
    std::vector<Rect> rects;
    for (const CSphere* s : copy.m_sphereList) rects.push_back(s->GetRect());
    copy.DeleteContents();
    return rects;
}

/// The list position of the first rectangle that holds `p`, or -1.
inline int firstHolding(const std::vector<Rect>& rects, Point p) {
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (rects[i].contains(p)) return static_cast<int>(i);
    return -1;
}

/// The list position of `sphere` in `doc`, or -1.
inline int indexOf(const CVeltraneDoc& doc, const CSphere* sphere) {
    int i = 0;
    for (const CSphere* s : doc.m_sphereList) {
        if (s == sphere) return i;
        ++i;
    }
    return -1;
}

}  // namespace framerects
