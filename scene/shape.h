#pragma once

#include <cstdint>

#include "core/object.h"
#include "rect.h"
#include "sphereprojection.h"

class CVeltraneDoc;

/// The base of every pickable scene object: its selection flag, its hit
/// rectangle and what the projection of the frame on screen gave it.
///
/// The flag and the rectangle are set through the document that owns the
/// shape (CVeltraneDoc::SetSelected, SetHitRect, the pick and the frame's
/// projection), which keeps the copies a pick walks in step with them.
class CShape : public fw::Object {
public:
    CShape() = default;
    ~CShape() override = default;

    void Serialize(fw::Archive& ar) override = 0;
    /// The hit rectangle of the last frame, in window pixels.
    virtual Rect GetRect() const = 0;

    /// 1 while the shape is the selected one, 0 otherwise.
    std::int32_t IsSelected() const { return m_bSelected; }

    // What the last projection captured. The viewport and the matrices are
    // shared by every shape of one frame, so the shape keeps a reference to
    // that frame's copy rather than its own.
    const double* m_modelview() const { return capture().modelview; }
    const double* m_projection() const { return capture().projection; }
    const std::int32_t* m_viewport() const { return capture().viewport; }

    double m_winX = 0.0;
    double m_winY = 0.0;
    double m_winZ = 0.0;

protected:
    Rect m_rect;   // empty until the first frame

private:
    friend class CVeltraneDoc;
    const Projection& capture() const {
        static const Projection kNone;
        return m_capture ? *m_capture : kNone;
    }

    std::int32_t m_bSelected = 0;
    const Projection* m_capture = nullptr;
};
